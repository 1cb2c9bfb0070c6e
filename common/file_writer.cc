#include "common/file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace lumbrak {

namespace {

// Opens `path` anew: empty, created when missing. Returns the descriptor,
// or -1 with *os_error set.
int OpenNew(const std::string& path, FileAccess access, int* os_error) {
  int flags = O_CLOEXEC | O_CREAT;
  flags |= access == FileAccess::kWrite ? O_WRONLY : O_RDWR;
  // An exclusive file is cut only once it is held.
  if (access != FileAccess::kExclusive) flags |= O_TRUNC;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *os_error = errno;
    return -1;
  }
  if (access != FileAccess::kExclusive) return fd;
  int err = 0;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    err = errno == EWOULDBLOCK ? kSharingViolation : errno;
  } else if (::ftruncate(fd, 0) != 0) {
    err = errno;
  }
  if (err == 0) return fd;
  ::close(fd);
  *os_error = err;
  return -1;
}

// Writes all of `bytes`. Returns how many were written; *os_error is set
// when that is fewer (a write that takes nothing counts as a full disk).
size_t WriteSome(int fd, std::string_view bytes, int* os_error) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    *os_error = n < 0 ? errno : ENOSPC;
    break;
  }
  return done;
}

// Reports a failure; true when the user asks to try again. Without an error
// path the failure is given up.
bool AskRetry(ErrorPath* errors, const FileReports& reports, int code,
              const char* description, Choices choices, const std::string& path,
              int os_error) {
  if (errors == nullptr) return false;
  return errors->Report(MakeReport(reports.subsystem, code, description, path,
                                   os_error, choices)) == ErrorChoice::kRetry;
}

bool AskRetryCreate(ErrorPath* errors, const FileReports& reports,
                    const std::string& path, int os_error) {
  return AskRetry(errors, reports, reports.create_code, "Create error",
                  reports.create_choices, path, os_error);
}

}  // namespace

FileWriter::FileWriter(ErrorPath* errors, const FileReports& reports,
                       size_t buffer_bytes)
    : errors_(errors), reports_(reports), capacity_(buffer_bytes) {}

FileWriter::~FileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileWriter::Create(const std::string& path, FileAccess access) {
  path_ = path;
  buf_.clear();
  for (;;) {
    int err = 0;
    fd_ = OpenNew(path, access, &err);
    // The buffer grows with what is written, so a small file never holds
    // a whole chunk.
    if (fd_ >= 0) return true;
    if (!AskRetryCreate(errors_, reports_, path, err)) return false;
  }
}

bool FileWriter::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  // A piece as large as the buffer goes out without being copied.
  if (buf_.empty() && bytes.size() >= capacity_) return WriteOut(bytes);
  buf_.append(bytes);
  return buf_.size() >= capacity_ ? Flush() : true;
}

bool FileWriter::Flush() {
  if (fd_ < 0 || buf_.empty()) return fd_ >= 0;
  bool ok = WriteOut(buf_);
  buf_.clear();
  return ok;
}

bool FileWriter::WriteOut(std::string_view bytes) {
  for (;;) {
    int err = 0;
    bytes.remove_prefix(WriteSome(fd_, bytes, &err));
    if (bytes.empty()) return true;
    if (!AskRetry(errors_, reports_, errc::kWrite, "Write error",
                  reports_.write_choices, path_, err)) {
      return false;
    }
  }
}

bool FileWriter::Close() {
  if (fd_ < 0) return false;
  bool ok = Flush();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && ok) {
    AskRetry(errors_, reports_, errc::kWrite, "Write error", Choices::kQuitOnly,
             path_, errno);
    ok = false;
  }
  return ok;
}

int FileWriter::Release() {
  if (fd_ < 0) return -1;
  Flush();
  int fd = fd_;
  fd_ = -1;
  return fd;
}

int CreateWithContent(ErrorPath* errors, const std::string& path,
                      FileAccess access, const FileReports& reports,
                      std::string_view bytes) {
  for (;;) {
    int err = 0;
    int fd = OpenNew(path, access, &err);
    if (fd >= 0 && WriteSome(fd, bytes, &err) == bytes.size()) return fd;
    if (fd >= 0) ::close(fd);
    if (!AskRetryCreate(errors, reports, path, err)) return -1;
  }
}

bool WriteWholeFile(ErrorPath* errors, const std::string& path,
                    const FileReports& reports, std::string_view bytes) {
  for (;;) {
    int fd =
        CreateWithContent(errors, path, FileAccess::kWrite, reports, bytes);
    if (fd < 0) return false;
    if (::close(fd) == 0) return true;
    // A file that may not have reached the disk whole counts as not created.
    if (!AskRetryCreate(errors, reports, path, errno)) return false;
  }
}

}  // namespace lumbrak
