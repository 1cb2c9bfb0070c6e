#include "common/pack_files.h"

namespace lumbrak {

namespace {

constexpr const char* kPackSuffix = ".pack";

}  // namespace

std::string PackFileFor(const std::string& path) { return path + kPackSuffix; }

int CreatePackFile(const std::string& path, bool lock, FileHandle* handle) {
  FileSystem& fs = CurrentFileSystem();
  // A temporary file takes the mode of the file it will replace; under its
  // fixed name it can be found again by a later run.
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
    return fs.Rename(PackFileFor(table_path), table_path) == 0;
  }
  RemovePackFiles(table_path, memo_path);
  return false;
}

}  // namespace lumbrak
