#include "common/pack_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_system.h"

namespace lumbrak {

namespace {

constexpr const char* kPackSuffix = ".pack";

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string PackFileFor(const std::string& path) { return path + kPackSuffix; }

int CreatePackFile(const std::string& path, int* os_error) {
  const std::string name = PackFileFor(path);
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    *os_error = errno;
    return -1;
  }
  // Locked before it is cut, as every table file.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *os_error = errno == EWOULDBLOCK ? kSharingViolation : errno;
    ::close(fd);
    return -1;
  }
  if (::ftruncate(fd, 0) != 0) {
    *os_error = errno;
    ::close(fd);
    return -1;
  }
  // The new file takes the old one's place: give it the same mode.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  return fd;
}

void RemovePackFiles(const std::string& table_path,
                     const std::string& memo_path) {
  ::unlink(PackFileFor(table_path).c_str());
  if (!memo_path.empty()) ::unlink(PackFileFor(memo_path).c_str());
}

bool RecoverInterruptedPack(const std::string& table_path,
                            const std::string& memo_path, bool has_memo) {
  const bool new_table = IsFile(PackFileFor(table_path));
  const bool new_memo = !memo_path.empty() && IsFile(PackFileFor(memo_path));
  if (!new_table && !new_memo) return false;
  if (new_table && has_memo && !new_memo) {
    // When the rename fails the files stay for the next open to try again:
    // removing the new table file would leave the old one with a memo file
    // that is not its own.
    return ::rename(PackFileFor(table_path).c_str(), table_path.c_str()) == 0;
  }
  RemovePackFiles(table_path, memo_path);
  return false;
}

}  // namespace lumbrak
