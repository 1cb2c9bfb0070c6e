/*
 * Builds small core and cr tables in a test folder, runs the removal on them and reads the files
 * back to see which rows are left. The fixture's Remove passes on what OpenCoreAndReferences
 * returns, so the removal starts from the areas and the reference index that the opening step sets
 * up. CloseAll follows before rows or files are read again. The parameterised suite settles which
 * accession numbers count as equal; the other tests follow the references, earlier deletion marks
 * and the memo texts.
 */
#include "driver/duplicate_removal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/journal_matrix.h"
#include "tests/table_fixture.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::CoreRow;
using testing::CrRow;
using testing::InFolderTest;
using testing::MakeTable;
using testing::ReadFile;
using testing::ReadRows;
using testing::Row;
using Rows = std::vector<std::vector<std::string>>;

class DuplicateRemovalTest : public InFolderTest {
 protected:
  void Remove() { RemoveDuplicates(rt(), OpenCoreAndReferences(rt())); }
};

TEST_F(DuplicateRemovalTest, KeepsTheFirstOfThreeAndDropsTheOthersReferences) {
  std::vector<Row> core;
  std::vector<Row> cr;
  for (int i = 1; i <= 10; ++i) {
    const std::string nr = "n" + std::to_string(i);
    // Articles 2, 5 and 9 share one accession number, so 2 stays while 5 and 9 go. The others get
    // a number of their own, such as "WOS:n3".
    const bool repeated = i == 2 || i == 5 || i == 9;
    core.push_back(CoreRow(nr, repeated ? "WOS:000000000000002" : "WOS:" + nr));
    // Article 9 has no references at all.
    if (i != 9) {
      cr.push_back(CrRow(nr, "J" + std::to_string(i)));
      cr.push_back(CrRow(nr, "K" + std::to_string(i)));
    }
  }
  MakeTable(rt(), "core", catalogue::kCore, core);
  MakeTable(rt(), "cr", catalogue::kCr, cr);

  Remove();
  EXPECT_EQ(rt().selected(), 2);
  // Both stand on their first record in index order: the repeated
  // accession number sorts first in "uti", article n1 first in "nr2".
  EXPECT_EQ(rt().Area(1)->RecNo(), 2);
  EXPECT_EQ(rt().Area(2)->RecNo(), 1);
  rt().CloseAll();

  EXPECT_EQ(
      ReadRows(rt(), "core", {"nr"}),
      (Rows{{"n1"}, {"n2"}, {"n3"}, {"n4"}, {"n6"}, {"n7"}, {"n8"}, {"n10"}}));
  Rows refs;
  // Articles 5 and 9 are left out. Since 9 had no references, the removal must also get past a
  // dropped article for which cr holds nothing.
  for (int i : {1, 2, 3, 4, 6, 7, 8, 10}) {
    refs.push_back({"n" + std::to_string(i), "J" + std::to_string(i)});
    refs.push_back({"n" + std::to_string(i), "K" + std::to_string(i)});
  }
  EXPECT_EQ(ReadRows(rt(), "cr", {"nr", "journalcr"}), refs);
}

TEST_F(DuplicateRemovalTest, RemovingAnArticleLeavesLongerNumbersAlone) {
  // n12 repeats the accession number of n1 and is dropped. Its article number is also the
  // beginning of n120, n121 and n1200, so a comparison of leading characters alone would take
  // their references as well.
  MakeTable(rt(), "core", catalogue::kCore,
            {CoreRow("n1", "A"), CoreRow("n12", "A"), CoreRow("n120", "B"),
             CoreRow("n121", "C"), CoreRow("n1200", "D")});
  MakeTable(rt(), "cr", catalogue::kCr,
            {CrRow("n120", "X"), CrRow("n12", "X"), CrRow("n1", "X"),
             CrRow("n12", "Y"), CrRow("n121", "X"), CrRow("n1200", "X")});
  Remove();
  rt().CloseAll();
  EXPECT_EQ(ReadRows(rt(), "core", {"nr"}),
            (Rows{{"n1"}, {"n120"}, {"n121"}, {"n1200"}}));
  // The references were stored out of article order; the rows left must keep that record order
  // although cr is worked on through an index.
  EXPECT_EQ(ReadRows(rt(), "cr", {"nr", "journalcr"}),
            (Rows{{"n120", "X"}, {"n1", "X"}, {"n121", "X"}, {"n1200", "X"}}));
}

// An article marked before the removal (by another tool, say) goes with
// its references like a repeated one.
TEST_F(DuplicateRemovalTest, ArticlesMarkedBeforeLoseTheirReferencesToo) {
  MakeTable(rt(), "core", catalogue::kCore,
            {CoreRow("n1", "A"), CoreRow("n2", "A"), CoreRow("n3", "B"),
             CoreRow("n4", "C")});
  MakeTable(rt(), "cr", catalogue::kCr,
            {CrRow("n1", "X"), CrRow("n2", "X"), CrRow("n3", "X"),
             CrRow("n4", "X"), CrRow("n3", "Y")});
  {
    std::unique_ptr<Table> t = Table::Open("core", rt());
    ASSERT_TRUE(t);
    // Record 3 is n3, whose accession number "B" occurs once, so only this mark can account for
    // its loss. n2 goes as the repeat of n1. The table is closed again before Remove opens it.
    t->GoTo(3);
    t->Delete();
    t->Close();
  }
  Remove();
  rt().CloseAll();
  EXPECT_EQ(ReadRows(rt(), "core", {"nr"}), (Rows{{"n1"}, {"n4"}}));
  EXPECT_EQ(ReadRows(rt(), "cr", {"nr", "journalcr"}),
            (Rows{{"n1", "X"}, {"n4", "X"}}));
}

struct AccessionCase {
  const char* name;
  std::vector<std::string> uts;        // of n1, n2, ... in record order
  std::vector<std::string> survivors;  // article numbers left
};

class AccessionTest : public DuplicateRemovalTest,
                      public ::testing::WithParamInterface<AccessionCase> {};

TEST_P(AccessionTest, OnlyEqualTrimmedNumbersAreRepeats) {
  std::vector<Row> core;
  for (size_t i = 0; i < GetParam().uts.size(); ++i) {
    core.push_back(CoreRow("n" + std::to_string(i + 1), GetParam().uts[i]));
  }
  MakeTable(rt(), "core", catalogue::kCore, core);
  // With cr empty, each case also runs the removal against a reference table without records.
  MakeTable(rt(), "cr", catalogue::kCr, {});
  Remove();
  rt().CloseAll();
  Rows expected;
  for (const std::string& nr : GetParam().survivors) expected.push_back({nr});
  EXPECT_EQ(ReadRows(rt(), "core", {"nr"}), expected);
}

// Letter case and a leading blank keep two numbers apart. Blank numbers equal each other, so in
// "blank" n1 stays and n3 and n4 go. In "later_first" the value "A" sorts before "B", yet the
// survivor is the earliest record of each value: n1 for "B" and n2 for "A".
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessionTest,
    ::testing::Values(
        AccessionCase{"case", {"WOS:ABC", "WOS:abc"}, {"n1", "n2"}},
        AccessionCase{"leading_blank", {"WOS:1", " WOS:1"}, {"n1", "n2"}},
        AccessionCase{"blank", {"", "X", "", ""}, {"n1", "n2"}},
        AccessionCase{"later_first", {"B", "A", "B", "A"}, {"n1", "n2"}},
        AccessionCase{"none", {"A", "B", "C"}, {"n1", "n2", "n3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DuplicateRemovalTest, WithoutRepeatsBothTablesStayAsTheyWere) {
  // Longer than one 512-byte memo block, so the text has to survive across a block boundary.
  const std::string abstract(700, 'a');
  std::vector<Row> core = {CoreRow("n1", "A"), CoreRow("n2", "B"),
                           CoreRow("n3", "C")};
  core[0].push_back({"ab", abstract});
  core[2].push_back({"ab", "short"});
  MakeTable(rt(), "core", catalogue::kCore, core);
  MakeTable(rt(), "cr", catalogue::kCr,
            {CrRow("n2", "X"), CrRow("n1", "Y"), CrRow("n3", "Z")});
  // The tables are compared as whole files, so a change in the header or in the record order would
  // show as well as a changed row.
  const std::string core_before = ReadFile("core.dbf");
  const std::string cr_before = ReadFile("cr.dbf");

  Remove();
  rt().CloseAll();
  EXPECT_EQ(ReadFile("core.dbf"), core_before);
  EXPECT_EQ(ReadFile("cr.dbf"), cr_before);
  // The long texts are not in core.dbf but in its memo file, so the comparison above says little
  // about them; they are read through the table instead.
  std::unique_ptr<Table> t = Table::Open("core", rt());
  ASSERT_TRUE(t);
  const int ab = t->FieldIndex("ab");
  EXPECT_EQ(t->GetMemo(ab), abstract);
  t->Skip();
  EXPECT_EQ(t->GetMemo(ab), "");
  t->Skip();
  EXPECT_EQ(t->GetMemo(ab), "short");
  t->Close();
}

TEST_F(DuplicateRemovalTest, PackRebuildsTheMemoFileOfTheKeptRecords) {
  std::vector<Row> core = {CoreRow("n1", "A"), CoreRow("n2", "A"),
                           CoreRow("n3", "B")};
  core[0].push_back({"ab", "first"});
  // The dropped text lies between the two kept ones, so "third" has to move forward when the memo
  // file is rebuilt.
  core[1].push_back({"ab", std::string(600, 'x')});
  core[2].push_back({"ab", "third"});
  MakeTable(rt(), "core", catalogue::kCore, core);
  MakeTable(rt(), "cr", catalogue::kCr, {});
  Remove();
  rt().CloseAll();
  std::unique_ptr<Table> t = Table::Open("core", rt());
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RecCount(), 2);
  const int ab = t->FieldIndex("ab");
  EXPECT_EQ(t->GetMemo(ab), "first");
  t->Skip();
  EXPECT_EQ(t->GetMemo(ab), "third");
  t->Close();
  // Header block, then one block per kept text: the 600 bytes are gone.
  EXPECT_EQ(ReadFile("core.dbt").size(), 512u + 512u + 6u);
}

}  // namespace
}  // namespace lumbrak
