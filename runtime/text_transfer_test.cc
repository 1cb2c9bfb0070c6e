/*
 * Checks the bytes that text exports write and the records that text imports build, using files in
 * a scratch folder. A typical test creates its table in the current area with Make, fills it or
 * writes a text file, runs a transfer and then walks the records. Field reads work on the current
 * record, so the walks move with GoTo or Skip before they compare. Error cases run inside
 * QuitReport, which hands back the report, and failing reads and writes come from a
 * fault-injecting file system installed for one scope.
 */
#include "runtime/text_transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "base/error.h"
#include "base/file_system.h"
#include "runtime/runtime.h"
#include "table/table.h"
#include "base/values.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/field_defs.h"
#include "tests/in_process_run.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::Field;
using testing::FileExists;
using testing::InFolderTest;
using testing::ReadFile;
using testing::WriteFile;

// A runtime in a fresh folder; the error box sees no keys, so every report
// ends in "Quit" (QuitRun).
class TransferTest : public InFolderTest {
 protected:
  // Creates `name` with the fields and opens it in the current area.
  Table& Make(const std::string& name, std::vector<FieldDef> fields) {
    // Offsets are the running sum of the widths, counted from the byte after the delete flag. The
    // widths 40, 8, 5 and 6 of MakeJcr give 0, 40, 48 and 53.
    int offset = 0;
    for (FieldDef& f : fields) {
      f.offset = offset;
      offset += f.width;
    }
    // Ownership moves into the runtime, so the reference returned is fetched from there and not
    // from the pointer, which is empty after the move.
    std::unique_ptr<Table> t = Table::Create(name, fields, rt_);
    rt_.Adopt(std::move(t));
    return rt_.table();
  }

  // The cited-journal table: journalcr C 40, nr C 8, freq N 5, amt N 6.2.
  Table& MakeJcr() {
    return Make("jcr", {Field("journalcr", 'C', 40), Field("nr", 'C', 8),
                        Field("freq", 'N', 5), Field("amt", 'N', 6, 2)});
  }

  // Takes any callable, so a test can pass a lambda that captures its own locals and then check
  // the fields of the report.
  template <typename F>
  ErrorReport QuitReport(F f) {
    return testing::QuitReportOf(f);
  }

  Runtime& rt_ = rt();
};

// Cuts as well as pads: a string longer than `width` loses its tail. The argument is a copy, so
// the caller's string keeps its length.
std::string Pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// --- delimited export ---

TEST_F(TransferTest, ExportWritesQuotedTextsTrimmedNumbersAndEndByte) {
  // The memo field stands between two exported fields to show that it leaves no item at all, not
  // even an empty one: the text is followed directly by the number 42.
  Table& t = Make("src", {Field("journalcr", 'C', 40), Field("ab", 'M', 10),
                          Field("freq", 'N', 5), Field("amt", 'N', 8, 2),
                          Field("nr", 'C', 8)});
  t.AppendBlank();
  t.PutText(0, "AM J SOCIOL");
  t.PutMemo(1, "not exported");
  t.PutNumber(2, Number::Integer(42));
  // Goes out as -3.50: the field's two decimals are kept and the blanks that fill it on the left
  // are dropped.
  t.PutNumber(3, ReadNumber("-3.5"));
  t.PutText(4, "n1");
  // Blank numbers are exported as zero with the decimals of their field, hence 0 and 0.00, while
  // blank texts become a pair of quotes.
  t.AppendBlank();  // every field blank
  t.AppendBlank();
  // Inner quotes are written as they are, not doubled. The leading blank of the next text stays,
  // as only trailing blanks are trimmed.
  t.PutText(0, "SAY \"HI\"");
  t.PutText(4, " lead");
  t.AppendBlank();
  t.PutText(0, "GONE");
  t.Delete();

  ExportDelimited(rt_, "out");
  // The export leaves the table past its last record: with four records, marked one included, that
  // is record number 5.
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecNo(), 5);
  EXPECT_EQ(ReadFile("out.txt"),
            "\"AM J SOCIOL\",42,-3.50,\"n1\"\r\n"
            "\"\",0,0.00,\"\"\r\n"
            "\"SAY \"HI\"\",0,0.00,\" lead\"\r\n"
            "\x1A");
}

TEST_F(TransferTest, ExportOfChosenFieldsFollowsTheUniqueIndex) {
  // Five records hold three distinct names, so the unique index yields three lines in key order.
  // The field is asked for in upper case, and a file name that already ends in .txt gets no second
  // ending.
  Table& t = MakeJcr();
  for (const char* name : {"B", "A", "C", "B", "A"}) {
    t.AppendBlank();
    t.PutText(0, name);
    t.PutText(1, "n1");
  }
  t.CreateIndex("cr", "journalcr", /*unique=*/true);
  ExportDelimited(rt_, "jcr.txt", {"JOURNALCR"});
  EXPECT_EQ(ReadFile("jcr.txt"), "\"A\"\r\n\"B\"\r\n\"C\"\r\n\x1A");
}

// The export of the key field of a unique index comes from its keys while
// no record is marked, and from the records once one is: the same lines
// either way, and the same end position.
TEST_F(TransferTest, ExportOfTheIndexKeyAloneMatchesTheRecordWalk) {
  Table& t = MakeJcr();
  // Holds a repeated name, an empty one, one with quotes and one with trailing blanks, the values
  // where lines made from padded keys could differ from lines made from records.
  for (const char* name : {"B", "SAY \"HI\"", "", "A", "B", "C  "}) {
    t.AppendBlank();
    t.PutText(0, name);
  }
  t.CreateIndex("cr", "journalcr", /*unique=*/true);
  ExportDelimited(rt_, "keys", {"journalcr"});
  EXPECT_EQ(ReadFile("keys.txt"),
            "\"\"\r\n\"A\"\r\n\"B\"\r\n\"C\"\r\n\"SAY \"HI\"\"\r\n\x1A");
  EXPECT_TRUE(t.Eof());
  // Six records put the end position at 7, although the index has only five keys.
  EXPECT_EQ(t.RecNo(), 7);

  t.GoTo(6);  // "C": marked, so left out
  t.Delete();
  t.GoTop();
  ExportDelimited(rt_, "walk", {"journalcr"});
  EXPECT_EQ(ReadFile("walk.txt"),
            "\"\"\r\n\"A\"\r\n\"B\"\r\n\"SAY \"HI\"\"\r\n\x1A");
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecNo(), 7);
}

TEST_F(TransferTest, ExportWithoutLinesIsEmpty) {
  // The end byte goes out only after at least one line, so a table with no records and a table
  // with all records marked both give a file of zero bytes.
  Table& t = MakeJcr();
  ExportDelimited(rt_, "none");
  EXPECT_EQ(ReadFile("none.txt"), "");
  for (int i = 0; i < 3; ++i) {
    t.AppendBlank();
    t.PutText(0, "X");
  }
  t.DeleteAll();
  // Existing contents must go even when no line replaces them.
  WriteFile("all.txt", "old contents");
  ExportDelimited(rt_, "all");
  EXPECT_TRUE(FileExists("all.txt"));
  EXPECT_EQ(ReadFile("all.txt"), "");
}

TEST_F(TransferTest, ExportErrors) {
  // The work area and the field names are checked before the file is created, so neither of the
  // first two failures leaves a file behind.
  EXPECT_EQ(QuitReport([&] { ExportDelimited(rt_, "x"); }).code,
            errc::kWorkareaNotInUse);
  EXPECT_FALSE(FileExists("x.txt"));

  MakeJcr();
  EXPECT_EQ(QuitReport([&] { ExportDelimited(rt_, "y", {"nosuch"}); }).code,
            errc::kArgument);
  EXPECT_FALSE(FileExists("y.txt"));

  ErrorReport r = QuitReport([&] { ExportDelimited(rt_, "no/such/dir/x"); });
  EXPECT_EQ(r.code, errc::kCreateTextFile);
  EXPECT_EQ(r.description, "Create error");
  EXPECT_EQ(r.target, "no/such/dir/x.txt");
  EXPECT_TRUE(r.can_retry);

  // The table needs a record here: without a line to write, the export would never reach the full
  // disk.
  rt_.table().AppendBlank();
  testing::FaultInjectingFileSystem fs;
  // Declared after `fs`, so it is destroyed first and the file system outlives its installation.
  ScopedFileSystem scope(fs);
  testing::Fault full = testing::DiskFull();
  full.path = "full.txt";
  fs.Inject(full);
  r = QuitReport([&] { ExportDelimited(rt_, "full"); });
  EXPECT_EQ(r.code, errc::kWrite);
  EXPECT_EQ(r.description, "Write error");
  EXPECT_EQ(r.target, "full.txt");
  EXPECT_EQ(r.os_error, ENOSPC);
}

// --- delimited import ---

TEST_F(TransferTest, DelimitedLinesFillTheFields) {
  // A field that no item reaches stays blank, while an empty item reaching a number stores zero.
  // In ",,," the third item is empty and gives "    0", but nothing follows the last comma, so the
  // fourth field stays blank.
  struct Case {
    const char* what;
    std::string line;  // without its CR LF
    // Texts are listed without padding and padded in the check; numbers are listed as the full
    // bytes of their field. So 3.456 in a field of width 6 with 2 decimals becomes "  3.46", and
    // 9999.9 would need seven characters as 9999.90 and turns into asterisks.
    std::string journal, nr, freq, amt;
  } cases[] = {
      {"quoted name only", "\"AM J SOCIOL\"", "AM J SOCIOL", "", "     ",
       "      "},
      {"all fields", "\"A\",\"n7\",12,3.456", "A", "n7", "   12", "  3.46"},
      {"extra items ignored", "\"A\",\"B\",1,2,\"more\",9", "A", "B", "    1",
       "  2.00"},
      {"comma inside quotes", "\"A,B\",\"C\"", "A,B", "C", "     ", "      "},
      {"quote ends the item", "\"AB\"CD\",\"E\"", "AB", "E", "     ", "      "},
      {"unquoted keeps trailing blanks", "   A B  ,x", "A B  ", "x", "     ",
       "      "},
      {"empty items", ",,,", "", "", "    0", "      "},
      {"trailing comma reaches no item", "\"A\",", "A", "", "     ", "      "},
      {"long text cut", "\"" + std::string(50, 'x') + "\",\"n12345678\"",
       std::string(40, 'x'), "n1234567", "     ", "      "},
      {"number reads its width", "\"A\",\"\",1234567,-1", "A", "", "12345",
       " -1.00"},
      {"number too wide: asterisks", "\"A\",\"\",1,9999.9", "A", "", "    1",
       "******"},
      {"lone LF and CR are data", "\"a\nb\rc\",x\ny", "a\nb\rc", "x\ny",
       "     ", "      "},
      {"unclosed quote runs to line end", "\"A,B", "A,B", "", "     ",
       "      "},
      {"empty line", "", "", "", "     ", "      "},
  };
  std::string file;
  // All cases share one file, so a line split or joined wrongly would also shift the records after
  // it. Case i must land in record i + 1.
  for (const Case& c : cases) file += c.line + "\r\n";
  WriteFile("in.txt", file);
  Table& t = MakeJcr();
  ImportDelimited(rt_, "in");
  ASSERT_EQ(t.RecCount(), static_cast<int64_t>(std::size(cases)));
  // An import ends on the last record it appended, not past the end.
  EXPECT_EQ(t.RecNo(), t.RecCount());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    t.GoTo(static_cast<int64_t>(i + 1));
    EXPECT_FALSE(t.Deleted());
    EXPECT_EQ(t.Raw(0), Pad(c.journal, 40));
    EXPECT_EQ(t.Raw(1), Pad(c.nr, 8));
    EXPECT_EQ(t.Raw(2), c.freq);
    EXPECT_EQ(t.Raw(3), c.amt);
  }
}

TEST_F(TransferTest, DelimitedFileEnds) {
  // A 0x1A is dropped only as the very last byte of the file; anywhere else it is data. A last
  // line counts without its CR LF, but nothing after the final CR LF makes no record.
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> names;
  } cases[] = {
      {"empty file", "", {}},
      {"only the end byte", "\x1A", {}},
      {"last line without CR LF", "\"A\"\r\n\"B\"", {"A", "B"}},
      {"end byte after the last line", "\"A\"\r\n\x1A", {"A"}},
      {"end byte ends a last line", "\"A\"\r\n\"B\"\x1A", {"A", "B"}},
      {"end byte inside is data", "\"A\x1A\"\r\n\"B\"\r\n", {"A\x1A", "B"}},
      {"blank line at the end", "\"A\"\r\n\r\n", {"A", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("in.txt", c.file);
    Table& t = MakeJcr();
    ImportDelimited(rt_, "in.txt");
    std::vector<std::string> names;
    for (t.GoTo(1); !t.Eof(); t.Skip()) names.push_back(RTrim(t.Raw(0)));
    EXPECT_EQ(names, c.names);
    // Every round creates the same table again, so the area is closed first.
    rt_.CloseArea();
  }
}

TEST_F(TransferTest, DelimitedRoundTrip) {
  // The memo field sits before the last number in both tables. Export and import must both pass
  // over it, or the last number would miss its item.
  Table& src = Make(
      "src", {Field("a", 'C', 12), Field("n", 'N', 7, 2), Field("b", 'C', 3),
              Field("m", 'M', 10), Field("i", 'N', 4)});
  // Covers a leading blank, trailing blanks, empty texts, a text that fills its field, bytes above
  // 0x7F and a comma inside quotes.
  const char* texts[][2] = {
      {"  lead", "x"}, {"tail  ", ""}, {"", "ZZZ"}, {"\xC9t\xE9", "a,b"}};
  for (int k = 0; k < 4; ++k) {
    src.AppendBlank();
    src.PutText(0, texts[k][0]);
    src.PutText(2, texts[k][1]);
    src.PutNumber(1, ReadNumber(k % 2 ? "-12.25" : "0.5"));
    src.PutNumber(4, Number::Integer(k * 100));
    src.PutMemo(3, "memo");
  }
  ExportDelimited(rt_, "rt");
  // A second area keeps the source table open, so both can be compared record by record.
  rt_.Select(2);
  Table& dst = Make(
      "dst", {Field("a", 'C', 12), Field("n", 'N', 7, 2), Field("b", 'C', 3),
              Field("m", 'M', 10), Field("i", 'N', 4)});
  ImportDelimited(rt_, "rt");
  ASSERT_EQ(dst.RecCount(), 4);
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    src.GoTo(k);
    dst.GoTo(k);
    EXPECT_EQ(dst.Raw(0), src.Raw(0));
    EXPECT_EQ(dst.Raw(1), src.Raw(1));
    EXPECT_EQ(dst.Raw(2), src.Raw(2));
    EXPECT_EQ(dst.GetMemo(3), "");
    EXPECT_EQ(dst.Raw(4), src.Raw(4));
  }
}

TEST_F(TransferTest, ImportErrors) {
  EXPECT_EQ(QuitReport([&] { ImportDelimited(rt_, "x"); }).code,
            errc::kWorkareaNotInUse);
  EXPECT_EQ(QuitReport([&] { ImportFixedWidth(rt_, "x"); }).code,
            errc::kWorkareaNotInUse);
  Table& t = MakeJcr();
  // Both imports have the same signature, so one loop can call them through a function pointer and
  // demand equal reports.
  for (auto import : {ImportDelimited, ImportFixedWidth}) {
    ErrorReport r = QuitReport([&] { import(rt_, "missing"); });
    EXPECT_EQ(r.code, errc::kOpenTable);
    EXPECT_EQ(r.description, "Open error");
    EXPECT_EQ(r.target, "missing.txt");
    // 2 is ENOENT, no such file. The target shows the name with .txt added.
    EXPECT_EQ(r.os_error, 2);
    EXPECT_TRUE(r.can_retry);
  }
  // A text whose reads fail loads nothing; the first read is that of the
  // last byte, which tells an end byte from data.
  WriteFile("in.txt", "\"A\"\r\n\x1a");
  for (int nth : {1, 2}) {
    for (auto import : {ImportDelimited, ImportFixedWidth}) {
      testing::FaultInjectingFileSystem fs;
      ScopedFileSystem scope(fs);
      fs.Inject({.call = testing::FsCall::kRead,
                 .nth = nth,
                 .error = EIO,
                 .path = "in.txt"});
      ErrorReport r = QuitReport([&] { import(rt_, "in"); });
      EXPECT_EQ(r.description, "Read error");
      EXPECT_EQ(r.target, "in.txt");
      EXPECT_EQ(r.os_error, EIO);
      EXPECT_FALSE(r.can_retry);
    }
  }
  // Covers every failed import above, the missing files as well as the failed reads: none may
  // leave a record.
  EXPECT_EQ(t.RecCount(), 0);
}

// --- fixed-width import ---

TEST_F(TransferTest, FixedWidthLines) {
  // The fields are 5 and 3 bytes wide, so W is 8. Only the pair CR LF ends a line: in "ab\r\r\n"
  // the first CR is data. Of two end bytes just the last is dropped.
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> records;  // the W = 8 bytes of each
  } cases[] = {
      {"exactly W", "abcdefgh\r\n", {"abcdefgh"}},
      {"W + 1 and W + 2",
       "abcdefghi\r\nabcdefghij\r\n",
       {"abcdefgh", "abcdefgh"}},
      {"short and empty lines", "abc\r\n\r\nx\r\n", {"abc     ", "", "x"}},
      {"lone LF and CR are data", "ab\ncd\re\r\n", {"ab\ncd\re"}},
      {"last line without CR LF", "abc\r\nde", {"abc", "de"}},
      {"CR as the last byte", "abc\r", {"abc\r"}},
      {"CR CR LF", "ab\r\r\n", {"ab\r"}},
      {"end byte is not data", "abc\r\n\x1A", {"abc"}},
      {"end byte after a last line", "abc\x1A", {"abc"}},
      {"end byte inside is data",
       "a\x1A"
       "b\r\nc\r\n",
       {"a\x1A"
        "b",
        "c"}},
      {"only the end byte", "\x1A", {}},
      {"empty file", "", {}},
      {"two end bytes", "\x1A\x1A", {"\x1A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("lines.txt", c.file);
    Table& t = Make("lines", {Field("data", 'C', 5), Field("fieldn", 'C', 3)});
    ImportFixedWidth(rt_, "lines");
    // After a load the last record is current. With no record the table is at its end, which is
    // record number 1.
    EXPECT_EQ(t.RecNo(), t.RecCount() + (t.RecCount() == 0 ? 1 : 0));
    std::vector<std::string> records;
    for (t.GoTo(1); !t.Eof(); t.Skip()) {
      EXPECT_FALSE(t.Deleted());
      // Byte 0 is the delete flag, so the line's data starts at byte 1.
      records.push_back(std::string(t.RecordImage().substr(1)));
    }
    std::vector<std::string> expected;
    for (const std::string& r : c.records) expected.push_back(Pad(r, 8));
    EXPECT_EQ(records, expected);
    rt_.CloseArea();
  }
}

TEST_F(TransferTest, FixedWidthLineTable) {
  // The second line is 300 bytes long: "AU " and 207 letters fill the first field's 210 bytes, "TI
  // " fills the next 3, and the remaining 87 are dropped.
  WriteFile("data2.txt", "PT J\r\n" + std::string("AU ") +
                             std::string(207, 'a') + "TI x" +
                             std::string(86, 'z') + "\r\nER");
  Table& t = Make("data", {Field("data", 'C', 210), Field("fieldn", 'C', 3)});
  ImportFixedWidth(rt_, "data2.txt");
  ASSERT_EQ(t.RecCount(), 3);
  t.GoTo(1);
  EXPECT_EQ(t.Raw(0), Pad("PT J", 210));
  EXPECT_EQ(t.Raw(1), "   ");
  t.GoTo(2);
  EXPECT_EQ(t.Raw(0), "AU " + std::string(207, 'a'));
  EXPECT_EQ(t.Raw(1), "TI ");
  t.GoTo(3);
  EXPECT_EQ(t.Raw(0), Pad("ER", 210));
}

TEST_F(TransferTest, FixedWidthLeavesMemoFieldsEmpty) {
  // W counts 3 + 2 + 2 = 7 and leaves out the memo's 10, so the bytes after "abc" continue behind
  // the memo. They are copied without being read as numbers, which is why "de" can stand in a
  // numeric field.
  WriteFile("m.txt", "abcdefg\r\n");
  Table& t = Make("m", {Field("a", 'C', 3), Field("ab", 'M', 10),
                        Field("n", 'N', 2), Field("b", 'C', 2)});
  ImportFixedWidth(rt_, "m");
  ASSERT_EQ(t.RecCount(), 1);
  t.GoTo(1);
  EXPECT_EQ(t.Raw(0), "abc");
  EXPECT_EQ(t.Raw(1), std::string(10, ' '));
  EXPECT_EQ(t.Raw(2), "de");
  EXPECT_EQ(t.Raw(3), "fg");
}

// The transform sees each record as the plain load would leave it, never
// what it made of the record before.
TEST_F(TransferTest, FixedWidthTransformChangesEachRecordAsLoaded) {
  WriteFile("m.txt", "abcdefg\r\nxy\r\n");
  Table& t = Make("m", {Field("a", 'C', 3), Field("ab", 'M', 10),
                        Field("n", 'N', 2), Field("b", 'C', 2)});
  std::vector<std::string> seen;
  ImportFixedWidthWith(rt_, "m", [&](char* image) {
    // Copied before the changes below, as the image is altered in place. It is 18 bytes long: the
    // flag, then 3, 10, 2 and 2.
    seen.emplace_back(image, static_cast<size_t>(t.record_length()));
    image[0] = '*';                   // the delete flag
    std::memset(image + 4, 'M', 10);  // the memo field's bytes
    std::swap(image[1], image[2]);
  });
  const std::string blank_memo(10, ' ');
  // The second image shows a blank flag and a blank memo although the first was given '*' and M's,
  // so nothing carries over between records.
  EXPECT_EQ(seen, (std::vector<std::string>{" abc" + blank_memo + "defg",
                                            " xy " + blank_memo + "    "}));
  ASSERT_EQ(t.RecCount(), 2);
  t.GoTo(1);
  EXPECT_TRUE(t.Deleted());
  EXPECT_EQ(t.Raw(0), "bac");
  EXPECT_EQ(t.Raw(1), std::string(10, 'M'));
  t.GoTo(2);
  EXPECT_EQ(t.Raw(0), "yx ");
  EXPECT_EQ(t.Raw(2), "  ");

  // Without memo fields the lines fill each record but its delete flag.
  Table& plain = Make("p", {Field("a", 'C', 3), Field("b", 'C', 2)});
  seen.clear();
  WriteFile("p.txt", "abcdefg\r\nxy\r\n");
  ImportFixedWidthWith(rt_, "p", [&](char* image) {
    seen.emplace_back(image, static_cast<size_t>(plain.record_length()));
    image[0] = '*';
    // Swaps the first and last data bytes: " xy   " becomes "* y  x", which reads back as " y "
    // and " x".
    std::swap(image[1], image[5]);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{" abcde", " xy   "}));
  ASSERT_EQ(plain.RecCount(), 2);
  plain.GoTo(2);
  EXPECT_TRUE(plain.Deleted());
  EXPECT_EQ(plain.Raw(0), " y ");
  EXPECT_EQ(plain.Raw(1), " x");
}

// Lines far longer than the reading buffer, with line ends on both sides
// of its boundaries.
TEST_F(TransferTest, FixedWidthLongLines) {
  std::string file;
  std::vector<std::string> expected;
  // The first line is 1048575 bytes long, so its CR is the last byte of the first MiB and its LF
  // the first byte of the next. The other lengths move the line ends around such boundaries.
  for (size_t len :
       {(size_t{1} << 20) - 1, size_t{3} << 20, size_t{1} << 20, size_t{5},
        (size_t{1} << 20) - 2, size_t{0}, (size_t{1} << 20) + 1}) {
    std::string line(len, 'x');
    // Every line starts again at 'a', so a record taken from the middle of a line shows: 1 MiB
    // into a line the letter is 'w'.
    for (size_t i = 0; i < len; ++i) line[i] = static_cast<char>('a' + i % 26);
    // A lone CR near the end of long lines must not end them.
    if (len > 10) line[len - 3] = '\r';
    file += line + "\r\n";
    expected.push_back(Pad(line.substr(0, 8), 8));
  }
  file += "last";
  expected.push_back(Pad("last", 8));
  WriteFile("long.txt", file);
  Table& t = Make("long", {Field("data", 'C', 5), Field("fieldn", 'C', 3)});
  ImportFixedWidth(rt_, "long");
  std::vector<std::string> records;
  for (t.GoTo(1); !t.Eof(); t.Skip())
    records.push_back(std::string(t.RecordImage().substr(1)));
  EXPECT_EQ(records, expected);
}

TEST_F(TransferTest, ImportsAppendAfterExistingRecordsAndKeepTheIndex) {
  // The imported records must enter the open index too. They are stored as M, Z, A but walked as
  // A, M, Z, and the current record after the import is still the last one stored, number 3.
  Table& t = MakeJcr();
  t.AppendBlank();
  t.PutText(0, "M");
  t.CreateIndex("cr2", "journalcr", false);
  WriteFile("j.txt", "\"Z\"\r\n\"A\"\r\n");
  ImportDelimited(rt_, "j");
  EXPECT_EQ(t.RecCount(), 3);
  EXPECT_EQ(t.RecNo(), 3);
  std::vector<std::string> order;
  for (t.GoTop(); !t.Eof(); t.Skip()) order.push_back(RTrim(t.Raw(0)));
  EXPECT_EQ(order, (std::vector<std::string>{"A", "M", "Z"}));
}

}  // namespace
}  // namespace lumbrak
