#include "base/durable_replace.h"

namespace lumbrak {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

int SyncFile(FileSystem& fs, const std::string& path) {
  const int err = fs.Sync(path);
  return err == ENOSYS ? 0 : err;
}

int SyncFolderOf(FileSystem& fs, const std::string& path) {
  return SyncFile(fs, FolderOf(path));
}

int ReplaceDurably(FileSystem& fs, const std::string& from,
                   const std::string& to, bool synced) {
  if (!synced) {
    if (const int err = SyncFile(fs, from); err != 0) return err;
  }
  if (const int err = fs.Rename(from, to); err != 0) return err;
  return SyncFolderOf(fs, to);
}

}  // namespace lumbrak
