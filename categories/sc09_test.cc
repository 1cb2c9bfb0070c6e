/*
 * Fills small wc, core and au tables, runs both parts of SC09 over them and compares wc10.vec and
 * batch.txt byte for byte. MakeInputs has to come before WriteCategoryFiles, which opens all three
 * tables even when a test looks at one of the two files only. Both files are console output: a
 * line break goes out before each line and a 0x1a byte ends the file, hence the leading CR LF in
 * the expected text.
 */
#include "categories/sc09.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "categories/category_names.h"
#include "tests/table_fixture.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::FileExists;
using testing::InFolderTest;
using testing::MakeTable;
using testing::ReadFile;
using testing::ReadRows;
using testing::Row;
using Rows = std::vector<std::vector<std::string>>;

// The category table as the keyword stage makes it.
const std::vector<FieldRow> kWcFields = {
    {"nr", "c", 8}, {"WC", "c", 60}, {"WCNR", "n", 4}};

class Sc09Test : public InFolderTest {
 protected:
  // The tables a test does not care about are still created, with no rows. Each wc row gets the
  // same nr, as counting looks at the category value alone.
  void MakeInputs(const std::vector<std::string>& categories,
                  const std::vector<Row>& core, const std::vector<Row>& au) {
    std::vector<Row> wc;
    for (const std::string& c : categories)
      wc.push_back({{"nr", "n1"}, {"wc", c}});
    MakeTable(rt(), "wc", kWcFields, wc);
    MakeTable(rt(), "core", catalogue::kCore, core);
    MakeTable(rt(), "au", catalogue::kNames, au);
  }
  // "wc10.vec" as it must be for the given counts (by list position).
  static std::string Vector(const std::vector<int>& counts) {
    // The last CR LF comes from the blank line written after the counts; the end byte follows it
    // directly.
    std::string v = "\r\n*Vertices 224";
    for (int c : counts) v += "\r\n" + std::to_string(c);
    return v + "\r\n\x1a";
  }
};

// An unknown name fails the test but lets it run on; the 0 returned only keeps the caller's index
// in range.
size_t Position(std::string_view name) {
  for (size_t i = 0; i < kCategoryCount; ++i) {
    if (kCategoryNames[i] == name) return i;
  }
  ADD_FAILURE() << "no category " << name;
  return 0;
}

TEST_F(Sc09Test, EmptyTablesGiveZerosAndABatchFileOfTheEndByteOnly) {
  MakeInputs({}, {}, {});
  WriteCategoryFiles(rt());
  EXPECT_EQ(ReadFile("wc10.vec"), Vector(std::vector<int>(kCategoryCount, 0)));
  // Without articles no line is started, so not even a line break precedes the end byte.
  EXPECT_EQ(ReadFile("batch.txt"), "\x1a");

  // Clear-all at the end: nothing open, no alternate file.
  for (int area = 1; area <= kWorkAreas; ++area)
    EXPECT_EQ(rt().Area(area), nullptr);
  EXPECT_FALSE(rt().con().alternate_file_open());

  Rows names;
  for (std::string_view name : kCategoryNames)
    names.push_back({std::string(name), "0"});
  EXPECT_EQ(ReadRows(rt(), "wc10", {"sc", "number"}), names);
  EXPECT_EQ(ReadRows(rt(), "temp", {"field_name", "field_type", "field_len"}),
            (Rows{{"sc", "c", "60"}, {"number", "n", "6"}}));
  // The index files outlive the run too: sc was built on wc10, nr on au.
  EXPECT_TRUE(FileExists("sc.ntx"));
  EXPECT_TRUE(FileExists("nr.ntx"));
}

struct CategoryCase {
  const char* value;     // the row's wc
  const char* category;  // where it counts; "" for nowhere
};

TEST_F(Sc09Test, EachRowCountsForTheFirstNameItBegins) {
  // The key is upper-cased and trimmed on the right only, so the blank before " Zoology" stays and
  // nothing matches. A value longer than the name, as in "ZOOLOGY AND MORE", matches nothing
  // either. "PSYCHOLOGY" sorts before "PSYCHOLOGY, APPLIED" and so counts for itself.
  const std::vector<CategoryCase> cases = {
      {"Information Science & Library Science",
       "INFORMATION SCIENCE & LIBRARY SCIENCE"},
      {"Computer Science", "COMPUTER SCIENCE, ARTIFICIAL INTELLIGENCE"},
      {"Engineering", "ENGINEERING, AEROSPACE"},
      {"PSYCHOLOGY", "PSYCHOLOGY"},
      {"psychology, applied", "PSYCHOLOGY, APPLIED"},
      {"", "ACOUSTICS"},
      {" Zoology", ""},
      {"ZOOLOGY AND MORE", ""},
      {"Underwater Basket Weaving", ""},
      {"Zoology", "ZOOLOGY"},
      {"Women's Studies", "WOMEN'S STUDIES"},
  };
  std::vector<std::string> rows;
  // All cases run in one pass, so a row counted under a wrong name shows up as two differing
  // lines.
  std::vector<int> counts(kCategoryCount, 0);
  for (const CategoryCase& c : cases) {
    rows.push_back(c.value);
    if (*c.category) ++counts[Position(c.category)];
  }
  MakeInputs(rows, {}, {});
  WriteCategoryFiles(rt());
  EXPECT_EQ(ReadFile("wc10.vec"), Vector(counts));
}

TEST_F(Sc09Test, BatchLinePerArticleInRecordOrder) {
  auto article = [](const std::string& nr, const std::string& so,
                    const std::string& j9) {
    return Row{{"nr", nr},     {"so", so},   {"j9", j9},
               {"py", "1998"}, {"vl", "12"}, {"bp", "101"}};
  };
  // The author rows are out of order, so n1 is found through the index, and the first of its two
  // authors must win. n10 must not be taken for n1. The repeated n1 article gets a full line of
  // its own.
  MakeInputs({},
             {article("n1", "JOURNAL OF APPLIED STUDIES", "J APPL STUD"),
              article("n2", "JOURNAL OF LAW & SOCIETY", "J LAW SOC"),
              article("n3", "ARTS & LETTERS", ""),
              Row{{"nr", "n4"}, {"so", "Pipe|Title"}},
              article("n1", "JOURNAL OF APPLIED STUDIES", "J APPL STUD")},
             {{{"nr", "n2"}, {"au", "Smith, J, Jr"}, {"aunr", "1"}},
              {{"nr", "n1"}, {"au", "Abel, K"}, {"aunr", "1"}},
              {{"nr", "n1"}, {"au", "Zed, Z"}, {"aunr", "2"}},
              {{"nr", "n10"}, {"au", "Ten, T"}, {"aunr", "1"}}});
  WriteCategoryFiles(rt());
  // The ampersand in so switches n2 and n3 to j9, which is blank for n3, so that line begins with
  // a bar. The bar in the n4 title passes through as it is, giving seven bars instead of six.
  EXPECT_EQ(ReadFile("batch.txt"),
            "\r\njournal of applied studies|1998|12|101|abel k|n1|"
            "\r\nj law soc|1998|12|101|smith j jr|n2|"
            "\r\n|1998|12|101||n3|"
            "\r\npipe|title|||||n4|"
            "\r\njournal of applied studies|1998|12|101|abel k|n1|"
            "\x1a");
}

}  // namespace
}  // namespace lumbrak
