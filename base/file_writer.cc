#include "base/file_writer.h"

#include <cerrno>

namespace lumbrak {

namespace {

// Opens `path` anew: empty, created when missing. Returns the handle, or
// kNoFile with *os_error set.
FileHandle OpenNew(const std::string& path, FileAccess access, int* os_error) {
  CreateMode mode = access == FileAccess::kWrite ? CreateMode::kWrite
                                                 : CreateMode::kReadWrite;
  // An exclusive file is cut only once it is held.
  Locking locking =
      access == FileAccess::kExclusive ? Locking::kExclusive : Locking::kNone;
  FileHandle h = kNoFile;
  int err = CurrentFileSystem().Create(path, mode, locking, &h);
  if (err == 0) return h;
  *os_error = err;
  return kNoFile;
}

// Writes all of `bytes`. Returns how many were written; *os_error is set
// when that is fewer.
size_t WriteSome(FileHandle h, std::string_view bytes, int* os_error) {
  size_t done = 0;
  int err = CurrentFileSystem().Write(h, bytes.data(), bytes.size(), &done);
  if (err != 0) *os_error = err;
  // A write that placed fewer bytes without saying why counts as a full disk.
  if (done < bytes.size() && *os_error == 0) *os_error = ENOSPC;
  return done < bytes.size() ? done : bytes.size();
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
  return AskRetry(errors, reports, reports.create_code, errc::kCreateError,
                  reports.create_choices, path, os_error);
}

}  // namespace

FileWriter::FileWriter(ErrorPath* errors, const FileReports& reports,
                       size_t buffer_bytes)
    : errors_(errors), reports_(reports), capacity_(buffer_bytes) {}

FileWriter::~FileWriter() {
  if (handle_ != kNoFile) CurrentFileSystem().Close(handle_);
}

bool FileWriter::Create(const std::string& path, FileAccess access) {
  path_ = path;
  buf_.clear();
  for (;;) {
    int err = 0;
    handle_ = OpenNew(path, access, &err);
    // The buffer grows with what is written, so a small file never holds
    // a whole chunk.
    if (handle_ != kNoFile) return true;
    if (!AskRetryCreate(errors_, reports_, path, err)) return false;
  }
}

bool FileWriter::Write(std::string_view bytes) {
  if (handle_ == kNoFile) return false;
  // A piece as large as the buffer goes out without being copied.
  if (buf_.empty() && bytes.size() >= capacity_) return WriteOut(bytes);
  buf_.append(bytes);
  return buf_.size() >= capacity_ ? Flush() : true;
}

bool FileWriter::Flush() {
  if (handle_ == kNoFile || buf_.empty()) return handle_ != kNoFile;
  bool ok = WriteOut(buf_);
  buf_.clear();
  return ok;
}

bool FileWriter::WriteOut(std::string_view bytes) {
  for (;;) {
    int err = 0;
    bytes.remove_prefix(WriteSome(handle_, bytes, &err));
    if (bytes.empty()) return true;
    if (!AskRetry(errors_, reports_, errc::kWrite, errc::kWriteError,
                  reports_.write_choices, path_, err)) {
      return false;
    }
  }
}

bool FileWriter::Close() {
  if (handle_ == kNoFile) return false;
  bool ok = Flush();
  FileHandle h = handle_;
  handle_ = kNoFile;
  int err = CurrentFileSystem().Close(h);
  if (err != 0 && ok) {
    AskRetry(errors_, reports_, errc::kWrite, errc::kWriteError,
             Choices::kQuitOnly, path_, err);
    ok = false;
  }
  return ok;
}

void FileWriter::WillNotReread() {
  if (handle_ != kNoFile) CurrentFileSystem().WillNotReread(handle_);
}

FileHandle FileWriter::Release() {
  if (handle_ == kNoFile) return kNoFile;
  Flush();
  FileHandle h = handle_;
  handle_ = kNoFile;
  return h;
}

FileHandle CreateWithContent(ErrorPath* errors, const std::string& path,
                             FileAccess access, const FileReports& reports,
                             std::string_view bytes) {
  for (;;) {
    int err = 0;
    FileHandle h = OpenNew(path, access, &err);
    if (h != kNoFile && WriteSome(h, bytes, &err) == bytes.size()) return h;
    if (h != kNoFile) CurrentFileSystem().Close(h);
    if (!AskRetryCreate(errors, reports, path, err)) return kNoFile;
  }
}

bool WriteWholeFile(ErrorPath* errors, const std::string& path,
                    const FileReports& reports, std::string_view bytes) {
  for (;;) {
    FileHandle h =
        CreateWithContent(errors, path, FileAccess::kWrite, reports, bytes);
    if (h == kNoFile) return false;
    int err = CurrentFileSystem().Close(h);
    if (err == 0) return true;
    // A file that may not have reached the disk whole counts as not created.
    if (!AskRetryCreate(errors, reports, path, err)) return false;
  }
}

}  // namespace lumbrak
