// The lines of a text file cut to one width: each line (up to CR LF, or to
// the end of the data for a last line without one) gives its first `width`
// bytes, blank-filled when shorter. A CR without LF is data. This is how a
// fixed-width import reads its file into record images, and how a walk that
// only reads the line table can read the text it was loaded from instead.
#ifndef LUMBRAK_COMMON_FIXED_WIDTH_LINES_H_
#define LUMBRAK_COMMON_FIXED_WIDTH_LINES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text_reader.h"

namespace lumbrak {

class FixedWidthLines {
 public:
  explicit FixedWidthLines(size_t width) : line_(width, ' ') {}

  // As TextReader::Open and OpenIfPresent.
  bool Open(ErrorPath& errors, const std::string& path) {
    return in_.Open(errors, path);
  }
  bool OpenIfPresent(ErrorPath& errors, const std::string& path) {
    return in_.OpenIfPresent(errors, path);
  }

  int64_t file_size() const { return in_.file_size(); }

  // Reads the next line into line(); false at the end of the data.
  bool Next();
  // The current line's first width() bytes.
  const char* line() const { return line_.data(); }
  size_t width() const { return line_.size(); }

 private:
  // Appends up to n bytes to the line, dropping what goes past its width.
  void Take(const char* bytes, size_t n);

  TextReader in_;
  std::string line_;
  size_t taken_ = 0;  // bytes of the current line in line_
};

}  // namespace lumbrak

#endif  // LUMBRAK_COMMON_FIXED_WIDTH_LINES_H_
