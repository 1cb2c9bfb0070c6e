/*
 * Runs the import up to the list stage on small made-up exports and compares the tables it leaves
 * with the expected rows. ImportStages takes an export through the stages and then reads tables or
 * raw files back by name. The cases cover splitting at semicolons, cutting to field width, the two
 * ways of walking core, replacing leftover files and the label in core's cr field. Article numbers
 * n1, n2 and so on follow the order of the records, which is how an expected row is traced to its
 * input.
 */
#include "import/keyword_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/import_stages.h"

namespace lumbrak {
namespace {

using testing::DbfFile;
using testing::DescribeEmptyTableBytes;
using testing::ExportOf;
using testing::ImportStages;
using Rows = std::vector<std::vector<std::string>>;

TEST(KeywordLists, ListsAreSplitIntoNumberedRows) {
  // Both values are longer than their fields, 60 for a category and 80 for a keyword, so the rows
  // below must hold cut text.
  const std::string long_category(70, 'X');
  const std::string long_keyword(85, 'k');
  ImportStages run(
      ExportOf({
          {"DE citation analysis; networks; journals", "ID ALPHA; ; BETA;",
           "WC Information Science & Library Science; Computer Science, "
           "Interdisciplinary Applications"},
          {"DE one;two; three", "ID  leading blank",
           "WC " + long_category + "; Short"},
          {"DE " + long_keyword},
          {"TI no lists"},
      }),
      ImportStages::kLists);
  // A separator is the semicolon and the character after it: "one;two; three" gives "one", "wo"
  // and "three", the t being passed over like a blank. The article without a DE line adds no row.
  EXPECT_EQ(run.Values("de", {"nr", "au", "aunr"}),
            (Rows{{"n1", "citation analysis", "1"},
                  {"n1", "networks", "2"},
                  {"n1", "journals", "3"},
                  {"n2", "one", "1"},
                  {"n2", "wo", "2"},
                  {"n2", "three", "3"},
                  {"n3", long_keyword.substr(0, 80), "1"}}));
  // An empty item between two separators keeps its row and number, so BETA is 3, but the closing
  // semicolon adds no fourth row. n2 has no rows because its ID text begins with a blank.
  EXPECT_EQ(run.Values("id", {"nr", "au", "aunr"}),
            (Rows{{"n1", "ALPHA", "1"}, {"n1", "", "2"}, {"n1", "BETA", "3"}}));
  // A comma does not split, so the second category of n1 stays whole.
  EXPECT_EQ(
      run.Values("wc", {"nr", "wc", "wcnr"}),
      (Rows{{"n1", "Information Science & Library Science", "1"},
            {"n1", "Computer Science, Interdisciplinary Applications", "2"},
            {"n2", long_category.substr(0, 60), "1"},
            {"n2", "Short", "2"}}));
  const DbfFile wc = run.Table("wc");
  ASSERT_EQ(wc.fields.size(), 3u);
  EXPECT_EQ(wc.fields[1].name, "WC");
  EXPECT_EQ(wc.fields[1].width, 60);
  EXPECT_EQ(wc.fields[2].name, "WCNR");
  EXPECT_EQ(wc.fields[2].type, 'N');
  EXPECT_EQ(wc.fields[2].width, 4);
  const DbfFile de = run.Table("de");
  ASSERT_EQ(de.fields.size(), 3u);
  EXPECT_EQ(de.fields[1].name, "AU");
  EXPECT_EQ(de.fields[1].width, 80);
}

// The lists and the labels are filled by one walk over core when work
// areas 3 to 5 are free, else by a walk for each: both ways leave the same
// files.
TEST(KeywordLists, OneWalkAndAWalkForEachListLeaveTheSameFiles) {
  const std::vector<std::vector<std::string>> records = {
      {"AU Roe, A", "DE a; b; c", "ID X; Y", "WC Physics; Chemistry",
       "PY 2001", "J9 J PHYS", "VL 3", "BP 7"},
      {"TI nothing"},
      {"AU Doe, B", "ID Z", "WC Optics", "PY 1999"},
      {"DE d"},
  };
  ImportStages together(ExportOf(records));
  together.RunTo(ImportStages::kLists);
  together.rt().CloseAll();
  ImportStages apart(ExportOf(records));
  // Stops short of the list stage, which is then called by hand with area 3 occupied by af,
  // forcing a separate walk for each list.
  apart.RunTo(ImportStages::kReferences);
  apart.rt().Select(3);
  apart.rt().Use("af");
  SplitListsAndLabel(apart.rt());
  apart.rt().CloseAll();
  // Whole files are compared, so headers and row order must agree as well, not just values.
  for (const char* file :
       {"de.dbf", "id.dbf", "wc.dbf", "temp.dbf", "core.dbf", "nr.ntx"}) {
    EXPECT_EQ(together.File(file), apart.File(file)) << file;
  }
  EXPECT_EQ(together.Values("id", {"nr", "au", "aunr"}),
            (Rows{{"n1", "X", "1"}, {"n1", "Y", "2"}, {"n3", "Z", "1"}}));
  // Missing parts leave their separators and the letters V and P in place, so an article with no
  // data still gets a label.
  EXPECT_EQ(together.Values("core", {"cr"}),
            (Rows{{"Roe A, 2001, J PHYS, V3, P7"},
                  {", , , V, P"},
                  {"Doe B, 1999, , V, P"},
                  {", , , V, P"}}));
}

TEST(KeywordLists, OldListFilesAndScTableAreReplaced) {
  ImportStages run(ExportOf({{"DE one", "WC Physics"}}));
  // Neither leftover holds a table, so the stage has to get rid of them without needing their
  // contents.
  run.Put("sc.dbf", "not a table");
  run.Put("de.dbf", "not a table either");
  run.RunTo(ImportStages::kLists);
  EXPECT_FALSE(run.Exists("sc.dbf"));
  const DbfFile de = run.Table("de");
  ASSERT_EQ(de.count(), 1);
  EXPECT_EQ(de.Value(0, "au"), "one");
}

// wc is made from an edited structure-extended copy of au: its name field
// becomes WC of width 60, its position WCNR; temp stays behind.
TEST(KeywordLists, CategoryTableIsAnEditedCopyOfTheNameTable) {
  ImportStages run(ExportOf({{"TI no categories"}}));
  run.Put("sc.dbf", "left over");
  run.RunTo(ImportStages::kLists);
  run.rt().CloseAll();
  // The record length is the delete flag plus the field widths: 1 + 8 + 60 + 4 = 73.
  EXPECT_EQ(DescribeEmptyTableBytes(run.File("wc.dbf")),
            "version 3, count 0, header 130, record 73: NR C 8 0 WC C 60 0 "
            "WCNR N 4 0");
  EXPECT_FALSE(run.Exists("sc.dbf"));
  EXPECT_TRUE(run.Exists("temp.dbf"));
}

TEST(CitationLabels, LabelsFromFirstAuthorYearJournalVolumePage) {
  const std::string long_author(70, 'L');
  ImportStages run(
      ExportOf({
          {"AU Abel, K", "   Berg, T", "J9 J Appl Stud", "PY 1998", "VL 12",
           "BP 101"},
          {"J9 X", "PY 2001", "BP 5"},
          {"AU " + long_author, "J9 JOURNAL OF LONG NAMES", "PY 2020", "VL 1",
           "BP 1"},
          {"AU Abel, K", "J9 J Appl Stud", "PY 1998", "VL 12", "BP 101"},
      }),
      ImportStages::kLists);
  const std::string long_label =
      long_author + ", 2020, JOURNAL OF LONG NAMES, V1, P1";
  // Only the first author counts, without the comma, and the journal is put in upper case. The
  // long label is cut at 80: 70 for the author, 8 for ", 2020, " and the first two letters of the
  // journal. Two articles with equal data get equal labels.
  EXPECT_EQ(run.Values("core", {"cr"}),
            (Rows{{"Abel K, 1998, J APPL STUD, V12, P101"},
                  {", 2001, X, V, P5"},
                  {long_label.substr(0, 80)},
                  {"Abel K, 1998, J APPL STUD, V12, P101"}}));
}

}  // namespace
}  // namespace lumbrak
