#include "base/text_reader.h"

#include <algorithm>
#include <cstring>

namespace lumbrak {

namespace {

constexpr char kEndOfFile = 0x1A;

// Text files are read in chunks of this size.
constexpr size_t kBufferSize = size_t{1} << 20;

ErrorReport FileReport(int code, const char* description,
                       const std::string& path, int os_error,
                       Choices choices) {
  return MakeReport(kTableSubsystem, code, description, path, os_error,
                    choices);
}

}  // namespace

TextReader::~TextReader() {
  if (handle_ != kNoFile) CurrentFileSystem().Close(handle_);
}

bool TextReader::Open(ErrorPath& errors, const std::string& path) {
  path_ = path;
  FileSystem& fs = CurrentFileSystem();
  for (;;) {
    int err = fs.Open(path, OpenMode::kRead, Locking::kNone, &handle_);
    if (err == 0) break;
    handle_ = kNoFile;
    ErrorReport r = FileReport(errc::kOpenTable, errc::kOpenError, path, err,
                               Choices::kRetryOrDefault);
    if (errors.Report(r) != ErrorChoice::kRetry) return false;
  }
  uint64_t size = 0;
  bool ordinary = false;
  if (fs.Size(handle_, &size, &ordinary) == 0 && ordinary) {
    remaining_ = static_cast<int64_t>(size);
    file_size_ = remaining_;
    char last = 0;
    size_t got = 0;
    if (remaining_ > 0) {
      // A last byte that cannot be read cannot be told from data.
      int err = fs.ReadAt(handle_, size - 1, &last, 1, &got);
      if (err != 0) {
        remaining_ = 0;
        errors.Report(FileReport(errc::kRead, errc::kReadError, path, err,
                                 Choices::kQuitOnly));
        return false;
      }
      if (got == 1 && last == kEndOfFile) --remaining_;
    }
  } else {
    remaining_ = INT64_MAX;  // not a plain file: read to its end
  }
  // A small file needs no full chunk; two bytes are the least a line end
  // needs in view.
  buf_.resize(static_cast<size_t>(std::clamp<int64_t>(
      remaining_, 2, static_cast<int64_t>(kBufferSize))));
  errors_ = &errors;
  return true;
}

bool TextReader::Refill() {
  if (remaining_ <= 0) return false;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  size_t room = buf_.size() - end_;
  if (static_cast<int64_t>(room) > remaining_)
    room = static_cast<size_t>(remaining_);
  size_t n = 0;
  int err = CurrentFileSystem().Read(handle_, buf_.data() + end_, room, &n);
  if (err != 0) {
    ErrorReport r = FileReport(errc::kRead, errc::kReadError, path_, err,
                               Choices::kQuitOnly);
    remaining_ = 0;
    errors_->Report(r);
    return false;
  }
  if (n == 0) {
    remaining_ = 0;
    return false;
  }
  end_ += n;
  remaining_ -= static_cast<int64_t>(n);
  return true;
}

}  // namespace lumbrak
