// The lines of a text file cut to one width: each line (up to CR LF, or to
// the end of the data for a last line without one) gives its first `width`
// bytes, blank-filled when shorter. A CR without LF is data. This is how a
// fixed-width import reads its file into record images, and how a walk that
// only reads the line table can read the text it was loaded from instead.
#ifndef LUMBRAK_BASE_FIXED_WIDTH_LINES_H_
#define LUMBRAK_BASE_FIXED_WIDTH_LINES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/text_reader.h"

namespace lumbrak {

class FixedWidthLines {
 public:
  explicit FixedWidthLines(size_t width)
      : lines_{std::string(width, ' '), std::string(width, ' ')} {}

  // As TextReader::Open.
  bool Open(ErrorPath& errors, const std::string& path) {
    return in_.Open(errors, path);
  }

  int64_t file_size() const { return in_.file_size(); }

  // Reads the next line into line(); false at the end of the data.
  bool Next();
  // The current line's first width() bytes.
  const char* line() const { return lines_[current_].data(); }
  // The line before it (blanks before the second line): kept for a step
  // back, at no cost to a step forward.
  const char* previous() const { return lines_[1 - current_].data(); }
  // How many of the first bytes of line() (of previous()) came from the
  // text: every byte after them is a blank of the fill. A reader that
  // copies lines need only copy that many.
  size_t length() const { return length_[current_]; }
  size_t previous_length() const { return length_[1 - current_]; }
  size_t width() const { return lines_[0].size(); }

 private:
  // Appends up to n bytes to the line being read, dropping what goes past
  // its width.
  void Take(const char* bytes, size_t n);

  TextReader in_;
  std::string lines_[2];  // the current line and the one before it
  // Bytes of each line that came from the text; the rest is blanks, so the
  // next line read into the same buffer blanks no more than this.
  size_t length_[2] = {0, 0};
  int current_ = 0;
  size_t taken_ = 0;  // bytes of the line being read, in lines_[1 - current_]
};

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_FIXED_WIDTH_LINES_H_
