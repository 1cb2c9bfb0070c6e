/*
 * Cuts text into fixed-width records by filling the buffer that is not current and swapping the
 * two once the line is complete, so the line handed out before stays readable as the previous one.
 */
#include "base/fixed_width_lines.h"

#include <cstring>

namespace lumbrak {

void FixedWidthLines::Take(const char* bytes, size_t n) {
  std::string& line = lines_[1 - current_];
  const size_t room = line.size() - taken_;
  const size_t m = n < room ? n : room;
  std::memcpy(line.data() + taken_, bytes, m);
  taken_ += m;
}

bool FixedWidthLines::Next() {
  if (in_.AtEnd()) return false;
  taken_ = 0;
  for (;;) {
    if (in_.available() == 0 && !in_.Ensure(1)) break;  // no CR LF at the end
    const char* p = in_.data();
    const size_t n = in_.available();
    const char* cr =
        static_cast<const char*>(std::memchr(p, TextReader::kCr, n));
    const size_t run = cr ? static_cast<size_t>(cr - p) : n;
    Take(p, run);
    in_.Advance(run);
    if (!cr) continue;
    if (in_.AtLineEnd()) {
      in_.Advance(2);
      break;
    }
    // A CR without LF is data.
    Take(in_.data(), 1);
    in_.Advance(1);
  }
  std::string& line = lines_[1 - current_];
  size_t& length = length_[1 - current_];
  // Bytes past the old length are already blank: after a 10-byte line, a 4-byte one blanks only
  // bytes 4 to 9.
  if (length > taken_) std::memset(line.data() + taken_, ' ', length - taken_);
  length = taken_;
  current_ = 1 - current_;
  return true;
}

}  // namespace lumbrak
