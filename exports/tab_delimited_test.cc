#include "exports/tab_delimited.h"

#include <string>

#include <gtest/gtest.h>

#include "exports/plain_text_input.h"
#include "exports/plain_text_layout.h"

namespace lumbrak {
namespace {

// Hands out its bytes `step` at a time, to cut units and rows anywhere.
class SteppedInput final : public ByteInput {
 public:
  SteppedInput(std::string_view bytes, size_t step) : bytes_(bytes), step_(step) {}
  size_t Read(char* buf, size_t n) override {
    const size_t take = std::min({n, step_, bytes_.size()});
    std::copy_n(bytes_.data(), take, buf);
    bytes_.remove_prefix(take);
    return take;
  }

 private:
  std::string_view bytes_;
  size_t step_;
};

std::string ReadAll(ByteInput& in, std::string* fault = nullptr) {
  PlainTextInput text(in);
  std::string out;
  char buf[4096];
  for (size_t got; (got = text.Read(buf, sizeof buf)) != 0;) out.append(buf, got);
  if (fault) *fault = text.fault();
  return out;
}

std::string Converted(std::string_view file, size_t step = 1 << 20) {
  SteppedInput in(file, step);
  return ReadAll(in);
}

// UTF-8 text as UTF-16 LE with its mark (the test texts need no pairs
// but the one they spell out).
std::string Utf16(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    size_t len = 1;
    if (c >= 0xF0) { cp = c & 0x07; len = 4; }
    else if (c >= 0xE0) { cp = c & 0x0F; len = 3; }
    else if (c >= 0xC0) { cp = c & 0x1F; len = 2; }
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += len;
    auto unit = [&](uint32_t u) { out += static_cast<char>(u & 0xFF); out += static_cast<char>(u >> 8); };
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

TEST(TabDelimitedTest, RecognisesTheHeaderRowOnly) {
  const struct {
    std::string head;
    bool header;
  } cases[] = {
      {"PT\tAU\tTI\nJ\tSmith, J\tA title\n", true},
      {"\xEF\xBB\xBFPT\tAU\tTI\r\n", true},
      {"PT\tAU\tTI\t\r\n", true},   // one TAB at the end of the header
      {"PT\tAU\tT1\rJ\t\t\r", true},
      {"PT\tAU", true},             // a header and nothing else
      {Utf16("PT\tAU\tTI\r\n"), true},
      {"PT\tJ\nAU Smith, J\n", false},  // a damaged plain text
      {"PT J\tAU\n", false},
      {"PT\n", false},
      {"PT\tAU\t\t\n", false},       // two TABs at the end
      {"PT\tau\tTI\n", false},
      {"PT\tAUX\n", false},
      {"AU\tPT\n", false},
      {"FN Clarivate Analytics Web of Science\nVR 1.0\n", false},
      {"\xFE\xFFPT\tAU\n", false},
      {std::string("P\0T\0\t\0A\0U\0\n\0", 12), false},  // UTF-16 needs its mark
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(RecognisesTabDelimited(c.head), c.header);
    EXPECT_EQ(ConvertedFormOf(c.head) != nullptr, c.header);
  }
}

// Two records in the forms real files take: a byte-order mark, rows one
// TAB longer than the header, a blank row, CR LF, CR CR LF, LF and CR line
// ends; items, addresses with bracketed author lists, an unknown column
// kept, AU twice, quotes as text, a cell past the header dropped.
constexpr std::string_view kFile =
    "\xEF\xBB\xBF"
    "PT\tAU\tTI\tC1\tCR\tX7\tAU\tAB\r\n"
    "J\tSmith, J; Doe, A\t\"Quoted\" title\t[Smith, J; Doe, A] Univ A, Dept B, "
    "City 1 USA; Univ C, City 2 Peoples R China\tDOE A, 1999, J X, V1, P2; "
    "ROE B, 2000, J Y, V3, P4\tkept\tSecond, S\tOne line.\t\r\r\n"
    "\r\n"
    "B\t\tShort\t\t\t\t\t\tpast the header\n"
    "\t\t\t\t\t\t\t\t\r";

constexpr std::string_view kPlainText =
    "FN Clarivate Analytics Web of Science\nVR 1.0\n"
    "PT J\n"
    "AU Smith, J\n   Doe, A\n"
    "TI \"Quoted\" title\n"
    "C1 [Smith, J; Doe, A] Univ A, Dept B, City 1 USA.\n"
    "   Univ C, City 2 Peoples R China.\n"
    "CR DOE A, 1999, J X, V1, P2\n   ROE B, 2000, J Y, V3, P4\n"
    "X7 kept\n"
    "AU Second, S\n"
    "AB One line.\n"
    "ER\n\n"
    "PT B\n"
    "TI Short\n"
    "ER\n\n"
    "EF\n";

TEST(TabDelimitedTest, ReadsEachRowAsItsPlainTextRecord) {
  EXPECT_EQ(Converted(kFile), kPlainText);
  // Read a byte at a time, and in UTF-16 cut anywhere: the same text.
  EXPECT_EQ(Converted(kFile, 1), kPlainText);
  const std::string utf16 = Utf16(std::string(kFile.substr(3)));
  EXPECT_EQ(Converted(utf16), kPlainText);
  for (size_t step : {1, 3, 7}) EXPECT_EQ(Converted(utf16, step), kPlainText);
}

TEST(TabDelimitedTest, DecodesUtf16IntoUtf8) {
  // A pair for U+1D11E, an e acute, and a lone low surrogate.
  std::string file = Utf16("PT\tTI\nJ\t\xF0\x9D\x84\x9E \xC3\xA9 ");
  file += std::string("\x00\xDC\n\x00", 4);
  EXPECT_EQ(Converted(file, 1),
            std::string(kPlainTextFileHeader) +
                "PT J\nTI \xF0\x9D\x84\x9E \xC3\xA9 \xEF\xBF\xBD\nER\n\nEF\n");
  // A file cut inside a unit ends in the replacement character.
  EXPECT_EQ(Converted(Utf16("PT\tTI\nJ\tA") + "B", 1),
            std::string(kPlainTextFileHeader) + "PT J\nTI A\xEF\xBF\xBD\nER\n\nEF\n");
}

// Two exports joined by hand, the second with its own mark and columns:
// its header row is no record, and names the columns after it.
TEST(TabDelimitedTest, AHeaderRowInsideStartsTheColumnsOfTheRowsAfterIt) {
  const std::string plain = std::string(kPlainTextFileHeader) +
                            "PT J\nTI First\nER\n\n"
                            "PT B\nSO Second\nTI Third\nER\n\n"
                            "EF\n";
  const std::string first = "PT\tTI\t\nJ\tFirst\t\n";
  const std::string second = "PT\tSO\tTI\nB\tSecond\tThird\n";
  EXPECT_EQ(Converted("\xEF\xBB\xBF" + first + "\xEF\xBB\xBF" + second), plain);
  EXPECT_EQ(Converted(Utf16(first) + Utf16(second)), plain);
}

TEST(TabDelimitedTest, AHeaderWithoutRowsIsAFileWithoutRecords) {
  EXPECT_EQ(Converted("PT\tAU\tTI\r\n\r\n"),
            std::string(kPlainTextFileHeader) + std::string(kPlainTextFileEnd));
}

TEST(TabDelimitedTest, ARowTooLongStopsTheConversionWithAFault) {
  std::string file = "PT\tTI\nJ\tfirst\nJ\t";
  file.append(kMaxTabDelimitedRow + 1, 'x');
  BytesInput in(file);
  std::string fault;
  const std::string text = ReadAll(in, &fault);
  EXPECT_EQ(fault, "row 3 is longer than 16 MB");
  EXPECT_EQ(text, std::string(kPlainTextFileHeader) + "PT J\nTI first\nER\n\n");
}

TEST(TabDelimitedTest, OtherFilesPassAsTheyAre) {
  for (std::string_view file :
       {std::string_view("\xEF\xBB\xBF" "FN x\nPT J\nER\n"), std::string_view("PT\tJ\n"),
        std::string_view("")}) {
    BytesInput in(file);
    PlainTextInput text(in);
    EXPECT_EQ(text.form(), nullptr);
    std::string out(file.size() + 1, '?');
    EXPECT_EQ(text.Read(out.data(), out.size()), file.size());
    EXPECT_EQ(out.substr(0, file.size()), file);
  }
}

}  // namespace
}  // namespace lumbrak
