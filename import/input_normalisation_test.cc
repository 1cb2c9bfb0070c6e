/*
 * Checks the first import stages at three levels: single blocks, whole files, and the line table
 * loaded from the result. The file cases run the stages through Normalised and compare data2.txt
 * byte for byte. Random blocks are held against DefinedBlock, a second statement of the same
 * rules, and NormaliseBlock in turn serves as the measure for a file of several megabytes. The
 * failure tests put a directory or an injected error in the way and expect a QuitRun with its
 * report. The last tests read the loaded table back as tag and data.
 */
#include "import/input_normalisation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/values.h"
#include "base/file_system.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/import_stages.h"

namespace lumbrak {
namespace {

using testing::CrLfLines;
using testing::DbfFile;
using testing::ImportStages;

std::string Normalised(std::string_view data_txt) {
  ImportStages run(data_txt, ImportStages::kNormalised);
  return run.File("data2.txt");
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

struct FileCase {
  const char* name;
  std::string input;
  std::string expected;
};

class NormaliseFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(NormaliseFileTest, WritesData2) {
  EXPECT_EQ(Normalised(GetParam().input), GetParam().expected);
}

const std::string kSevenLines =
    CrLfLines({"PT J", "AU Smith, J", "   Doe, A", "TI A short title",
               "SO JOURNAL OF EXAMPLES", "ER", ""});
// 200 characters whose last seven differ from each other, so a break at the wrong place shows.
// After the six bytes of "PT J" and its line end, byte 200 of the file is character 194, the digit
// 1: the first part ends in "1|||" and the second is "   234567".
const std::string kTitle200 = "TI " + Repeat('t', 190) + "1234567";

// Line ends are judged block by block, so a case depends on where its bytes fall as much as on
// what they are. An empty file, or one of exactly 100 bytes, ends with a block of no bytes: it is
// padded to 100 blanks, has no line end and so gets the marker, and the final trim then takes the
// three blanks of the continuation tag but stops at the line end.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormaliseFileTest,
    ::testing::Values(
        FileCase{"Empty", "", Repeat(' ', 100) + "|||\r\n"},
        FileCase{"SevenShortLinesUnchanged", kSevenLines, kSevenLines},
        // The title line occupies bytes 7 to 206: block 2 holds no line end.
        FileCase{"LongLineBrokenAfterByte200", "PT J\r\n" + kTitle200 + "\r\n",
                 "PT J\r\n" + kTitle200.substr(0, 194) + "|||\r\n   " +
                     kTitle200.substr(194) + "\r\n"},
        FileCase{"SizeMultipleOf100", "PT J\r\n" + Repeat('x', 92) + "\r\n",
                 "PT J\r\n" + Repeat('x', 92) + "\r\n" + Repeat(' ', 100) +
                     "|||\r\n"},
        FileCase{"LfOnly", "PT J\nAU X\n\nER\n", "PT J\r\nAU X\r\n\r\nER\r\n"},
        FileCase{"CrOnly", "PT J\rAU X\r\rER\r", "PT J\r\nAU X\r\n\r\nER\r\n"},
        FileCase{"Utf8MarkKeepsItsFirstByte", "\xEF\xBB\xBFPT J\n",
                 "\xEFPT J\r\n"},
        FileCase{"Utf16MarkRemoved", "\xFF\xFEPT J\r\n", "PT J\r\n"},
        FileCase{"MarkBytesDroppedInsideText", "AB a\xED\x95\x9C \xC2\xBB b\n",
                 "AB a\x95\x9C \xC2 b\r\n"},
        FileCase{"CrCrLfStays", "AB a\r\r\nER\r\n", "AB a\r\r\nER\r\n"},
        FileCase{"LoneLfBesideCrLfBecomesCrLf", "AB a\r\nb\nc\n",
                 "AB a\r\nb\r\nc\r\n"},
        // Beside a CR LF pair a lone CR is an ordinary byte.
        FileCase{"LoneCrBesideCrLfStays", "AB a\rb\r\n", "AB a\rb\r\n"},
        FileCase{"NulAndEofBytesPassThrough",
                 std::string("AB a\0b\x1A"
                             "c\n",
                             9),
                 std::string("AB a\0b\x1A"
                             "c\r\n",
                             10)},
        // CR as byte 100, LF as byte 101.
        FileCase{"SplitPairWithAnotherLineEndInBlock",
                 "AU A\r\n" + Repeat('x', 93) + "\r\nER\r\n",
                 "AU A\r\n" + Repeat('x', 93) + "\r\nER\r\n"},
        FileCase{"SplitPairAloneInBlock", Repeat('x', 99) + "\r\nER\r\n",
                 Repeat('x', 99) + "|||\r\n   \r\nER\r\n"},
        FileCase{"LastLineWithoutEndInBlockWithLineEnd", "PT J\r\nER  ",
                 "PT J\r\nER"},
        FileCase{"LastLineWithoutEndInBlockWithoutLineEnd", Repeat('x', 150),
                 Repeat('x', 100) + "|||\r\n   " + Repeat('x', 50) +
                     Repeat(' ', 50) + "|||\r\n"}),
    [](const ::testing::TestParamInfo<FileCase>& info) {
      // The case name becomes part of the test name, so it must be unique here and hold only
      // letters, digits and underscores.
      return std::string(info.param.name);
    });

// The line-end rules as they are defined, one replacement after the other.
std::string DefinedBlock(std::string_view read) {
  std::string b(read);
  // Padding comes before the other rules, so a short block is judged at full width. Its blanks go
  // only at the end, after the marker has been added if there was no line end.
  b.resize(100, ' ');
  std::string kept;
  for (char c : b) {
    // Plain char may be signed, and 0xFF would then compare as -1 and never match.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u != 0xFF && u != 0xFE && u != 0xED && u != 0xBB && u != 0xBF)
      kept.push_back(c);
  }
  // A CR as byte 100 may be half of a pair whose LF opens the next block. That LF becomes a whole
  // CR LF there, so keeping the CR would leave a stray one. The size test means that the CR stays
  // when a dropped byte has already shortened the block.
  if (kept.size() == 100 && kept[99] == '\r') kept.pop_back();
  // Taken before any replacement: one CR LF anywhere in the block makes its lone CRs ordinary
  // bytes.
  const bool pair = Contains("\r\n", kept);
  if (Contains("\r", kept) && !pair) {
    kept = ReplaceAll(kept, "\r", "\r\n");
  } else if (Contains("\n", kept) && !pair) {
    kept = ReplaceAll(kept, "\n", "\r\n");
  }
  // Also hits the LF of pairs already in place, turning CR LF into CR CR LF; the next step folds
  // the double CR back. For CR CR LF in the input, three CRs arise and the fold, taking pairs from
  // the left, leaves two, so that sequence comes out as it went in.
  kept = ReplaceAll(kept, "\n", "\r\n");
  kept = ReplaceAll(kept, "\r\r", "\r");
  if (!Contains("\n", kept)) kept += "|||\r\n   ";
  // Goes by the bytes read, not the bytes kept: a full block that lost some bytes is not the last
  // one and keeps its trailing blanks, among them the continuation tag.
  if (read.size() < 100) kept = RTrim(kept);
  return kept;
}

TEST(NormaliseBlockTest, AgreesWithTheStepByStepRulesOnRandomBlocks) {
  std::mt19937 gen(20240611);
  // The length is given because the text holds a NUL, which would otherwise end it after eight
  // bytes.
  const std::string alphabet("ab \r\n\xFF\xED\xBF\0\x1A", 10);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 100);
  std::uniform_int_distribution<int> weight(0, 3);
  for (int round = 0; round < 20000; ++round) {
    // Blocks of mostly text with a few line ends, and dense mixes.
    const bool dense = weight(gen) == 0;
    std::string block;
    // About three blocks in four are full; the others have 0 to 100 bytes and reach the padding
    // and trimming of a last block.
    const int n = weight(gen) == 0 ? length(gen) : 100;
    for (int i = 0; i < n; ++i) {
      const size_t k = pick(gen);
      block.push_back(dense || k < 2 || weight(gen) == 0 ? alphabet[k] : 'a');
    }
    // Starts empty for each block, since NormaliseBlock appends.
    std::string out;
    NormaliseBlock(block, out);
    ASSERT_EQ(out, DefinedBlock(block))
        << "block: " << ::testing::PrintToString(block);
  }
}

TEST(NormaliseInputTest, LargeFileIsTheSumOfItsBlocks) {
  // Several megabytes cross the read and write buffers at odd places.
  std::mt19937 gen(7);
  // Lines longer than a block are wanted: they leave whole blocks without a line end, which brings
  // in the marker.
  std::uniform_int_distribution<int> len(0, 260);
  std::uniform_int_distribution<int> end(0, 5);
  const char* ends[] = {"\n", "\r\n", "\r", "\r\r\n", "\n", "\n"};
  // The literal is split because a hex escape takes every hex digit after it, and the F of "FN" is
  // one.
  std::string input =
      "\xEF\xBB\xBF"
      "FN Export\n";
  while (input.size() < 3'500'000) {
    input += "AB " + Repeat(static_cast<char>('a' + len(gen) % 26), len(gen));
    input += ends[end(gen)];
  }
  std::string expected;
  // Ends at the first block under 100 bytes, which is still normalised. For a size that is a
  // multiple of 100 that block is empty, and it adds a line of blanks and the marker.
  for (size_t at = 0;; at += 100) {
    const std::string_view block =
        std::string_view(input).substr(std::min(at, input.size()), 100);
    NormaliseBlock(block, expected);
    if (block.size() < 100) break;
  }
  EXPECT_EQ(Normalised(input), expected);
}

TEST(NormaliseInputTest, ShowsTheWaitMessageAndSwitchesLineOutputOff) {
  ImportStages run("PT J\r\n", ImportStages::kNormalised);
  Console& con = run.rt().con();
  EXPECT_EQ(con.RowText(12).substr(0, 25), " Processing. Please wait.");
  EXPECT_FALSE(con.console_output());
}

TEST(NormaliseInputTest, ReplacesAnEarlierData2) {
  testing::InMemoryRun run;
  // Far longer than the six bytes that replace it, so anything left of the old file would show.
  run.files().Put("data2.txt", std::string(5000, 'z'));
  run.files().Put("data.txt", "PT J\n");
  NormaliseInput(run.rt());
  EXPECT_EQ(*run.files().Bytes("data2.txt"), "PT J\r\n");
}

// Without data2.txt the line table would be loaded from nothing, or from an
// earlier run's file: the failure is reported, not passed over.
TEST(NormaliseInputTest, Data2ThatCannotBeCreatedIsReported) {
  testing::InFolderRun run;
  testing::WriteFile("data.txt", "PT J\n");
  // A directory of that name makes creating the file fail.
  std::filesystem::create_directory("data2.txt");
  try {
    NormaliseInput(run.rt());
    FAIL() << "no error report";
  } catch (const QuitRun& quit) {
    EXPECT_EQ(quit.report().Message(),
              "Error DBFNTX/1004  Create error: data2.txt");
  }
}

// A data.txt that cannot be opened or read to its end is reported, never
// taken for an empty or shorter export: every read call of a file of
// several buffers is failed in turn.
TEST(NormaliseInputTest, AFailingOpenOrReadOfDataTxtIsReported) {
  std::string input;
  while (input.size() < 2'500'000) input += "AB " + std::string(97, 'a') + "\n";
  int failed = 0;
  // Pass n fails the nth read of data.txt. Once n exceeds the number of reads the import makes,
  // nothing is injected, the run ends normally and the loop stops; first_failure() of -1 tells
  // this from an error that was swallowed.
  for (int n = 1;; ++n) {
    // A new run for each pass, so nothing written before a failure reaches the next one. Locals
    // are destroyed in reverse order: the scope ends before the file system it was given, and that
    // before the run's files.
    testing::InMemoryRun run;
    run.files().Put("data.txt", input);
    testing::FaultInjectingFileSystem fs(run.files());
    ScopedFileSystem scope(fs);
    fs.Inject({.call = testing::FsCall::kRead, .nth = n, .error = EIO,
               .path = "data.txt"});
    try {
      NormaliseInput(run.rt());
      EXPECT_EQ(fs.first_failure(), -1) << "read " << n << " passed quietly";
      break;
    } catch (const QuitRun& quit) {
      EXPECT_EQ(quit.report().Message(),
                "Error DBFNTX/1010  Read error: data.txt");
      EXPECT_EQ(quit.report().os_error, EIO);
      ++failed;
    }
  }
  // Without this the test would also pass if the first read were never reached; it proves that at
  // least three reads were failed and reported.
  EXPECT_GE(failed, 3);

  testing::InMemoryRun run;
  run.files().Put("data.txt", input);
  testing::FaultInjectingFileSystem fs(run.files());
  ScopedFileSystem scope(fs);
  fs.Inject({.call = testing::FsCall::kOpen, .nth = 1, .error = EACCES,
             .path = "data.txt"});
  const ErrorReport report =
      testing::QuitReportOf([&] { NormaliseInput(run.rt()); });
  EXPECT_EQ(report.Message(), "Error DBFNTX/1001  Open error: data.txt");
  EXPECT_TRUE(report.can_retry);
}

// Lines as the line table holds them: tag, then data without trailing
// blanks.
std::vector<std::pair<std::string, std::string>> LineTable(const DbfFile& t) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int64_t i = 0; i < t.count(); ++i)
    rows.emplace_back(t.Raw(i, "fieldn"), t.Value(i, "data"));
  return rows;
}

// The loaded length of a record's line: its bytes up to the last non-blank,
// plus the line end, for record widths on both sides of whole words and
// lines with blanks inside, at the start, or none at all.
TEST(LoadLineTableTest, LoadedLineBytesCountsUpToTheLastNonBlank) {
  for (size_t width : {0, 1, 7, 8, 9, 16, 17, 40}) {
    for (const std::string line :
         {"", "A", "AU Smith", "        x", "a b       c", "x       y"}) {
      // Cut or padded to the width, as a record would hold it: at width 8, "a b       c" becomes
      // "a b" and five blanks, so 3 bytes count and the result is 5 with the line end. A record of
      // blanks, or of width 0, gives 2.
      std::string record = line.substr(0, width);
      record.resize(width, ' ');
      size_t expected = record.find_last_not_of(' ');
      expected = expected == std::string::npos ? 0 : expected + 1;
      EXPECT_EQ(LoadedLineBytes(record.data(), width), expected + 2)
          << width << " [" << line << "]";
    }
  }
}

TEST(LoadLineTableTest, SplitsEveryLineIntoTagAndData) {
  ImportStages run(kSevenLines, ImportStages::kLineTable);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"PT ", "J"},
      {"AU ", "Smith, J"},
      {"   ", "Doe, A"},
      {"TI ", "A short title"},
      {"SO ", "JOURNAL OF EXAMPLES"},
      {"ER ", ""},
      {"   ", ""}};
  const DbfFile t = run.Table("data");
  EXPECT_EQ(LineTable(t), expected);
  // The count in the table's header has to agree with the seven records read above, the empty last
  // line included.
  EXPECT_EQ(t.header_count, 7u);
  EXPECT_TRUE(t.ends_with_eof_byte);
}

TEST(LoadLineTableTest, BrokenLineBecomesTagLineAndContinuationLine) {
  ImportStages run("PT J\r\n" + kTitle200 + "\r\n", ImportStages::kLineTable);
  const DbfFile t = run.Table("data");
  ASSERT_EQ(t.count(), 3);
  EXPECT_EQ(t.Raw(1, "fieldn"), "TI ");
  // The first part has 194 characters; less the three of the tag, 191 remain before the marker.
  EXPECT_EQ(t.Value(1, "data"), kTitle200.substr(3, 191) + "|||");
  EXPECT_EQ(t.Raw(2, "fieldn"), "   ");
  EXPECT_EQ(t.Value(2, "data"), kTitle200.substr(194));
}

TEST(LoadLineTableTest, LongestLineKeepsEveryByteAndControlBytes) {
  // 99 bytes after the line end that opens the file, a whole block without
  // one, the marker: 202 characters, the longest line data2.txt can hold.
  const std::string text =
      "AB " + Repeat('y', 94) + std::string("\0\x1A", 2) + Repeat('z', 101);
  ImportStages run("\n" + text + "\n", ImportStages::kLineTable);
  const std::string data2 = run.File("data2.txt");
  EXPECT_EQ(data2, "\r\n" + text.substr(0, 199) + "|||\r\n   " +
                       text.substr(199) + "\r\n");
  const DbfFile t = run.Table("data");
  ASSERT_EQ(t.count(), 3);
  EXPECT_EQ(t.Raw(1, "fieldn"), "AB ");
  // 196 characters, the marker and 11 blanks make 210, the full width of data. Raw is compared
  // because Value would hide the padding.
  EXPECT_EQ(t.Raw(1, "data"), text.substr(3, 196) + "|||" + Repeat(' ', 11));
  EXPECT_EQ(t.Raw(2, "fieldn"), "   ");
  EXPECT_EQ(t.Raw(2, "data"), text.substr(199) + Repeat(' ', 209));
}

TEST(LoadLineTableTest, EmptyInputGivesOneContinuationLine) {
  ImportStages run("", ImportStages::kLineTable);
  const DbfFile t = run.Table("data");
  ASSERT_EQ(t.count(), 1);
  EXPECT_EQ(t.Raw(0, "fieldn"), "   ");
  // The 103 characters of the only line, 100 blanks and the marker, lose their first three to the
  // tag.
  EXPECT_EQ(t.Value(0, "data"), Repeat(' ', 97) + "|||");
}

}  // namespace
}  // namespace lumbrak
