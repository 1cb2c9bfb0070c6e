#include "exports/plain_text_layout.h"

#include <string>

#include <gtest/gtest.h>

namespace lumbrak {
namespace {

std::string Wrapped(std::string_view tag, std::string_view text) {
  std::string out;
  FieldLines(tag, out).Wrapped(text);
  return out;
}

TEST(PlainTextLayoutTest, WrapsGreedilyAtSeventyTwoCharacters) {
  const std::string w70(70, 'w');
  std::string accents;
  for (int i = 0; i < 72; ++i) accents += "\xC3\xA9";  // e acute
  const struct {
    std::string text, lines;
  } cases[] = {
      {"A short title", "TI A short title\n"},
      // 70 + blank + 1 fills the line exactly; one more goes on.
      {w70 + " a", "TI " + w70 + " a\n"},
      {w70 + " ab", "TI " + w70 + "\n   ab\n"},
      // A word longer than the line stays whole, on a line of its own.
      {"x " + std::string(80, 'y') + " z",
       "TI x\n   " + std::string(80, 'y') + "\n   z\n"},
      // Characters, not bytes: 72 accented letters are one line.
      {accents + " b", "TI " + accents + "\n   b\n"},
      {accents.substr(0, 140) + " b", "TI " + accents.substr(0, 140) + " b\n"},
      // A blank where the line breaks goes; the others stay.
      {w70 + "  b", "TI " + w70 + " \n   b\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Wrapped("TI", c.text), c.lines);
  }
}

TEST(PlainTextLayoutTest, ShapesAndTextFollowTheTag) {
  const struct {
    const char* tag;
    FieldShape shape;
  } cases[] = {
      {"AU", FieldShape::kItems},   {"CR", FieldShape::kItems},
      {"GP", FieldShape::kItems},   {"C1", FieldShape::kAddresses},
      {"AB", FieldShape::kOneLine}, {"RP", FieldShape::kOneLine},
      {"SP", FieldShape::kOneLine}, {"WE", FieldShape::kOneLine},
      {"EM", FieldShape::kWrapped}, {"RI", FieldShape::kWrapped},
      {"TI", FieldShape::kWrapped}, {"Q9", FieldShape::kWrapped},
  };
  for (const auto& c : cases) EXPECT_EQ(ShapeOf(c.tag), c.shape) << c.tag;

  const std::string long_text = std::string(60, 'a') + " " + std::string(30, 'b');
  std::string out;
  FieldLines(std::string_view("AB"), out).Text(long_text);
  EXPECT_EQ(out, "AB " + long_text + "\n");
  out.clear();
  FieldLines(std::string_view("DE"), out).Text(long_text);
  EXPECT_EQ(out, "DE " + std::string(60, 'a') + "\n   " + std::string(30, 'b') + "\n");
  out.clear();
  FieldLines items("AU", out);
  items.Line("Smith, J");
  items.Line("Doe, A");
  EXPECT_EQ(out, "AU Smith, J\n   Doe, A\n");
}

}  // namespace
}  // namespace lumbrak
