#include "base/values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumbrak {
namespace {

TEST(ValuesTest, OrderingAndMatches) {
  struct Case {
    std::string a, b;
    int order;
    bool prefix;
  };
  const Case cases[] = {
      {"", "", 0, true},        {"x", "", 0, true},
      {"", "x", -1, false},     {"ABC", "AB", 0, true},
      {"AB", "ABC", -1, false}, {"ABD", "ABC", 1, false},
      {"a", "Z", 1, false},     {"\xC9", "z", 1, false},
      {"PT ", "PT", 0, true},   {"PT", "PT ", -1, false},
      {" ", "0", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + "|" + c.b);
    EXPECT_EQ(CompareText(c.a, c.b), c.order);
    EXPECT_EQ(PrefixMatch(c.a, c.b), c.prefix);
  }
  EXPECT_FALSE(GreaterThan("ABC", "AB"));
  EXPECT_FALSE(LessThan("ABC", "AB"));
  EXPECT_TRUE(LessThan("", "x"));
  EXPECT_FALSE(ExactMatch("abc ", "abc"));
  EXPECT_TRUE(ExactMatch("abc", "abc"));
  EXPECT_FALSE(Contains("", "abc"));
  EXPECT_FALSE(Contains("abc", "ab"));
  EXPECT_TRUE(Contains("b", "abc"));
}

TEST(ValuesTest, FilledAndBlank) {
  struct Case {
    std::string v;
    bool filled, blank;
  };
  const Case cases[] = {
      {"X  ", true, false}, {"  ", false, true},   {"", false, true},
      {" X", false, false}, {"\tX", false, true},  {"X", true, false},
      {"   ", false, true}, {"\x80", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.v + "]");
    EXPECT_EQ(IsFilled(c.v), c.filled);
    EXPECT_EQ(IsBlank(c.v), c.blank);
  }
}

TEST(ValuesTest, TrimCaseSubstringSearchReplace) {
  EXPECT_EQ(RTrim("ab \t "), "ab \t");
  EXPECT_EQ(LTrim(" \t\r\nab"), "ab");
  EXPECT_EQ(RTrim("   "), "");
  EXPECT_EQ(Upper("abz\xe9"
                  "AZ"),
            "ABZ\xe9"
            "AZ");
  EXPECT_EQ(Lower("ABZ\xc9"
                  "az"),
            "abz\xc9"
            "az");
  EXPECT_EQ(Substr("ABCDE", -4), "BCDE");
  EXPECT_EQ(Substr("AB", -4), "AB");
  EXPECT_EQ(Substr("ABC", 0, 2), "AB");
  EXPECT_EQ(Substr("ABC", 3), "C");
  EXPECT_EQ(Substr("ABC", 4), "");
  EXPECT_EQ(Substr("", 0, 1), "");
  EXPECT_EQ(Substr("ABC", 2, 0), "");
  EXPECT_EQ(FirstPos("", "abc"), 0);
  EXPECT_EQ(FirstPos("b", "abcb"), 2);
  EXPECT_EQ(LastPos(",", "a,b,c"), 4);
  EXPECT_EQ(LastPos("abcd", "abc"), 0);
  EXPECT_EQ(ReplaceAll("\r\r\r", "\r\r", "\r"), "\r\r");
  EXPECT_EQ(ReplaceAll("aa", "a", "aa"), "aaaa");
  EXPECT_EQ(ReplaceAll("a|||b", "|||", ""), "ab");
  EXPECT_EQ(ReplaceAll("ab", "", "x"), "ab");
  EXPECT_EQ(Blanks(3), "   ");
  EXPECT_EQ(Blanks(-1), "");
}

// Trailing blanks of every length around the eight-byte steps, behind
// text that itself ends in other bytes or holds blanks.
TEST(ValuesTest, RTrimOfAnyBlankRun) {
  for (std::string body : {"", "x", "a b", "abcdefgh", "a\t", "\x80"}) {
    for (size_t blanks = 0; blanks <= 25; ++blanks) {
      const std::string v = body + std::string(blanks, ' ');
      SCOPED_TRACE("[" + v + "]");
      EXPECT_EQ(RTrimView(v), body);
      EXPECT_EQ(RTrim(v), body);
    }
  }
}

TEST(ValuesTest, LastPosFindsTheLastWholeOccurrence) {
  struct Case {
    std::string needle;
    std::string v;
    int64_t pos;
  };
  const std::vector<Case> cases = {
      {", DOI", "A, 2001, J X, V1, DOI 10.1/x, DOI", 29},
      {", DOI", "A, 2001, J X, DOI", 13},
      {", DOI", ", DOI", 1},
      {", DOI", ", DO", 0},
      {"aa", "aaaa", 3},
      {"ab", "abab,a", 3},
      {"a", "a", 1},
      {"b", "ab", 2},
      {"x", "abc", 0},
      {"abc", "abx abc", 5},
      {"abc", "abcab", 1},
      {std::string("\0b", 2), std::string("a\0b\0c", 5), 2},
      {"", "abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.needle + "] in [" + c.v + "]");
    EXPECT_EQ(LastPos(c.needle, c.v), c.pos);
  }
}

TEST(ValuesTest, NumberReading) {
  struct Case {
    std::string text;
    double value;
    bool integer;
    int width;
    int decimals;
  };
  const Case cases[] = {
      {"  12abc", 12, true, 7, 0},
      {"-5", -5, true, 2, 0},
      {"+7", 7, true, 2, 0},
      {"1,5", 1, true, 3, 0},
      {"", 0, true, 10, 0},
      {"abc", 0, true, 3, 0},
      {"2001 ", 2001, true, 5, 0},
      {"1.50", 1.5, false, 1, 2},
      {"- 3", 0, true, 3, 0},
      {"1E5", 1, true, 3, 0},
      {"12345678901", 12345678901.0, true, 20, 0},
      {"99999999999999999999999", 1e23, false, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    Number n = ReadNumber(c.text);
    EXPECT_DOUBLE_EQ(n.AsDouble(), c.value);
    EXPECT_EQ(n.is_integer, c.integer);
    EXPECT_EQ(n.width, c.width);
    if (!c.integer) {
      EXPECT_EQ(n.decimals, c.decimals);
    }
  }
}

TEST(ValuesTest, NumberText) {
  EXPECT_EQ(NumberText(Number::Integer(7)), "         7");
  EXPECT_EQ(NumberText(Number::Integer(-3)), "        -3");
  EXPECT_EQ(NumberText(Number::OfWidth(42, 5)), "   42");
  EXPECT_EQ(NumberText(Number::Integer(1000000000)).size(), 20u);
  EXPECT_EQ(NumberText(Number::OfWidth(123456, 5)), "*****");
  EXPECT_EQ(NumberDigits(Number::Integer(1050)), "1050");
  EXPECT_EQ(NumberText(ReadNumber("1.50")), "1.50");
  EXPECT_EQ(NumberText(ReadNumber("-2.345")), "-2.345");
  Number sum = Add(Number::OfWidth(3, 5), Number::OfWidth(4, 5));
  EXPECT_EQ(sum.width, 10);
  EXPECT_EQ(sum.i, 7);
}

TEST(ValuesTest, NumericFieldStore) {
  char out[8];
  EXPECT_TRUE(FormatNumericField(Number::Integer(12345), 5, 0, out));
  EXPECT_EQ(std::string(out, 5), "12345");
  EXPECT_FALSE(FormatNumericField(Number::Integer(123456), 5, 0, out));
  EXPECT_EQ(std::string(out, 5), "*****");
  EXPECT_TRUE(FormatNumericField(Number::Integer(-42), 4, 0, out));
  EXPECT_EQ(std::string(out, 4), " -42");
  Number half;
  half.is_integer = false;
  half.d = 2.5;
  half.decimals = 1;
  EXPECT_TRUE(FormatNumericField(half, 3, 0, out));
  EXPECT_EQ(std::string(out, 3), "  3");
  half.d = -2.5;
  EXPECT_TRUE(FormatNumericField(half, 6, 2, out));
  EXPECT_EQ(std::string(out, 6), " -2.50");
}

// Whole numbers at the edges of the width and of 64 bits; the bytes after
// the field stay untouched.
TEST(ValuesTest, WholeNumberFieldStoreAtTheEdges) {
  struct Case {
    int64_t value;
    int width;
    std::string field;
    bool fits;
  };
  const std::vector<Case> cases = {
      {0, 1, "0", true},
      {0, 3, "  0", true},
      {-1, 1, "*", false},
      {-1, 2, "-1", true},
      {7, 0, "", true},
      {INT64_MIN, 20, "-9223372036854775808", true},
      {INT64_MIN, 19, std::string(19, '*'), false},
      {INT64_MAX, 19, "9223372036854775807", true},
      {INT64_MAX, 21, "  9223372036854775807", true},
      {1000, 3, "***", false},
      {-999, 4, "-999", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.width));
    std::string out(static_cast<size_t>(c.width) + 2, '#');
    EXPECT_EQ(
        FormatNumericField(Number::Integer(c.value), c.width, 0, out.data()),
        c.fits);
    EXPECT_EQ(out, c.field + "##");
  }
}

}  // namespace
}  // namespace lumbrak
