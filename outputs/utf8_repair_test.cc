#include "outputs/utf8_repair.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbrak {
namespace {

TEST(Utf8RepairTest, ReplacesEachStrayByteAndCountsIt) {
  const std::string r = std::string(kReplacementCharacter);
  const struct {
    const char* what;
    std::string in;
    std::string out;
    int64_t replaced;
  } cases[] = {
      {"empty", "", "", 0},
      {"ascii", "Smith, J", "Smith, J", 0},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 0},
      {"a Latin-1 letter", "Mu\xF1oz", "Mu" + r + "oz", 1},
      {"a lone continuation byte", "a\x80z", "a" + r + "z", 1},
      {"a sequence cut by the field's end", "ab\xE2\x82", "ab" + r + r, 2},
      {"a sequence cut by an ASCII byte", "\xE2\x82x", r + r + "x", 2},
      {"overlong slash", "\xC0\xAF", r + r, 2},
      {"overlong three bytes", "\xE0\x80\xAF", r + r + r, 3},
      {"a surrogate", "\xED\xA0\x80", r + r + r, 3},
      {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r, 4},
      {"the largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", 0},
      {"F5 and FF", "\xF5\xFF", r + r, 2},
      {"a valid letter after a stray byte", "\xC3\xC3\xA9", r + "\xC3\xA9", 1},
      {"NUL is a character", std::string("a\0b", 3), std::string("a\0b", 3), 0},
  };
  std::string out = "left over";
  for (const auto& c : cases) {
    EXPECT_EQ(RepairUtf8(c.in, &out), c.replaced) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_EQ(IsValidUtf8(c.in), c.replaced == 0) << c.what;
    EXPECT_TRUE(IsValidUtf8(out)) << c.what;
  }
}

}  // namespace
}  // namespace lumbrak
