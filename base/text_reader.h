// A text file read in chunks, for the imports that read text line by line.
// The data ends before a 0x1A that is the last byte of the file; the reader
// never holds more than one chunk, so lines of any length pass through it.
#ifndef LUMBRAK_BASE_TEXT_READER_H_
#define LUMBRAK_BASE_TEXT_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file_system.h"

namespace lumbrak {

class TextReader {
 public:
  TextReader() = default;
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens `path` read-only, offering a retry when it cannot be opened.
  // False after "Default", or when the last byte cannot be read (reported).
  bool Open(ErrorPath& errors, const std::string& path);

  // At least n (1 or 2) bytes available, unless the data ends first.
  bool Ensure(size_t n) {
    while (end_ - pos_ < n) {
      if (!Refill()) return false;
    }
    return true;
  }
  bool AtEnd() { return !Ensure(1); }
  // The next byte, or -1 at the end of the data.
  int Peek() {
    if (pos_ == end_ && !Ensure(1)) return -1;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  // CR LF stands at the read position.
  bool AtLineEnd() {
    return Peek() == static_cast<unsigned char>(kCr) && Ensure(2) &&
           buf_[pos_ + 1] == kLf;
  }
  void Advance(size_t n) { pos_ += n; }

  // The size of the file when it was opened; -1 when it is no plain file.
  int64_t file_size() const { return file_size_; }

  // The buffered bytes from the read position on.
  const char* data() const { return buf_.data() + pos_; }
  size_t available() const { return end_ - pos_; }

  static constexpr char kCr = 0x0D;
  static constexpr char kLf = 0x0A;

 private:
  // Keeps the unread bytes, reads more after them. False when no byte came.
  bool Refill();

  std::vector<char> buf_;
  size_t pos_ = 0;
  size_t end_ = 0;
  FileHandle handle_ = kNoFile;
  int64_t remaining_ = 0;  // data bytes of the file not yet read
  int64_t file_size_ = -1;
  std::string path_;
  ErrorPath* errors_ = nullptr;
};

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_TEXT_READER_H_
