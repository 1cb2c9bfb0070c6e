#include "exports/plain_text_layout.h"

namespace lumbrak {

namespace {

constexpr std::string_view kItemTags[] = {"AU", "AF", "BA", "BF",
                                          "BE", "CA", "GP", "CR"};
constexpr std::string_view kAddressTag = "C1";
constexpr std::string_view kOneLineTags[] = {"AB", "RP", "SP", "WE"};

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

FieldShape ShapeOf(std::string_view tag) {
  for (std::string_view t : kItemTags)
    if (tag == t) return FieldShape::kItems;
  if (tag == kAddressTag) return FieldShape::kAddresses;
  for (std::string_view t : kOneLineTags)
    if (tag == t) return FieldShape::kOneLine;
  return FieldShape::kWrapped;
}

size_t CharacterCount(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += IsContinuationByte(c) ? 0 : 1;
  return n;
}

void FieldLines::Line(std::string_view text) {
  if (first_) {
    out_.append(tag_);
    out_ += ' ';
    first_ = false;
  } else {
    out_.append(kContinuationIndent);
  }
  out_.append(text);
  out_ += '\n';
}

void FieldLines::Wrapped(std::string_view text) {
  // The line so far is text[begin, end), `chars` characters; each word is
  // what lies between two blanks (empty between two blanks in a row).
  size_t begin = 0;
  size_t end = 0;
  size_t chars = 0;
  bool line_has_word = false;
  size_t pos = 0;
  for (;;) {
    size_t blank = text.find(' ', pos);
    const size_t word_end = blank == std::string_view::npos ? text.size() : blank;
    const size_t word_chars = CharacterCount(text.substr(pos, word_end - pos));
    if (!line_has_word) {
      begin = pos;
      chars = word_chars;
      line_has_word = true;
    } else if (chars + 1 + word_chars <= kWrapColumns) {
      chars += 1 + word_chars;
    } else {
      // The blank before this word is the break, and goes.
      Line(text.substr(begin, end - begin));
      begin = pos;
      chars = word_chars;
    }
    end = word_end;
    if (blank == std::string_view::npos) break;
    pos = blank + 1;
  }
  Line(text.substr(begin, end - begin));
}

void FieldLines::Text(std::string_view text) {
  if (ShapeOf(tag_) == FieldShape::kWrapped) {
    Wrapped(text);
  } else {
    Line(text);
  }
}

}  // namespace lumbrak
