#include "table/pack_files.h"

#include <vector>

#include "base/durable_replace.h"

namespace lumbrak {

namespace {

constexpr const char* kPackSuffix = ".pack";

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Whether `name` is a temporary file that CreateTemporary made beside the
// file named `base`: base + ".XXXXXX" (six letters or digits) or base +
// ".xxxxxxxx.tmp" (eight hexadecimal digits), the two platforms' forms.
bool IsTemporaryOf(const std::string& base, const std::string& name) {
  if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 ||
      name[base.size()] != '.') {
    return false;
  }
  const std::string rest = name.substr(base.size() + 1);
  if (rest.size() == 6) {
    for (char c : rest) {
      if (!IsAlnum(c)) return false;
    }
    return true;
  }
  if (rest.size() == 12 && rest.compare(8, 4, ".tmp") == 0) {
    for (size_t i = 0; i < 8; ++i) {
      if (!IsHex(rest[i])) return false;
    }
    return true;
  }
  return false;
}

// A run cut short between making a pack file under its temporary name and
// renaming it leaves that empty file behind. The caller holds the table's
// lock, so no other run is making one: whatever is there is left over.
void RemoveLeftTemporaries(const std::string& path) {
  FileSystem& fs = CurrentFileSystem();
  const size_t slash = path.find_last_of("/\\");
  const std::string folder =
      slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base =
      slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<std::string> names;
  if (fs.ListFolder(folder, &names) != 0) return;
  for (const std::string& name : names) {
    if (IsTemporaryOf(base, name)) {
      fs.Remove(slash == std::string::npos ? name : folder + name);
    }
  }
}

}  // namespace

std::string PackFileFor(const std::string& path) { return path + kPackSuffix; }

int CreatePackFile(const std::string& path, bool lock, FileHandle* handle) {
  FileSystem& fs = CurrentFileSystem();
  // A temporary file takes the mode of the file it will replace; under its
  // fixed name it can be found again by a later run.
  RemoveLeftTemporaries(path);
  std::string temp;
  FileHandle h = kNoFile;
  int err = fs.CreateTemporary(path, &temp, &h);
  if (err != 0) return err;
  err = fs.Rename(temp, PackFileFor(path));
  if (err != 0) {
    fs.Close(h);
    fs.Remove(temp);
    return err;
  }
  if (lock) {
    // The lock goes with the file when it becomes the table file.
    FileHandle locked = kNoFile;
    err = fs.Open(PackFileFor(path), OpenMode::kReadWrite, Locking::kExclusive,
                  &locked);
    fs.Close(h);
    if (err != 0) {
      fs.Remove(PackFileFor(path));
      return err;
    }
    h = locked;
  }
  *handle = h;
  return 0;
}

void RemovePackFiles(const std::string& table_path,
                     const std::string& memo_path) {
  FileSystem& fs = CurrentFileSystem();
  if (fs.IsOrdinaryFile(PackFileFor(table_path))) {
    fs.Remove(PackFileFor(table_path));
  }
  if (!memo_path.empty() && fs.IsOrdinaryFile(PackFileFor(memo_path))) {
    fs.Remove(PackFileFor(memo_path));
  }
}

bool RecoverInterruptedPack(const std::string& table_path,
                            const std::string& memo_path, bool has_memo) {
  FileSystem& fs = CurrentFileSystem();
  const bool new_table = fs.IsOrdinaryFile(PackFileFor(table_path));
  const bool new_memo =
      !memo_path.empty() && fs.IsOrdinaryFile(PackFileFor(memo_path));
  if (!new_table && !new_memo) return false;
  if (new_table && has_memo && !new_memo) {
    // When the rename fails the files stay for the next open to try again:
    // removing the new table file would leave the old one with a memo file
    // that is not its own.
    return ReplaceDurably(fs, PackFileFor(table_path), table_path) == 0;
  }
  RemovePackFiles(table_path, memo_path);
  return false;
}

}  // namespace lumbrak
