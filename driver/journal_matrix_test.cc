/*
 * Runs the opening and matrix stages on made-up core and cr tables, then checks the work areas,
 * the rows and the file bytes they leave. The fixture writes the input tables to disk, Build
 * chains the two stages, and the results are read back from the files once CloseAll has closed the
 * tables. Wrong input is covered too: marked records, blank names, a count too wide for its field,
 * keys that collide and a missing table. One test works outside the fixture, because it compares
 * the whole folders of two separate runs.
 */
#include "driver/journal_matrix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "table/dbf_layout.h"
#include "table/header_clock.h"
#include "base/error.h"
#include "tests/dbf_reader.h"
#include "tests/table_fixture.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::CoreRow;
using testing::CrRow;
using testing::DbfFile;
using testing::FileExists;
using testing::FolderFiles;
using testing::InFolderRun;
using testing::InFolderTest;
using testing::MakeTable;
using testing::ReadDbf;
using testing::ReadFile;
using testing::ReadRows;
using testing::Row;
using testing::TempDir;
using testing::WriteFile;
using Rows = std::vector<std::vector<std::string>>;

// MakeCore and MakeCr have to come before Build, since the opening step ends the run with an error
// when either file is missing. A test for an empty table therefore still creates it, with no rows.
class JournalMatrixTest : public InFolderTest {
 protected:
  void MakeCore(const std::vector<std::string>& numbers) {
    std::vector<Row> rows;
    for (const std::string& nr : numbers) rows.push_back(CoreRow(nr));
    MakeTable(rt(), "core", catalogue::kCore, rows);
  }
  void MakeCr(const std::vector<Row>& rows) {
    MakeTable(rt(), "cr", catalogue::kCr, rows);
  }
  // Only the counts are returned. The tables stay open in their work areas, so a test calls
  // CloseAll before it reads the files.
  MatrixCounts Build() {
    return BuildJournalMatrix(rt(), OpenCoreAndReferences(rt())).counts;
  }
};

TEST_F(JournalMatrixTest, CleansNamesAndCountsEachArticleJournalPair) {
  MakeCore({"n1", "n2", "n3"});
  // Nine references, two of them without a journal. The three spellings of n1 fold to J APPL STUD,
  // while the four names of n2 stay distinct after cleaning: a quote becomes an underscore, and a
  // leading blank or a comma is kept. That makes 1 + 4 = 5 journals.
  MakeCr({CrRow("n1", "J Appl Stud"), CrRow("n2", "REV \"NETW\""),
          CrRow("n1", "J APPL STUD"), CrRow("n1", ""), CrRow("n2", " REV NETW"),
          CrRow("n1", "j appl stud"), CrRow("n2", "REV NETW"), CrRow("n3", ""),
          CrRow("n2", "REV, NETW")});

  MatrixCounts counts = Build();
  // Articles are the records of core, so n3 counts although its only reference has no journal and
  // it gets no matrix row.
  EXPECT_EQ(counts.articles, 3);
  EXPECT_EQ(counts.journals, 5);

  // The state the network writer starts from.
  EXPECT_EQ(rt().selected(), 3);
  // The areas are checked while the tables are still open. Area 2 held cr during the opening step
  // and must now show JCR.
  EXPECT_EQ(rt().Area(1)->alias(), "CORE");
  EXPECT_EQ(rt().Area(2)->alias(), "JCR");
  EXPECT_EQ(rt().Area(3)->alias(), "CR1");
  EXPECT_TRUE(rt().Area(3)->Eof());
  EXPECT_EQ(rt().Area(4)->alias(), "MATRIX");
  rt().CloseAll();

  // Byte order of the cleaned names: the blank, then letters; "," after " ".
  const Rows journals = {{" REV NETW"},
                         {"J APPL STUD"},
                         {"REV NETW"},
                         {"REV _NETW_"},
                         {"REV, NETW"}};
  EXPECT_EQ(ReadRows(rt(), "jcr", {"journalcr"}), journals);
  // Each name stands in quotes without the trailing blanks of its 40-character field and ends with
  // CR LF; one 0x1A byte closes the file.
  EXPECT_EQ(ReadFile("jcr.txt"),
            "\" REV NETW\"\r\n\"J APPL STUD\"\r\n\"REV NETW\"\r\n"
            "\"REV _NETW_\"\r\n\"REV, NETW\"\r\n\x1a");
  // Rows are ordered by article, then by journal name. The frequencies add up to 3 + 1 + 1 + 1 + 1
  // = 7, the number of references that name a journal.
  EXPECT_EQ(ReadRows(rt(), "matrix", {"nr", "journalcr", "freq"}),
            (Rows{{"n1", "J APPL STUD", "3"},
                  {"n2", " REV NETW", "1"},
                  {"n2", "REV NETW", "1"},
                  {"n2", "REV _NETW_", "1"},
                  {"n2", "REV, NETW", "1"}}));

  // jcr's nr and freq stay blank.
  std::unique_ptr<Table> jcr = Table::Open("jcr", rt());
  ASSERT_TRUE(jcr);
  // Raw gives the field at its full width, which tells a blank number from a stored zero.
  EXPECT_EQ(jcr->Raw(jcr->FieldIndex("nr")), std::string(8, ' '));
  EXPECT_EQ(jcr->Raw(jcr->FieldIndex("freq")), std::string(5, ' '));
  jcr->Close();

  // cr keeps the names as the import wrote them; cr1 lost the blank ones.
  EXPECT_EQ(ReadRows(rt(), "cr", {"journalcr"}), (Rows{{"J Appl Stud"},
                                                       {"REV \"NETW\""},
                                                       {"J APPL STUD"},
                                                       {""},
                                                       {" REV NETW"},
                                                       {"j appl stud"},
                                                       {"REV NETW"},
                                                       {""},
                                                       {"REV, NETW"}}));
  // The working copy keeps the record order of cr, not the order of the names; only records 4 and
  // 8, the blank ones, are gone.
  EXPECT_EQ(ReadRows(rt(), "cr1", {"nr", "journalcr"}),
            (Rows{{"n1", "J APPL STUD"},
                  {"n2", "REV _NETW_"},
                  {"n1", "J APPL STUD"},
                  {"n2", " REV NETW"},
                  {"n1", "J APPL STUD"},
                  {"n2", "REV NETW"},
                  {"n2", "REV, NETW"}}));

  // temp describes jcr (in the lower case the rows were given in); every
  // index file of the stage is on disk.
  EXPECT_EQ(
      ReadRows(rt(), "temp", {"field_name", "field_type", "field_len"}),
      (Rows{{"journalcr", "c", "40"}, {"nr", "c", "8"}, {"freq", "n", "5"}}));
  for (const char* index :
       {"nr2.ntx", "nr.ntx", "cr.ntx", "cr2.ntx", "index3.ntx"}) {
    EXPECT_TRUE(FileExists(index)) << index;
  }
}

// Numbers compare as text: n10 precedes n2 because "1" is below "2", and n1 precedes n10 because
// the blank that fills the field is below "0".
TEST_F(JournalMatrixTest, ArticlesComeInByteOrderOfTheBlankFilledNumber) {
  std::vector<std::string> numbers;
  std::vector<Row> refs;
  for (int i = 1; i <= 12; ++i) {
    numbers.push_back("n" + std::to_string(i));
    refs.push_back(CrRow(numbers.back(), "J"));
  }
  MakeCore(numbers);
  MakeCr(refs);
  Build();
  rt().CloseAll();
  EXPECT_EQ(ReadRows(rt(), "matrix", {"nr"}), (Rows{{"n1"},
                                                    {"n10"},
                                                    {"n11"},
                                                    {"n12"},
                                                    {"n2"},
                                                    {"n3"},
                                                    {"n4"},
                                                    {"n5"},
                                                    {"n6"},
                                                    {"n7"},
                                                    {"n8"},
                                                    {"n9"}}));
}

TEST_F(JournalMatrixTest, EmptyReferenceTableGivesEmptyJournalsAndMatrix) {
  MakeCore({"n1", "n2"});
  MakeCr({});
  MatrixCounts counts = Build();
  EXPECT_EQ(counts.articles, 2);
  EXPECT_EQ(counts.journals, 0);
  rt().CloseAll();
  EXPECT_TRUE(ReadRows(rt(), "jcr", {"journalcr"}).empty());
  EXPECT_TRUE(ReadRows(rt(), "matrix", {"nr"}).empty());
  // With no journal to write, the text file lacks even the 0x1A byte that ends a filled one.
  EXPECT_EQ(ReadFile("jcr.txt"), "");
}

TEST_F(JournalMatrixTest, ReferencesWithoutJournalCountNowhere) {
  MakeCore({"n1", "n2"});
  // A name that starts with a tab counts as no journal. It is neither a journal of its own nor
  // trimmed to "J", or the frequency below would be 2.
  MakeCr({CrRow("n1", ""), CrRow("n1", "   "), CrRow("n2", "\tJ"),
          CrRow("n2", "J")});
  MatrixCounts counts = Build();
  EXPECT_EQ(counts.journals, 1);
  rt().CloseAll();
  EXPECT_EQ(ReadRows(rt(), "matrix", {"nr", "journalcr", "freq"}),
            (Rows{{"n2", "J", "1"}}));
}

// Without the duplicate removal, cr may still hold marked references: the
// working copy leaves them out like every reference without a journal, and
// its file ends right after the records it holds.
TEST_F(JournalMatrixTest, MarkedReferencesStayOutOfTheWorkingCopy) {
  MakeCore({"n1", "n2"});
  MakeCr({CrRow("n1", "J A"), CrRow("n1", "j b"), CrRow("n2", ""),
          CrRow("n2", "J \"C\""), CrRow("n2", "J D")});
  {
    std::unique_ptr<Table> cr = Table::Open("cr", rt());
    ASSERT_TRUE(cr);
    // Records 2 and 5 are marked, and record 3 has a blank name, so only records 1 and 4 reach
    // cr1.
    for (int64_t recno : {2, 5}) {
      cr->GoTo(recno);
      cr->Delete();
    }
    // The marks have to be in the file before Build opens cr again.
    cr->Close();
  }
  MatrixCounts counts = Build();
  EXPECT_EQ(counts.journals, 2);
  rt().CloseAll();
  EXPECT_EQ(ReadRows(rt(), "cr1", {"nr", "journalcr"}),
            (Rows{{"n1", "J A"}, {"n2", "J _C_"}}));
  EXPECT_EQ(ReadRows(rt(), "matrix", {"nr", "journalcr", "freq"}),
            (Rows{{"n1", "J A", "1"}, {"n2", "J _C_", "1"}}));
  // The raw bytes are read as well, because rows read through the table would not show leftover
  // bytes behind the last record.
  const std::string cr1 = ReadFile("cr1.dbf");
  std::unique_ptr<Table> t = Table::Open("cr1", rt());
  ASSERT_TRUE(t);
  const auto* bytes = reinterpret_cast<const uint8_t*>(cr1.data());
  EXPECT_EQ(dbf::GetLe32(bytes + dbf::kHdrRecordCount), 2u);
  // Header, two records and the one end byte must make up the whole file, so nothing of the three
  // dropped references remains.
  EXPECT_EQ(
      dbf::GetLe16(bytes + dbf::kHdrHeaderLength) + 2u * t->record_length() + 1,
      cr1.size());
  EXPECT_EQ(static_cast<uint8_t>(cr1.back()), dbf::kEndOfFile);
  t->Close();
}

TEST_F(JournalMatrixTest, CountAboveTheWidthOfFreqEndsTheRun) {
  MakeCore({"n1"});
  // freq is five digits wide, so 99999 is the largest count it holds; this one pair reaches
  // 100000.
  MakeCr(std::vector<Row>(100000, CrRow("n1", "J")));
  // Opening stays outside the try block, so that an error from it fails the test instead of
  // passing for the expected one.
  const ArticleTables tables = OpenCoreAndReferences(rt());
  try {
    BuildJournalMatrix(rt(), tables);
    FAIL() << "a count of 100000 was stored into freq";
  } catch (const QuitRun& quit) {
    EXPECT_EQ(quit.report().code, errc::kDataWidth);
    EXPECT_EQ(quit.report().description, "Data width error");
  }
}

// Tables brought in from elsewhere may have a journal field so wide that
// "nr + journalcr" is cut to the key length, so that different pairs share
// a key. The count still ends, and every reference is counted once.
TEST_F(JournalMatrixTest, PairsBeyondTheKeyLengthAreCountedWithoutLooping) {
  MakeCore({"n1"});
  const std::vector<FieldRow> wide_cr = {
      {"nr", "c", 8},  {"cr", "c", 254},        {"rau", "c", 254},
      {"rpy", "n", 5}, {"journalcr", "c", 250}, {"doi", "c", 90}};
  // With X or Y added, a name fills all 250 characters. Behind the eight of nr, the only differing
  // character is the 258th of the pair.
  const std::string stem(249, 'A');
  MakeTable(rt(), "cr", wide_cr,
            {CrRow("n1", stem + "X"), CrRow("n1", stem + "Y"),
             CrRow("n1", stem + "X")});
  Build();
  rt().CloseAll();
  const Rows matrix = ReadRows(rt(), "matrix", {"nr", "freq"});
  // Only the sum is checked, since how pairs with a shared key are split into rows is left open.
  int64_t total = 0;
  for (const auto& row : matrix) total += ReadNumber(row[1]).i;
  EXPECT_EQ(total, 3);
}

// Every file a journal count leaves in its folder, by name.
std::map<std::string, std::string> CountedFiles(
    const std::vector<FieldRow>& cr_fields, const std::vector<Row>& refs) {
  InFolderRun run;
  MakeTable(run.rt(), "core", catalogue::kCore, {CoreRow("n1"), CoreRow("n2")});
  MakeTable(run.rt(), "cr", cr_fields, refs);
  {
    std::unique_ptr<Table> cr = Table::Open("cr", run.rt());
    // Marks the second reference, so refs needs at least two rows.
    cr->GoTo(2);
    cr->Delete();
    cr->Close();
  }
  BuildJournalMatrix(run.rt(), OpenCoreAndReferences(run.rt()));
  // Closing comes before the folder is read, so that the comparison sees finished files.
  run.rt().CloseAll();
  return FolderFiles(".");
}

// A reference table with a memo field is copied, cleaned and packed in
// separate steps; the usual one is copied cleaned in one pass. Both leave
// the same bytes: the working copy differs only by the memo column.
TEST(JournalMatrixCopyTest, TableWithMemoGivesTheSameFilesAsTheOnePassCopy) {
  const HeaderDate date{2024, 3, 9};
  // Table headers carry a date; fixing it keeps the two runs comparable even across midnight.
  FixHeaderDate(&date);
  const std::vector<Row> refs = {CrRow("n1", "J Appl Stud"),
                                 CrRow("n1", "marked"),
                                 CrRow("n2", ""),
                                 CrRow("n2", "REV \"NETW\""),
                                 CrRow("n1", "j appl stud"),
                                 CrRow("n2", " REV NETW")};
  std::vector<FieldRow> with_memo = catalogue::kCr;
  // The memo field goes last, so its ten bytes end each record and can be cut off in the
  // comparison below.
  with_memo.push_back({"note", "m", 10});
  std::map<std::string, std::string> one_pass =
      CountedFiles(catalogue::kCr, refs);
  std::map<std::string, std::string> steps = CountedFiles(with_memo, refs);
  FixHeaderDate(nullptr);

  // The working copies: the same records, but for the blank memo column.
  TempDir dir;
  WriteFile(dir.File("fast.dbf"), one_pass["cr1.dbf"]);
  WriteFile(dir.File("steps.dbf"), steps["cr1.dbf"]);
  const DbfFile fast = ReadDbf(dir.File("fast.dbf"));
  const DbfFile general = ReadDbf(dir.File("steps.dbf"));
  ASSERT_EQ(general.fields.size(), fast.fields.size() + 1);
  // Of six references, the marked one and the blank one drop out, which leaves four.
  ASSERT_EQ(general.count(), 4);
  ASSERT_EQ(general.count(), fast.count());
  EXPECT_EQ(general.header_count, fast.header_count);
  EXPECT_TRUE(general.ends_with_eof_byte);
  EXPECT_TRUE(fast.ends_with_eof_byte);
  for (int64_t r = 0; r < fast.count(); ++r) {
    const std::string& image = general.records[static_cast<size_t>(r)];
    EXPECT_EQ(image.substr(0, image.size() - 10),
              fast.records[static_cast<size_t>(r)]);
    EXPECT_EQ(image.substr(image.size() - 10), std::string(10, ' '));
  }

  // Everything made from the working copy is byte for byte the same.
  for (const char* name : {"cr.dbf", "cr.dbt", "cr1.dbf", "cr1.dbt"}) {
    one_pass.erase(name);
    steps.erase(name);
  }
  // Comparing the maps also compares the file names, so a file left by only one of the runs fails
  // here.
  EXPECT_EQ(steps, one_pass);
  // Two folders that both lacked the results would compare equal, so the last products are asked
  // for by name.
  EXPECT_TRUE(one_pass.count("matrix.dbf") && one_pass.count("index3.ntx"));
}

// core and cr say which tables are created; message is the whole expected report for the one left
// out.
struct MissingTableCase {
  bool core;
  bool cr;
  const char* message;
};

// The fixture already derives from the test base, so only the parameter interface is added;
// TestWithParam would bring in a second base.
class MissingTableTest
    : public JournalMatrixTest,
      public ::testing::WithParamInterface<MissingTableCase> {};

TEST_P(MissingTableTest, OpeningReportsTheMissingFile) {
  if (GetParam().core) MakeCore({"n1"});
  if (GetParam().cr) MakeCr({CrRow("n1", "J")});
  try {
    OpenCoreAndReferences(rt());
    FAIL() << "opened without " << GetParam().message;
  } catch (const QuitRun& quit) {
    EXPECT_EQ(quit.report().Message(), GetParam().message);
    // The system's own code for a file that does not exist has to survive into the report.
    EXPECT_EQ(quit.report().os_error, 2);
  }
}

// Each case leaves out exactly one table, so the result does not depend on which of the two is
// opened first.
INSTANTIATE_TEST_SUITE_P(
    Tables, MissingTableTest,
    ::testing::Values(
        MissingTableCase{false, true,
                         "Error DBFNTX/1001  Open error: core.dbf"},
        MissingTableCase{true, false,
                         "Error DBFNTX/1001  Open error: cr.dbf"}));

}  // namespace
}  // namespace lumbrak
