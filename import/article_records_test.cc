/*
 * Runs the import on small inputs written in the tests and checks the core table that the article
 * stage leaves. Core hands back the table of a finished run, and Column turns one field into a
 * list that can be compared whole. The parameterised cases use one text field and one numeric
 * field to check which lines begin a record and which lines fill it. The other tests cover stored
 * values, numbering, the break marker, a second build over an existing table and a number too wide
 * for its field.
 */
#include "import/article_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/import_stages.h"

namespace lumbrak {
namespace {

using testing::CrLfLines;
using testing::DbfFile;
using testing::ImportStages;

// The stage run ends with this function, so the table is returned by value and can still be read
// afterwards.
DbfFile Core(const std::string& data_txt) {
  ImportStages run(data_txt, ImportStages::kArticles);
  return run.Table("core");
}

// Takes one value per record in record order, so comparing the whole list also checks the number
// of records. Where no line filled the field, the cases below expect "" for ut and "0" for tc.
std::vector<std::string> Column(const DbfFile& t, const char* field) {
  std::vector<std::string> v;
  for (int64_t i = 0; i < t.count(); ++i) v.push_back(t.Value(i, field));
  return v;
}

TEST(ArticleRecordsTest, FillsEverySingleLineField) {
  const DbfFile core = Core(CrLfLines({"FN Clarivate Analytics Web of Science",
                                       "VR 1.0",
                                       "PT J",
                                       "AU Abel, K",
                                       "TI A title",
                                       "LA English",
                                       "DT Article",
                                       "SN 1234-5678-ABCDEFGHIJ",
                                       "PU ELSEVIER SCIENCE",
                                       "TC 12",
                                       "BP 101",
                                       "EP 110",
                                       "PG 10",
                                       "J9 J APPL STUD",
                                       "PY 1998",
                                       "PD JAN",
                                       "VL 12",
                                       "IS 123456",
                                       "UT WOS:000073592100001",
                                       "PM 9612345",
                                       "RP Abel, K (reprint author)",
                                       "DE alpha; beta",
                                       "NR 40",
                                       "GA ZB123",
                                       "Z9 13",
                                       "U1 2",
                                       "U2 5",
                                       "DI 10.1000/jas.1998.012",
                                       "ER",
                                       "",
                                       "EF"}));
  // Record 0 is read below, so the test stops here if the count is wrong.
  ASSERT_EQ(core.count(), 1);
  // The expected cr value is put together from other lines of the input: AU "Abel, K" without its
  // comma, PY 1998, J9, VL 12 as V12 and BP 101 as P101.
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"nr", "n1"},
      {"la", "English"},
      {"dt", "Article"},
      {"sn", "1234-5678-ABCDE"},  // cut to 15
      {"pu", "ELSEVIER SCIENCE"},
      {"tc", "12"},
      {"bp", "101"},
      {"ep", "110"},
      {"pg", "10"},
      {"j9", "J APPL STUD"},
      {"py", "1998"},
      {"pd", "JAN"},
      {"vl", "12"},
      {"is", "12345"},  // cut to 5
      {"ut", "WOS:000073592100001"},
      {"pmid", "9612345"},
      {"rp", "Abel, K (reprint author)"},
      {"de", "alpha; beta"},
      {"nref", "40"},
      {"ga", "ZB123"},
      {"z9", "13"},
      {"u1", "2"},
      {"u2", "5"},
      {"doi", "10.1000/jas.1998.012"},
      // Joined in the same walk.
      {"ti", "A title"},
      // The forecast of the label that the keywords stage stores.
      {"cr", "Abel K, 1998, J APPL STUD, V12, P101"},
  };
  for (const auto& [field, value] : expected)
    EXPECT_EQ(core.Value(0, field), value) << field;
  // Raw keeps the padding that Value drops: tc is six characters wide with its digits at the
  // right.
  EXPECT_EQ(core.Raw(0, "tc"), "    12");
}

// Twelve articles take the numbers past n9, so an order by text, which puts n10 before n2, would
// fail here.
TEST(ArticleRecordsTest, NumbersArticlesInInputOrder) {
  std::vector<std::string> lines = {"FN x", "VR 1.0"};
  for (int i = 1; i <= 12; ++i) {
    lines.push_back("PT J");
    lines.push_back("UT WOS:" + std::to_string(i));
    lines.push_back("ER");
    lines.push_back("");
  }
  lines.push_back("EF");
  const DbfFile core = Core(CrLfLines(lines));
  ASSERT_EQ(core.count(), 12);
  EXPECT_EQ(core.header_count, 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(core.Value(i, "nr"), "n" + std::to_string(i + 1));
    EXPECT_EQ(core.Value(i, "ut"), "WOS:" + std::to_string(i + 1));
  }
}

// ut and tc are compared with whole columns, so both lists need an entry for every expected
// article, even where the article has no such line.
struct WalkCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> ut;  // one per expected article
  std::vector<std::string> tc;
};

class ArticleWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ArticleWalkTest, MakesOneRecordPerArticle) {
  const DbfFile core = Core(CrLfLines(GetParam().lines));
  EXPECT_EQ(Column(core, "ut"), GetParam().ut);
  EXPECT_EQ(Column(core, "tc"), GetParam().tc);
}

// A record needs a PT line with some line after it, but no ER: two PT lines in a row give an empty
// record and then a filled one. Numbers are read from the leading digits and rounded, so "12abc"
// gives 12 and "2.6" gives 3. The literal before "FN x" is split because F is a hex digit and
// would otherwise be read as part of the \xBF escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArticleWalkTest,
    ::testing::Values(
        WalkCase{"NoPtTagGivesNoArticle",
                 {"FN x", "UT WOS:1", "TC 3", "ER"},
                 {},
                 {}},
        WalkCase{"TwoPtLinesInARow",
                 {"PT J", "PT J", "UT WOS:2", "TC 7"},
                 {"", "WOS:2"},
                 {"0", "7"}},
        WalkCase{"PtAsLastLineMakesNoArticle",
                 {"PT J", "UT WOS:1", "PT J"},
                 {"WOS:1"},
                 {"0"}},
        WalkCase{"LaterLineOfATagWins",
                 {"PT J", "UT WOS:1", "TC 1", "UT WOS:9", "TC 2"},
                 {"WOS:9"},
                 {"2"}},
        WalkCase{"HeaderLinesBeforeFirstPtNotRead",
                 {"FN x", "UT WOS:0", "TC 5", "PT J", "TI t"},
                 {""},
                 {"0"}},
        WalkCase{"TagWithoutBlankPassedOver",
                 {"PT J", "UTWOS:1", "TC12", "TC  4"},
                 {""},
                 {"4"}},
        WalkCase{"ContinuationLinesNotRead",
                 {"PT J", "UT WOS:1", "   WOS:2", "TC 5", "   77"},
                 {"WOS:1"},
                 {"5"}},
        WalkCase{"NumberReadingOfTheHolder",
                 {"PT J", "TC 12abc", "PT J", "TC abc", "PT J", "TC -3", "PT J",
                  "TC 2.6"},
                 {"", "", "", ""},
                 {"12", "0", "-3", "3"}},
        // A UTF-8 mark leaves 0xEF before the first tag: "\xEFPT" still
        // holds "PT", so the first record is not lost.
        WalkCase{"MarkByteBeforeFirstPt",
                 {"\xEF\xBB\xBFPT J", "UT WOS:1", "ER", "PT J", "UT WOS:2"},
                 {"WOS:1", "WOS:2"},
                 {"0", "0"}},
        WalkCase{"ConcatenatedExports",
                 {"\xEF\xBB\xBF"
                  "FN x",
                  "VR 1.0", "PT J", "UT WOS:1", "ER", "EF",
                  "\xEF\xBB\xBF"
                  "FN x",
                  "VR 1.0", "PT J", "UT WOS:2", "ER", "EF"},
                 {"WOS:1", "WOS:2"},
                 {"0", "0"}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) {
      // GoogleTest builds the test name from this text, so each case name must be unique and made
      // of letters and digits only.
      return std::string(info.param.name);
    });

TEST(ArticleRecordsTest, MarkerRemovedFromReprintAddressKeptInKeywords) {
  // Both lines run through a whole block, so the normalisation breaks them.
  const std::string rp = "RP " + std::string(217, 'r');
  // The 220 characters of the RP line cover bytes 101 to 200 of the input, and those of the DE
  // line cover bytes 301 to 400.
  const std::string de = "DE " + std::string(217, 'd');
  const std::string input = CrLfLines({"PT J", rp, "ER", "PT J", de, "ER"});
  const DbfFile core = Core(input);
  ASSERT_EQ(core.count(), 2);
  const std::string rp_stored = core.Value(0, "rp");
  EXPECT_EQ(rp_stored.find("|||"), std::string::npos);
  // Comparing with a run of r of the same length shows that nothing else is left in the text,
  // wherever the break fell.
  EXPECT_EQ(rp_stored, std::string(rp_stored.size(), 'r'));
  EXPECT_LT(rp_stored.size(), 217u);  // the rest is a continuation line
  const std::string de_stored = core.Value(1, "de");
  EXPECT_EQ(de_stored.substr(de_stored.size() - 3), "|||");
}

TEST(ArticleRecordsTest, EmptiesAnEarlierArticleTable) {
  ImportStages run(CrLfLines({"PT J", "UT WOS:1", "PT J", "UT WOS:2"}),
                   ImportStages::kArticles);
  // The constructor has already built the table once, so a second build that appended would leave
  // four records instead of two.
  BuildArticleRecords(run.rt());
  EXPECT_EQ(run.Table("core").count(), 2);
}

// 1234567 has seven digits and tc holds six characters. The stages run inside the constructor, so
// the exception leaves it and FAIL is reached only when nothing was thrown.
TEST(ArticleRecordsTest, NumberTooWideForItsFieldEndsTheRun) {
  try {
    ImportStages run(CrLfLines({"PT J", "TC 1234567"}),
                     ImportStages::kArticles);
    FAIL() << "no error report";
  } catch (const QuitRun& quit) {
    EXPECT_EQ(quit.report().code, errc::kDataWidth);
    EXPECT_EQ(quit.report().description, "Data width error");
  }
}

}  // namespace
}  // namespace lumbrak
