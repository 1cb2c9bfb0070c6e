// The Web of Science "Plain Text" layout, for readers that turn an export
// of another form into the plain text of the same records: the lines that
// frame the file and each record, and each field laid out as Plain Text
// lays it out (which fields hold one item per line, which are wrapped and
// how). Everything written here is UTF-8 text with LF line ends.
//
// The rules, checked against the real plain-text exports at hand:
//   - Items: AU, AF, BA, BF, BE, CA, GP and CR hold one item per line (an
//     author, a cited reference); C1 one address per line.
//   - Never wrapped: AB, RP, C1, SP and WE stand on one line each (C1 on
//     one line per address), however long.
//   - Every other field, EM and RI included, is wrapped greedily: as many
//     words as fit in 72 characters after the tag (characters, not bytes),
//     a break only at a blank, which the break drops; a word longer than
//     the line stays whole on a line of its own.
//   - A field's later lines are continuation lines: three blanks, then the
//     text.
// What no rule gives back: a few titles whose lines the database broke
// elsewhere (29 of about 6,000 in the exports at hand); older exports that
// give EM and LA one item per line; newer ones that leave RI unwrapped; an
// abstract's paragraph breaks.
#ifndef LUMBRAK_EXPORTS_PLAIN_TEXT_LAYOUT_H_
#define LUMBRAK_EXPORTS_PLAIN_TEXT_LAYOUT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace lumbrak {

// The two lines that open a converted export, the line after each record
// and the blank line after it, and the line that ends the file.
inline constexpr std::string_view kPlainTextFileHeader =
    "FN Clarivate Analytics Web of Science\nVR 1.0\n";
inline constexpr std::string_view kPlainTextRecordEnd = "ER\n\n";
inline constexpr std::string_view kPlainTextFileEnd = "EF\n";

// A field's tag is two characters; on its first line a blank follows it.
inline constexpr size_t kTagLength = 2;
// What a continuation line starts with.
inline constexpr std::string_view kContinuationIndent = "   ";
// Characters of text on a wrapped line, after the tag or the indent.
inline constexpr size_t kWrapColumns = 72;

// How a field lays out its value.
enum class FieldShape {
  kItems,      // one item per line
  kAddresses,  // one address per line (C1)
  kOneLine,    // the whole text on the tag's line
  kWrapped,    // wrapped at kWrapColumns
};
// Of a two-character tag; a tag not known is wrapped.
FieldShape ShapeOf(std::string_view tag);

// The lines of one field: the first gets the tag and a blank, each later
// one the indent. Nothing is written for a field that gets no line.
class FieldLines {
 public:
  FieldLines(std::string_view tag, std::string& out) : tag_(tag), out_(out) {}
  // Appends one line holding `text`, with its LF.
  void Line(std::string_view text);
  // Appends `text` wrapped greedily at kWrapColumns characters.
  void Wrapped(std::string_view text);
  // Appends `text` as the field's shape wants it (ShapeOf(tag)) when it is
  // one text: wrapped, or on one line for the fields never wrapped (items
  // and addresses included: the caller splits those into Line()s).
  void Text(std::string_view text);

 private:
  std::string_view tag_;
  std::string& out_;
  bool first_ = true;
};

// The characters of UTF-8 text: the bytes that do not continue a sequence.
size_t CharacterCount(std::string_view text);

}  // namespace lumbrak

#endif  // LUMBRAK_EXPORTS_PLAIN_TEXT_LAYOUT_H_
