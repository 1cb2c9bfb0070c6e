#include "base/raw_file.h"

#include <string>
#include <vector>

#include "base/file_name.h"
#include "base/file_system.h"

namespace lumbrak {

FileHandle RawOpenRead(std::string_view name) {
  if (name.empty()) return kNoFile;
  FileHandle h = kNoFile;
  if (CurrentFileSystem().Open(std::string(name), OpenMode::kRead,
                               Locking::kNone, &h) != 0) {
    return kNoFile;
  }
  return h;
}

int64_t RawRead(FileHandle handle, char* buf, int64_t n) {
  if (handle == kNoFile || n <= 0) return 0;
  size_t got = 0;
  CurrentFileSystem().Read(handle, buf, static_cast<size_t>(n), &got);
  return static_cast<int64_t>(got);
}

FileHandle RawOpenInput(ErrorPath& errors, const std::string& name) {
  for (;;) {
    FileHandle h = kNoFile;
    const int err =
        CurrentFileSystem().Open(name, OpenMode::kRead, Locking::kNone, &h);
    if (err == 0) return h;
    errors.Report(MakeReport(kTableSubsystem, errc::kOpenTable,
                             errc::kOpenError, name, err, Choices::kRetry));
  }
}

int64_t RawReadInput(ErrorPath& errors, FileHandle handle,
                     const std::string& name, char* buf, int64_t n) {
  if (n <= 0) return 0;
  size_t got = 0;
  const int err =
      CurrentFileSystem().Read(handle, buf, static_cast<size_t>(n), &got);
  if (err != 0) {
    // Quit is the only choice: what was read before cannot be read again.
    errors.Report(MakeReport(kTableSubsystem, errc::kRead, errc::kReadError,
                             name, err, Choices::kQuitOnly));
  }
  return static_cast<int64_t>(got);
}

void RawClose(FileHandle handle) {
  if (handle != kNoFile) CurrentFileSystem().Close(handle);
}

int RawErase(std::string_view name) {
  // The name is taken literally: a pattern erases nothing.
  if (name.empty() || HasWildcard(name)) return -1;
  return CurrentFileSystem().Remove(std::string(name)) == 0 ? 0 : -1;
}

bool RawFileExists(std::string_view pattern) {
  if (pattern.empty()) return false;
  size_t slash = pattern.rfind('/');
  const std::string dir(slash == std::string_view::npos ? std::string_view(".")
                        : slash == 0                    ? std::string_view("/")
                                     : pattern.substr(0, slash));
  std::string_view base =
      slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
  // Hidden files never count, whatever the pattern.
  if (base.empty() || base.front() == '.') return false;
  FileSystem& fs = CurrentFileSystem();
  if (!HasWildcard(base)) return fs.IsOrdinaryFile(std::string(pattern));

  std::vector<std::string> entries;
  if (fs.ListFolder(dir, &entries) != 0) return false;
  for (const std::string& entry : entries) {
    if (entry.empty() || entry.front() == '.') continue;
    if (!WildcardMatch(base, entry, LetterCase::kExact)) continue;
    if (fs.IsOrdinaryFile(dir + '/' + entry)) return true;
  }
  return false;
}

}  // namespace lumbrak
