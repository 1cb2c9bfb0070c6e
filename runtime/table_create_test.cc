/*
 * Builds tables through a structure-extended table and checks the result mostly at byte level, in
 * the files on disk. A test writes field definitions as rows of "st", turns them into a real table
 * with CreateFrom, then runs one of the copy functions or inspects the table directly. Byte checks
 * come after the current area is closed, so that they see finished files. The helpers share the
 * runtime's current work area, so a call that creates or opens a table there displaces the one
 * before it.
 */
#include "runtime/table_create.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "base/error.h"
#include "runtime/runtime.h"
#include "table/table.h"
#include "base/values.h"
#include "tests/in_process_run.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::FileExists;
using testing::InFolderTest;
using testing::ReadFile;
using testing::WriteFile;

// A runtime in a fresh folder; the error box sees no keys, so every report
// ends in "Quit" (QuitRun).
class CreateTest : public InFolderTest {
 protected:
  // Fills the structure-extended table open in the current area.
  void AddRow(const std::string& name, const std::string& type, int len,
              int dec = 0) {
    Table& t = rt_.table();
    // The new record becomes the current one, so the four writes below land in it, and a test can
    // mark it with Delete() right after AddRow. Values go in as given, with no upper-casing or
    // trimming, which leaves that work to CreateFrom.
    t.AppendBlank();
    t.PutText(t.FieldIndex("field_name"), name);
    t.PutText(t.FieldIndex("field_type"), type);
    t.PutNumber(t.FieldIndex("field_len"), Number::Integer(len));
    t.PutNumber(t.FieldIndex("field_dec"), Number::Integer(dec));
  }

  // Creates `name` from rows given as (name, type, len, dec) and leaves it
  // open in the current area.
  struct Row {
    std::string name;
    std::string type;
    int len;
    // Goes straight into FIELD_DEC, so for a character field it is the high byte of the width and
    // not a number of decimals.
    int dec;
  };
  void MakeTable(const std::string& name, const std::vector<Row>& rows) {
    CreateStructExtended(rt_, "st");
    for (const Row& r : rows) AddRow(r.name, r.type, r.len, r.dec);
    // "st" is still open here with its rows just written. CreateFrom closes the area first, opens
    // "st" again by name as its source, closes it, and then puts the new table into the same area.
    CreateFrom(rt_, name, "st");
  }

  // The error report that ended the run when `f` throws QuitRun.
  template <typename F>
  ErrorReport QuitReport(F f) {
    return testing::QuitReportOf(f);
  }

  Runtime& rt_ = rt();
};

// One field descriptor with its two size bytes left uninterpreted. For a numeric field they are
// width and decimals; a character field of width 300 shows up as 44 and 1, since 44 + 1 * 256 =
// 300.
struct Desc {
  std::string name;
  char type;
  int byte16;
  int byte17;
  bool operator==(const Desc&) const = default;
};

// Lets gtest print readable descriptors when a comparison of two lists fails.
std::ostream& operator<<(std::ostream& os, const Desc& d) {
  return os << d.name << " " << d.type << " " << d.byte16 << " " << d.byte17;
}

unsigned Le16(const std::string& s, size_t at) {
  // The casts matter where char is signed: a byte of 0x80 or more would otherwise turn negative
  // and spoil the sum. Bytes 02 01 give 2 + 256 = 258.
  return static_cast<unsigned char>(s[at]) |
         static_cast<unsigned char>(s[at + 1]) << 8;
}

// The field descriptors of a .dbf file as stored, read byte by byte.
std::vector<Desc> Descriptors(const std::string& file) {
  std::string b = ReadFile(file);
  std::vector<Desc> out;
  // Descriptors start after the 32-byte header and take 32 bytes each; a 0x0D where the next one
  // would begin ends the list. The size check comes first, so a short file ends the loop before
  // b[at] is read.
  for (size_t at = 32; at + 32 <= b.size() && b[at] != 0x0D; at += 32) {
    std::string name = b.substr(at, 11);
    // The name sits in 11 bytes padded with NULs; without the cut the padding would make it differ
    // from the plain names in the tests.
    name = name.substr(0, name.find('\0'));
    out.push_back({name, b[at + 11], static_cast<unsigned char>(b[at + 16]),
                   static_cast<unsigned char>(b[at + 17])});
  }
  return out;
}

// Rows of a structure-extended table as "NAME,T,len,dec".
std::vector<std::string> StructRows(Runtime& rt, const std::string& name) {
  // Opens the table in the current area, closing what was there, and leaves that area empty on
  // return.
  rt.Use(name);
  Table& t = rt.table();
  std::vector<std::string> rows;
  for (t.GoTop(); !t.Eof(); t.Skip()) {
    rows.push_back(RTrim(t.Raw(0)) + "," + std::string(t.Raw(1)) + "," +
                   NumberDigits(t.GetNumber(2)) + "," +
                   NumberDigits(t.GetNumber(3)));
  }
  rt.CloseArea();
  return rows;
}

TEST_F(CreateTest, StructExtendedTableHasItsFourFields) {
  CreateStructExtended(rt_, "st");
  EXPECT_EQ(rt_.table().alias(), "ST");
  EXPECT_TRUE(rt_.table().Eof());
  rt_.CloseArea();
  EXPECT_EQ(Descriptors("st.dbf"),
            (std::vector<Desc>{{"FIELD_NAME", 'C', 10, 0},
                               {"FIELD_TYPE", 'C', 1, 0},
                               {"FIELD_LEN", 'N', 3, 0},
                               {"FIELD_DEC", 'N', 3, 0}}));
}

TEST_F(CreateTest, CreateFromNormalisesEveryKindOfDefinition) {
  MakeTable("t", {
                     {"journalcr", "c", 40, 0},
                     {"  ab  ", "M", 0, 0},  // memo without width
                     {"short", "m", 4, 0},   // a memo width of 4 is kept
                     {"wide", "C", 44, 1},   // 44 + 1 * 256
                     {"amount", "n", 8, 2},
                     {"memo9", "M", 9, 3},  // other widths become 10
                     {"Mixed_Case", "C", 254, 0},
                 });
  Table& t = rt_.table();
  EXPECT_EQ(t.alias(), "T");
  EXPECT_EQ(t.RecCount(), 0);
  EXPECT_TRUE(t.Eof());
  // The leading 1 is the delete flag. The wide field counts with its full 300 bytes, not the 44
  // held in its low byte.
  EXPECT_EQ(t.record_length(), 1 + 40 + 10 + 4 + 300 + 8 + 10 + 254);
  rt_.CloseArea();

  EXPECT_EQ(Descriptors("t.dbf"), (std::vector<Desc>{
                                      {"JOURNALCR", 'C', 40, 0},
                                      {"AB", 'M', 10, 0},
                                      {"SHORT", 'M', 4, 0},
                                      {"WIDE", 'C', 44, 1},
                                      {"AMOUNT", 'N', 8, 2},
                                      {"MEMO9", 'M', 10, 0},
                                      {"MIXED_CASE", 'C', 254, 0},
                                  }));
  std::string dbf = ReadFile("t.dbf");
  // The first byte tells whether the table has a memo file: 0x83 here, 0x03 in the test without
  // memo fields.
  EXPECT_EQ(static_cast<unsigned char>(dbf[0]), 0x83);
  // Header, seven descriptors and two closing bytes: 32 + 224 + 2 = 258, which needs both bytes of
  // the stored value.
  EXPECT_EQ(Le16(dbf, 8), 32u + 7 * 32 + 2);
  EXPECT_EQ(Le16(dbf, 10), 1u + 40 + 10 + 4 + 300 + 8 + 10 + 254);
  // A memo file without texts consists of its 512-byte header block alone.
  EXPECT_EQ(ReadFile("t.dbt").size(), 512u);
}

TEST_F(CreateTest, TableWithoutMemoHasNoMemoFile) {
  MakeTable("plain", {{"nr", "c", 8, 0}, {"aunr", "n", 4, 0}});
  rt_.CloseArea();
  std::string dbf = ReadFile("plain.dbf");
  EXPECT_EQ(static_cast<unsigned char>(dbf[0]), 0x03);
  // The final 1 is the end-of-file byte that follows the header when there are no records: 32 + 64
  // + 2 + 1 = 99.
  EXPECT_EQ(dbf.size(), 32u + 2 * 32 + 2 + 1);
  EXPECT_FALSE(FileExists("plain.dbt"));
}

TEST_F(CreateTest, MarkedDefinitionsCountToo) {
  CreateStructExtended(rt_, "st");
  AddRow("a", "c", 1);
  rt_.table().Delete();
  AddRow("b", "c", 2);
  CreateFrom(rt_, "t", "st");
  rt_.CloseArea();
  EXPECT_EQ(Descriptors("t.dbf"),
            (std::vector<Desc>{{"A", 'C', 1, 0}, {"B", 'C', 2, 0}}));
}

TEST_F(CreateTest, CreateReplacesTableAndMemoFile) {
  // The old files are longer than the new ones, so bytes surviving from them would show in the
  // sizes checked below.
  WriteFile("t.dbf", std::string(5000, 'x'));
  WriteFile("t.dbt", std::string(5000, 'x'));
  MakeTable("t", {{"nr", "c", 8, 0}, {"ab", "m", 0, 0}});
  rt_.CloseArea();
  EXPECT_EQ(ReadFile("t.dbf").size(), 32u + 2 * 32 + 2 + 1);
  EXPECT_EQ(ReadFile("t.dbt").size(), 512u);
}

TEST_F(CreateTest, WrongDefinitionsAreArgumentErrors) {
  struct Case {
    const char* what;
    Row row;
  } cases[] = {
      {"numeric wider than 255", {"n", "n", 256, 0}},
      {"unknown type letter", {"x", "x", 5, 0}},
      {"blank type", {"x", " ", 5, 0}},
      {"blank name", {"   ", "c", 5, 0}},
      {"character of width 0", {"x", "c", 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateStructExtended(rt_, "st");
    AddRow(c.row.name, c.row.type, c.row.len, c.row.dec);
    ErrorReport r = QuitReport([&] { CreateFrom(rt_, "bad", "st"); });
    EXPECT_EQ(r.code, errc::kArgument);
    EXPECT_EQ(r.description, "Argument error");
    // CreateFrom closes the source before it reports, so the area is empty even though the report
    // leaves by an exception. The definitions are checked before anything is created, hence no
    // bad.dbf.
    EXPECT_EQ(rt_.Area(rt_.selected()), nullptr);
    EXPECT_FALSE(FileExists("bad.dbf"));
  }
}

TEST_F(CreateTest, MissingSourceIsAnOpenError) {
  ErrorReport r = QuitReport([&] { CreateFrom(rt_, "t", "nosuch"); });
  EXPECT_EQ(r.code, errc::kOpenTable);
  EXPECT_EQ(r.target, "nosuch.dbf");
}

TEST_F(CreateTest, StructureExtendedCopyDescribesEveryField) {
  MakeTable("au", {{"nr", "c", 8, 0},
                   {"au", "c", 80, 0},
                   {"aunr", "n", 4, 0},
                   {"ab", "m", 0, 0},
                   {"amt", "n", 7, 2},
                   {"wide", "c", 44, 1}});
  Table& au = rt_.table();
  au.AppendBlank();
  au.AppendBlank();
  // With two records, record 1 is neither the last one nor the end position, so a copy that moved
  // the source would be noticed.
  au.GoTo(1);
  CopyStructureExtended(rt_, "st2");
  // The source stays current, on its record.
  ASSERT_EQ(&rt_.table(), &au);
  EXPECT_EQ(au.RecNo(), 1);
  rt_.CloseArea();
  // The memo field was defined with width 0 and is described with the 10 it was given. WIDE, 300
  // bytes, is split again: 300 % 256 = 44 and 300 / 256 = 1.
  EXPECT_EQ(
      StructRows(rt_, "st2"),
      (std::vector<std::string>{"NR,C,8,0", "AU,C,80,0", "AUNR,N,4,0",
                                "AB,M,10,0", "AMT,N,7,2", "WIDE,C,44,1"}));
  // Made back into a table, the description gives the same fields.
  CreateFrom(rt_, "au2", "st2");
  rt_.CloseArea();
  EXPECT_EQ(Descriptors("au2.dbf"), Descriptors("au.dbf"));
}

TEST_F(CreateTest, StructureExtendedCopyOfEmptyAreaDoesNothing) {
  // This copy looks at the area itself and returns when it is empty, whereas CopyTable goes
  // through rt.table(), which reports an error.
  CopyStructureExtended(rt_, "st2");
  EXPECT_FALSE(FileExists("st2.dbf"));
}

TEST_F(CreateTest, CopyStructureMakesAnEmptyTableAndLeavesTheSourceOpen) {
  MakeTable("src", {{"nr", "c", 8, 0}, {"ab", "m", 0, 0}, {"n", "n", 3, 0}});
  Table& src = rt_.table();
  // The record and its memo text give the copy something to leave out: dst must come out with no
  // records and a memo file of just the header block.
  src.AppendBlank();
  src.PutText(0, "n1");
  src.PutMemo(1, "text");
  CopyStructure(rt_, "dst");
  ASSERT_EQ(&rt_.table(), &src);
  rt_.CloseArea();
  EXPECT_EQ(Descriptors("dst.dbf"), Descriptors("src.dbf"));
  std::string dbf = ReadFile("dst.dbf");
  EXPECT_EQ(dbf.size(), 32u + 3 * 32 + 2 + 1);
  EXPECT_EQ(ReadFile("dst.dbt").size(), 512u);
}

TEST_F(CreateTest, CopyTableKeepsMarksAndFollowsTheIndex) {
  MakeTable("cr", {{"journalcr", "c", 10, 0}, {"freq", "n", 5, 0}});
  Table& cr = rt_.table();
  const char* names[] = {"B", "A", "C", "A"};
  for (int i = 0; i < 4; ++i) {
    cr.AppendBlank();
    cr.PutText(0, names[i]);
    // The blank number must stay blank in the copy. Records are copied as images, so it does not
    // become a 0.
    if (i != 2) cr.PutNumber(1, Number::Integer(i + 1));  // C: freq blank
  }
  cr.GoTo(2);
  cr.Delete();
  cr.CreateIndex("jx", "journalcr", false);
  CopyTable(rt_, "cr1");
  EXPECT_TRUE(cr.Eof());
  // The end position is one past the last record: 4 + 1 = 5.
  EXPECT_EQ(cr.RecNo(), 5);
  rt_.CloseArea();

  // Records in index order A(2, marked), A(4), B(1), C(3), byte for byte.
  std::string src = ReadFile("cr.dbf");
  std::string dst = ReadFile("cr1.dbf");
  const size_t header = 32 + 2 * 32 + 2;
  // Delete flag, journalcr and freq: 1 + 10 + 5 = 16.
  const size_t len = 16;
  ASSERT_EQ(dst.size(), header + 4 * len + 1);
  EXPECT_EQ(dst.substr(0, 4), src.substr(0, 4));
  // The record count, low byte first. The explicit length is needed because a string built from
  // the literal alone would stop at the first NUL.
  EXPECT_EQ(dst.substr(4, 4), std::string("\x04\0\0\0", 4));
  // Source record numbers in key order; the two equal keys "A" follow in record order. Record 2
  // starts at header + 1 * 16 in the source and comes first in the copy.
  const int order[] = {2, 4, 1, 3};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(dst.substr(header + k * len, len),
              src.substr(header + (order[k] - 1) * len, len))
        << "record " << k + 1;
  }
  EXPECT_EQ(dst[header], '*');
  EXPECT_EQ(dst.back(), '\x1A');
}

TEST_F(CreateTest, CopyTableStoresMemoTextsAgain) {
  MakeTable("core", {{"nr", "c", 4, 0}, {"ab", "m", 0, 0}, {"tc", "n", 3, 0}});
  Table& core = rt_.table();
  // Texts stored out of order and over again leave gaps in the source file.
  core.AppendBlank();
  core.PutText(0, "n1");
  core.PutMemo(1, "old");
  core.AppendBlank();
  core.PutText(0, "n2");
  core.AppendBlank();
  core.PutText(0, "n3");
  core.PutMemo(1, std::string(600, 'z'));
  core.Delete();
  core.GoTo(1);
  core.PutMemo(1, "first");
  CopyTable(rt_, "core2");
  EXPECT_TRUE(core.Eof());
  rt_.CloseArea();

  rt_.Use("core2");
  Table& copy = rt_.table();
  ASSERT_EQ(copy.RecCount(), 3);
  copy.GoTo(1);
  EXPECT_EQ(copy.GetMemo(1), "first");
  // A memo reference is the block number, right-aligned in the field's 10 bytes. The copy numbers
  // its blocks afresh, so the first text it stores gets block 1.
  EXPECT_EQ(copy.Raw(1), "         1");
  EXPECT_FALSE(copy.Deleted());
  copy.GoTo(2);
  // A record without a text gets no memo write, so the reference that was blanked in its image
  // stays blank.
  EXPECT_EQ(copy.Raw(1), std::string(10, ' '));
  EXPECT_EQ(copy.Raw(2), "   ");
  copy.GoTo(3);
  EXPECT_EQ(copy.GetMemo(1), std::string(600, 'z'));
  EXPECT_EQ(copy.Raw(1), "         2");
  EXPECT_TRUE(copy.Deleted());
  rt_.CloseArea();
  // Blocks 1 and 2-3 are used; the next free block is 4.
  std::string dbt = ReadFile("core2.dbt");
  EXPECT_EQ(dbt[0], 4);
  // The long text starts at block 2, byte 1024, and is followed by two end bytes. 602 bytes spill
  // into block 3, and the file ends there without being filled up to a full block.
  EXPECT_EQ(dbt.size(), 2 * 512u + 600 + 2);
}

TEST_F(CreateTest, CopyOfEmptyTableIsEmpty) {
  MakeTable("e", {{"nr", "c", 8, 0}});
  CopyTable(rt_, "e2");
  rt_.CloseArea();
  // No record is walked, so the whole file, header and end byte included, must match the source.
  EXPECT_EQ(ReadFile("e2.dbf"), ReadFile("e.dbf"));
}

TEST_F(CreateTest, CopyWithoutTableIsWorkareaNotInUse) {
  ErrorReport r = QuitReport([&] { CopyTable(rt_, "x"); });
  EXPECT_EQ(r.code, errc::kWorkareaNotInUse);
  // The empty area is reported before the target is created, so no file is left behind.
  EXPECT_FALSE(FileExists("x.dbf"));
}

}  // namespace
}  // namespace lumbrak
