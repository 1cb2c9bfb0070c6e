#include "outputs/utf8_repair.h"

namespace lumbrak {

namespace {

// The length of the well-formed sequence that starts at text[at], or 0
// when the byte there starts none. The ranges of the second byte keep out
// overlong forms (E0, F0), surrogates (ED) and values past U+10FFFF (F4).
size_t SequenceAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) {
    return static_cast<unsigned char>(text[at + i]);
  };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return 1;
  size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (at + len > text.size()) return 0;
  if (byte(1) < lo || byte(1) > hi) return 0;
  for (size_t i = 2; i < len; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return len;
}

// Where the first byte at or after `at` stands that is not plain ASCII.
size_t SkipAscii(std::string_view text, size_t at) {
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (size_t at = SkipAscii(text, 0); at < text.size();) {
    const size_t len = SequenceAt(text, at);
    if (len == 0) return false;
    at = SkipAscii(text, at + len);
  }
  return true;
}

int64_t RepairUtf8(std::string_view text, std::string* out) {
  out->clear();
  int64_t replaced = 0;
  size_t copied = 0;  // text[0, copied) is in *out
  for (size_t at = SkipAscii(text, 0); at < text.size();) {
    const size_t len = SequenceAt(text, at);
    if (len != 0) {
      at = SkipAscii(text, at + len);
      continue;
    }
    out->append(text.substr(copied, at - copied));
    out->append(kReplacementCharacter);
    ++replaced;
    copied = ++at;
    at = SkipAscii(text, at);
  }
  out->append(text.substr(copied));
  return replaced;
}

}  // namespace lumbrak
