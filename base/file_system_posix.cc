// The platform's files on POSIX systems. Handles are the descriptors
// themselves; every call that can be interrupted by a signal is repeated.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "background/deferred_close.h"
#include "base/direct_writes.h"
#include "base/file_system.h"
#include "base/write_all.h"
#include "background/write_behind.h"

namespace lumbrak {

namespace {

// Takes the exclusive lock without waiting. 0, kSharingViolation while
// another process holds it, or errno.
int LockExclusive(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? kSharingViolation : errno;
  }
}

// Opens with `flags`; the descriptor or -1 with errno set.
int OpenRetrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Takes the lock when asked for; closes the descriptor when that fails.
int LockOrClose(int fd, Locking locking, FileHandle* handle) {
  if (locking == Locking::kExclusive) {
    int err = LockExclusive(fd);
    if (err != 0) {
      ::close(fd);
      return err;
    }
  }
  *handle = fd;
  return 0;
}

// A descriptor that holds the ordinary file at `path` while its name goes,
// so that the release of its blocks comes at the descriptor's close instead
// of at the delete; -1 when there is nothing to release (no such file, not
// an ordinary one, another name keeps it, no blocks). O_PATH: holding
// needs no right to read the file and opens nothing but the name.
int HoldBlocks(const std::string& path) {
  const int fd = OpenRetrying(path, O_PATH | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
      st.st_blocks > 0) {
    return fd;
  }
  ::close(fd);
  return -1;
}

// A descriptor whose file has no name left and still holds blocks: its
// close releases them.
bool LastOfDeletedFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0 &&
         st.st_blocks > 0;
}

// True when a failed direct write or open says the file system takes no
// direct transfers (rather than that the disk failed or is full).
bool DirectRefusal(int err) { return err == EINVAL || err == EOPNOTSUPP; }

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem() : direct_wanted_(DirectWritesWanted()) {}

  int Open(const std::string& path, OpenMode mode, Locking locking,
           FileHandle* handle) override {
    int fd = OpenRetrying(path, mode == OpenMode::kRead ? O_RDONLY : O_RDWR);
    if (fd < 0) return errno;
    return LockOrClose(fd, locking, handle);
  }

  int Create(const std::string& path, CreateMode mode, Locking locking,
             FileHandle* handle) override {
    int flags = O_CREAT | (mode == CreateMode::kWrite ? O_WRONLY : O_RDWR);
    // A locked file is cut only once it is held, so a file open elsewhere
    // is refused, not destroyed.
    if (locking == Locking::kNone) flags |= O_TRUNC;
    int fd = OpenRetrying(path, flags);
    if (fd < 0) return errno;
    FileHandle h;
    int err = LockOrClose(fd, locking, &h);
    if (err != 0) return err;
    if (locking == Locking::kExclusive) {
      err = Truncate(h, 0);
      if (err != 0) {
        ::close(h);
        return err;
      }
    }
    *handle = h;
    return 0;
  }

  int CreateTemporary(const std::string& beside, std::string* path,
                      FileHandle* handle) override {
    std::string name = beside + ".XXXXXX";
    int fd;
    do {
      fd = ::mkostemp(name.data(), O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    // The new file takes the place of the old one: give it the same mode.
    struct stat st;
    if (::stat(beside.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    *path = name;
    *handle = fd;
    return 0;
  }

  // Every call may come from any thread.
  BackgroundWork& Background() override { return background_; }

  int ReadAt(FileHandle handle, uint64_t offset, void* buffer, size_t len,
             size_t* done) override {
    auto* p = static_cast<char*>(buffer);
    *done = 0;
    while (*done < len) {
      ssize_t n = ::pread(handle, p + *done, len - *done,
                          static_cast<off_t>(offset + *done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) break;  // the end of the file
      *done += static_cast<size_t>(n);
    }
    return 0;
  }

  int WriteAt(FileHandle handle, uint64_t offset, const void* data, size_t len,
              size_t* done) override {
    const auto* p = static_cast<const char*>(data);
    *done = 0;
    while (*done < len) {
      const uint64_t closed = deferred_.closed();
      ssize_t n = ::pwrite(handle, p + *done, len - *done,
                           static_cast<off_t>(offset + *done));
      if (n < 0 && errno == EINTR) continue;
      // Took nothing: the disk is full.
      const int err = n < 0 ? errno : n == 0 ? ENOSPC : 0;
      if (err != 0) {
        if (SpaceReleased(err, closed)) continue;
        return err;
      }
      *done += static_cast<size_t>(n);
    }
    write_behind_.Wrote(handle, len);
    return 0;
  }

  // Through a second descriptor of the same file, opened with O_DIRECT at
  // the file's first direct write: the handle itself stays on the ordinary
  // path for the writes and reads that are not aligned (a file's last,
  // partial block; headers read at open), and the kernel keeps the two
  // coherent. A file system that refuses O_DIRECT says so at that open or
  // at the first write; the file is then refused from then on, and its
  // writes go the ordinary way.
  int WriteAtDirect(FileHandle handle, uint64_t offset, const void* data,
                    size_t len, size_t* done) override {
    const DirectPiece piece{data, len};
    return WriteAtDirectPieces(handle, offset, &piece, 1, done);
  }

  // The pieces in one pwritev of the O_DIRECT descriptor, so that the disk
  // takes them as one large write; a write that stops short goes on from
  // the first byte it did not place.
  int WriteAtDirectPieces(FileHandle handle, uint64_t offset,
                          const DirectPiece* pieces, size_t count,
                          size_t* done) override {
    *done = 0;
    if (!direct_wanted_) return kDirectRefused;
    const int fd = DirectDescriptor(handle);
    if (fd < 0) return kDirectRefused;
    constexpr size_t kMaxPieces = 64;
    iovec iov[kMaxPieces];
    size_t first = 0;  // the first piece not wholly placed
    size_t skip = 0;   // its bytes placed
    while (first < count) {
      size_t n_iov = 0;
      for (size_t i = first; i < count && n_iov < kMaxPieces; ++i, ++n_iov) {
        const size_t from = i == first ? skip : 0;
        iov[n_iov].iov_base =
            const_cast<char*>(static_cast<const char*>(pieces[i].data)) + from;
        iov[n_iov].iov_len = pieces[i].len - from;
      }
      const uint64_t closed = deferred_.closed();
      const ssize_t n = ::pwritev(fd, iov, static_cast<int>(n_iov),
                                  static_cast<off_t>(offset + *done));
      if (n < 0 && errno == EINTR) continue;
      const int err = n < 0 ? errno : n == 0 ? ENOSPC : 0;
      if (err != 0) {
        if (SpaceReleased(err, closed)) continue;
        if (DirectRefusal(err)) {
          RefuseDirect(handle);
          return kDirectRefused;
        }
        return err;
      }
      *done += static_cast<size_t>(n);
      size_t left = static_cast<size_t>(n);
      while (first < count && left >= pieces[first].len - skip) {
        left -= pieces[first].len - skip;
        skip = 0;
        ++first;
      }
      skip += left;
    }
    return 0;
  }

  int Read(FileHandle handle, void* buffer, size_t len, size_t* done) override {
    auto* p = static_cast<char*>(buffer);
    *done = 0;
    while (*done < len) {
      ssize_t n = ::read(handle, p + *done, len - *done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) break;
      *done += static_cast<size_t>(n);
    }
    return 0;
  }

  int Write(FileHandle handle, const void* data, size_t len,
            size_t* done) override {
    uint64_t closed = deferred_.closed();
    int err = WriteAll(handle, data, len, done);
    while (err != 0 && SpaceReleased(err, closed)) {
      closed = deferred_.closed();
      size_t more = 0;
      err = WriteAll(handle, static_cast<const char*>(data) + *done,
                     len - *done, &more);
      *done += more;
    }
    write_behind_.Wrote(handle, *done);
    return err;
  }

  void WillNotReread(FileHandle handle) override {
    write_behind_.LetGoWhenWritten(handle);
  }

  int Size(FileHandle handle, uint64_t* size, bool* ordinary) override {
    struct stat st;
    if (::fstat(handle, &st) != 0) return errno;
    *size = static_cast<uint64_t>(st.st_size);
    *ordinary = S_ISREG(st.st_mode);
    return 0;
  }

  int Truncate(FileHandle handle, uint64_t len) override {
    for (;;) {
      const uint64_t closed = deferred_.closed();
      if (::ftruncate(handle, static_cast<off_t>(len)) == 0) break;
      const int err = errno;
      if (err != EINTR && !SpaceReleased(err, closed)) return err;
    }
    return 0;
  }

  int Close(FileHandle handle) override {
    write_behind_.Forget(handle);
    // What went through the direct descriptor is the file's already: its
    // close reports nothing that the handle's own would not.
    ForgetDirect(handle);
    // What was written to a deleted file reaches no one: its close only
    // releases blocks, and can wait.
    if (LastOfDeletedFile(handle)) {
      deferred_.Close(handle);
      return 0;
    }
    // Not repeated after EINTR: the descriptor is released either way.
    return ::close(handle) == 0 ? 0 : errno;
  }

  // The file that `to` named, when it goes, and a file removed release
  // their blocks on the thread of deferred_.
  int Rename(const std::string& from, const std::string& to) override {
    const int replaced = HoldBlocks(to);
    const int err = ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    Release(replaced, err);
    return err;
  }

  int Remove(const std::string& path) override {
    const int removed = HoldBlocks(path);
    const int err = ::unlink(path.c_str()) == 0 ? 0 : errno;
    Release(removed, err);
    return err;
  }

  int CreateFolder(const std::string& path) override {
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    const int err = errno;
    struct stat st;
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return 0;
    return err;
  }

  int RemoveFolder(const std::string& path) override {
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
  }

  bool IsOrdinaryFile(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  int FileSize(const std::string& path, uint64_t* size,
               bool* ordinary) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno;
    *size = static_cast<uint64_t>(st.st_size);
    *ordinary = S_ISREG(st.st_mode);
    return 0;
  }

  bool SameFile(const std::string& a, const std::string& b) override {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) {
      return a == b;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }

  int ListFolder(const std::string& folder,
                 std::vector<std::string>* names) override {
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return errno;
    while (struct dirent* e = ::readdir(d)) {
      std::string name(e->d_name);
      if (name != "." && name != "..") names->push_back(std::move(name));
    }
    ::closedir(d);
    return 0;
  }

  int FreeSpace(const std::string& folder, uint64_t* bytes) override {
    // Space that deleted files are still giving back counts as free.
    deferred_.WaitAll();
    struct statvfs st;
    int r;
    do {
      r = ::statvfs(folder.c_str(), &st);
    } while (r != 0 && errno == EINTR);
    if (r != 0) return errno;
    // f_bavail leaves out the blocks kept for the superuser; the blocks
    // are counted in fragments.
    *bytes = static_cast<uint64_t>(st.f_bavail) *
             static_cast<uint64_t>(st.f_frsize);
    return 0;
  }

  // A descriptor opened for reading serves for a file and for a folder:
  // fsync flushes the file, whichever descriptor asks.
  int Sync(const std::string& path) override {
    const int fd = OpenRetrying(path, O_RDONLY);
    if (fd < 0) return errno;
    int err = 0;
    while (::fsync(fd) != 0) {
      if (errno != EINTR) {
        err = errno;
        break;
      }
    }
    ::close(fd);
    return err;
  }

  void StartSync(const std::string& path) override {
    const int fd = OpenRetrying(path, O_RDONLY);
    if (fd < 0) return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
  }

  // The folder itself is locked, so nothing is made in it and nothing is
  // left behind: the kernel drops the lock with the last descriptor, which
  // the end of the process closes whatever ends it.
  int LockFolder(const std::string& folder, FileHandle* handle) override {
    const int fd = OpenRetrying(folder.empty() ? "." : folder,
                                O_RDONLY | O_DIRECTORY);
    if (fd < 0) return errno;
    return LockOrClose(fd, Locking::kExclusive, handle);
  }

 private:
  // The O_DIRECT descriptor of `handle`, opened at the first call; -1 when
  // the file takes no direct writes.
  int DirectDescriptor(FileHandle handle) {
    std::lock_guard<std::mutex> lock(direct_mu_);
    auto it = direct_.find(handle);
    if (it != direct_.end()) return it->second;
    int fd = -1;
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags >= 0) {
      // The file opened again, by what the descriptor holds rather than by
      // its name, which may have changed since.
      const std::string self = "/proc/self/fd/" + std::to_string(handle);
      fd = OpenRetrying(self, (flags & O_ACCMODE) | O_DIRECT);
    }
    direct_.emplace(handle, fd);
    return fd;
  }

  void RefuseDirect(FileHandle handle) {
    std::lock_guard<std::mutex> lock(direct_mu_);
    auto it = direct_.find(handle);
    if (it == direct_.end() || it->second < 0) return;
    ::close(it->second);
    it->second = -1;
  }

  void ForgetDirect(FileHandle handle) {
    std::lock_guard<std::mutex> lock(direct_mu_);
    auto it = direct_.find(handle);
    if (it == direct_.end()) return;
    if (it->second >= 0) ::close(it->second);
    direct_.erase(it);
  }

  // After a delete or a rename (`err` its outcome), lets `held` (from
  // HoldBlocks) release the file's blocks in the background.
  void Release(int held, int err) {
    if (held < 0) return;
    if (err == 0) {
      deferred_.Close(held);
    } else {
      ::close(held);
    }
  }

  // True when `err` says the disk is full and blocks of deleted files were
  // on their way back when the call began (`closed`: the deferred closes
  // done then): they are now, and the call may be tried again. A close that
  // ended between the call and this check counts too, or a disk with room
  // again would be reported full.
  bool SpaceReleased(int err, uint64_t closed) {
    if (err != ENOSPC && err != EDQUOT) return false;
    const bool waited = deferred_.WaitAll();
    return waited || deferred_.closed() != closed;
  }

  const bool direct_wanted_;
  // Each handle that was asked for a direct write, and its O_DIRECT
  // descriptor (-1: refused). Asked from the page writers' threads too.
  std::mutex direct_mu_;
  std::unordered_map<FileHandle, int> direct_;
  // Written files go to the disk while the run goes on.
  WriteBehind write_behind_;
  DeferredClose deferred_;
  // Last, so ended first: its last writes come through write_behind_.
  BackgroundWork background_{WorkOn::kWorkers};
};

}  // namespace

FileSystem& PlatformFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace lumbrak
