// The rules the in-memory test file systems share: one folder (".") of
// files, each name a key of a map whose nodes hold the file's bytes; a path
// with a folder in it names nothing. The callers hold their own lock.
#ifndef LUMBRAK_TESTS_ONE_FOLDER_FILES_H_
#define LUMBRAK_TESTS_ONE_FOLDER_FILES_H_

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrak::testing {

inline constexpr const char* kOneFolder = ".";
// What FreeSpace answers: memory is not the limit a test stands on.
inline constexpr uint64_t kOneFolderFreeBytes = uint64_t{1} << 40;

// The file's name in the folder, "." for the folder itself, "" for a path
// that leads elsewhere.
inline std::string OneFolderName(const std::string& path) {
  std::string_view name = path;
  while (name.substr(0, 2) == "./") name.remove_prefix(2);
  if (name.empty() || name == kOneFolder) return kOneFolder;
  if (name.find('/') != std::string_view::npos) return "";
  return std::string(name);
}

template <typename Files>
int OneFolderFileSize(const Files& files, const std::string& path,
                      uint64_t* size, bool* ordinary) {
  const std::string name = OneFolderName(path);
  if (name == kOneFolder) {
    *size = 0;
    *ordinary = false;
    return 0;
  }
  auto it = files.find(name);
  if (it == files.end()) return ENOENT;
  *size = it->second->bytes.size();
  *ordinary = true;
  return 0;
}

// Two names of one file: the same node, or both the folder.
template <typename Files>
bool OneFolderSameFile(const Files& files, const std::string& a,
                       const std::string& b) {
  const std::string na = OneFolderName(a), nb = OneFolderName(b);
  auto ia = files.find(na), ib = files.find(nb);
  if (ia == files.end() || ib == files.end()) {
    if (na == kOneFolder && nb == kOneFolder) return true;
    return a == b;
  }
  return ia->second == ib->second;
}

template <typename Files>
int OneFolderList(const Files& files, const std::string& folder,
                  std::vector<std::string>* names) {
  if (OneFolderName(folder) != kOneFolder) return ENOENT;
  for (const auto& entry : files) names->push_back(entry.first);
  return 0;
}

inline int OneFolderFreeSpace(const std::string& folder, uint64_t* bytes) {
  if (OneFolderName(folder) != kOneFolder) return ENOENT;
  *bytes = kOneFolderFreeBytes;
  return 0;
}

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_ONE_FOLDER_FILES_H_
