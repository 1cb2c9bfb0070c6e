#include "runtime/run_vars.h"

#include <gtest/gtest.h>

namespace lumbrak {
namespace {

std::string Entry(std::string_view name, unsigned char type, unsigned char b16,
                  unsigned char b17) {
  std::string h(32, '\0');
  h.replace(0, name.size(), name);
  h[11] = static_cast<char>(type);
  h[16] = static_cast<char>(b16);
  h[17] = static_cast<char>(b17);
  return h;
}

TEST(RunVarsTest, DriverAnswersMakeSixtyNineBytes) {
  RunVars vars;
  vars.SetText("V1", "N");
  vars.SetText("v1a", "Y");  // names are kept in capitals
  std::string expected = Entry("V1A", 0xC3, 2, 0) + std::string("Y\0", 2) +
                         Entry("V1", 0xC3, 2, 0) + std::string("N\0", 2) +
                         "\x1A";
  ASSERT_EQ(expected.size(), 69u);
  EXPECT_EQ(vars.Serialize(), expected);

  RunVars back = RunVars::Parse(expected);
  ASSERT_NE(back.Text("V1"), nullptr);
  ASSERT_NE(back.Text("V1A"), nullptr);
  EXPECT_EQ(*back.Text("V1"), "N");
  EXPECT_EQ(*back.Text("V1A"), "Y");
  EXPECT_EQ(back.all().size(), 2u);
}

TEST(RunVarsTest, EntriesInDescendingByteOrder) {
  RunVars vars;
  for (const char* n : {"A", "B", "_X", "Z9", "\xC9T"}) vars.SetText(n, "");
  std::string bytes = vars.Serialize();
  std::vector<std::string> names;
  for (size_t pos = 0; pos + 32 <= bytes.size(); pos += 33)
    names.push_back(bytes.substr(pos, bytes.find('\0', pos) - pos));
  EXPECT_EQ(names, (std::vector<std::string>{"\xC9T", "_X", "Z9", "B", "A"}));
}

TEST(RunVarsTest, OtherKindsRoundTrip) {
  RunVars vars;
  RunValue count;
  count.kind = RunValue::Kind::kNumeric;
  count.number = Number::OfWidth(42, 5);
  vars.Set("COUNT", count);
  RunValue ratio;
  ratio.kind = RunValue::Kind::kNumeric;
  ratio.number.is_integer = false;
  ratio.number.d = 1.5;
  ratio.number.width = 1;
  ratio.number.decimals = 2;
  vars.Set("RATIO", ratio);
  RunValue flag;
  flag.kind = RunValue::Kind::kLogical;
  flag.logical = true;
  vars.Set("FLAG", flag);
  RunValue day;
  day.kind = RunValue::Kind::kDate;
  day.date = 2460000.0;
  vars.Set("DAY", day);

  std::string bytes = vars.Serialize();
  // RATIO, FLAG, DAY, COUNT: 40 + 33 + 40 + 40 bytes, then 0x1A.
  ASSERT_EQ(bytes.size(), 40u + 33 + 40 + 40 + 1);
  EXPECT_EQ(bytes.substr(0, 32), Entry("RATIO", 0xCE, 4, 2));  // 1.50: 4 wide
  EXPECT_EQ(bytes.substr(40, 32), Entry("FLAG", 0xCC, 1, 0));
  EXPECT_EQ(bytes[72], '\x01');
  EXPECT_EQ(bytes.substr(73, 32), Entry("DAY", 0xC4, 1, 0));
  EXPECT_EQ(bytes.substr(113, 32), Entry("COUNT", 0xCE, 5, 0));
  // 42.0 as a little-endian IEEE double.
  EXPECT_EQ(bytes.substr(145, 8), std::string("\0\0\0\0\0\0\x45\x40", 8));

  RunVars back = RunVars::Parse(bytes);
  const RunValue* c = back.Get("count");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, RunValue::Kind::kNumeric);
  EXPECT_TRUE(c->number.is_integer);
  EXPECT_EQ(c->number.i, 42);
  EXPECT_EQ(c->number.width, 5);
  const RunValue* r = back.Get("RATIO");
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->number.is_integer);
  EXPECT_DOUBLE_EQ(r->number.d, 1.5);
  EXPECT_EQ(r->number.width, 1);
  EXPECT_EQ(r->number.decimals, 2);
  ASSERT_NE(back.Get("FLAG"), nullptr);
  EXPECT_TRUE(back.Get("FLAG")->logical);
  ASSERT_NE(back.Get("DAY"), nullptr);
  EXPECT_DOUBLE_EQ(back.Get("DAY")->date, 2460000.0);
  EXPECT_EQ(back.Text("COUNT"), nullptr);  // not a character value
}

TEST(RunVarsTest, LongTextsAndLongNames) {
  RunVars vars;
  vars.SetText("ABCDEFGHIJKLMN", std::string(70000, 'x'));
  std::string bytes = vars.Serialize();
  // The name is cut to 10 characters, byte 10 stays NUL; the length field
  // says 0xFFFF and the value is 65534 bytes and a NUL.
  EXPECT_EQ(bytes.substr(0, 11), std::string("ABCDEFGHIJ\0", 11));
  EXPECT_EQ(static_cast<unsigned char>(bytes[16]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[17]), 0xFF);
  ASSERT_EQ(bytes.size(), 32u + 65535 + 1);
  EXPECT_EQ(bytes[32 + 65534], '\0');

  RunVars back = RunVars::Parse(bytes);
  ASSERT_NE(back.Text("ABCDEFGHIJ"), nullptr);
  EXPECT_EQ(back.Text("ABCDEFGHIJ")->size(), 65534u);
}

TEST(RunVarsTest, ParseStopsAtShortOrCutEntriesAndSkipsUnknownTypes) {
  std::string good = Entry("V1", 0xC3, 2, 0) + std::string("N\0", 2);
  std::string unknown = Entry("ARR", 0xC1, 0, 0);  // 'A': skipped
  RunVars vars = RunVars::Parse(unknown + good + "\x1A");
  EXPECT_EQ(vars.all().size(), 1u);
  ASSERT_NE(vars.Text("V1"), nullptr);

  EXPECT_TRUE(RunVars::Parse("").empty());
  EXPECT_TRUE(RunVars::Parse(std::string(31, 'x')).empty());
  // A text entry whose value is cut off by the end of the file.
  std::string cut = good + Entry("V2", 0xC3, 50, 0) + "abc";
  vars = RunVars::Parse(cut);
  EXPECT_EQ(vars.all().size(), 1u);
}

TEST(RunVarsTest, SetKeepsTheVariableInPlace) {
  RunVars vars;
  vars.SetText("V1", "N");
  std::string* before = vars.Text("V1");
  vars.SetText("V2", "x");
  vars.SetText("v1", "Y");
  EXPECT_EQ(vars.Text("V1"), before);
  EXPECT_EQ(*before, "Y");
  vars.ReleaseAll();
  EXPECT_TRUE(vars.empty());
}

}  // namespace
}  // namespace lumbrak
