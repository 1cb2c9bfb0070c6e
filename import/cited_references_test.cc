#include "import/cited_references.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/import_stages.h"

namespace lumbrak {
namespace {

using testing::CrLfLines;
using testing::DbfFile;
using testing::ImportStages;

struct JournalCase {
  const char* reference;
  const char* journal;
};

class CitedJournalTest : public ::testing::TestWithParam<JournalCase> {};

TEST_P(CitedJournalTest, TakesTheJournalItem) {
  EXPECT_EQ(CitedJournal(GetParam().reference), GetParam().journal)
      << GetParam().reference;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CitedJournalTest,
    ::testing::Values(
        JournalCase{"Abel K, 1998, J APPL STUD, V12, P101", "J APPL STUD"},
        JournalCase{"2003, ANN SAMPLE SCI, V7, P44", "ANN SAMPLE SCI"},
        JournalCase{"1987, ANN SAMPLE SCI", "ANN SAMPLE SCI"},
        JournalCase{"Berg T, 1987, 1234567", "PATENT"},
        JournalCase{"Cruz M, 2001, P INT C TEST METH 2001, P12",
                    "P INT C TEST METH"},
        // Only the last four characters are read as a number.
        JournalCase{"Fox A, 2001, SHORT 12", "SHORT 12"},
        JournalCase{"Fox A, 2001, CONF 1999", "CONF"},
        JournalCase{"Fox A, 2001, V12", "V12"},
        JournalCase{"TECHNICAL REPORT", ""}, JournalCase{"Abel K, 1998", ""},
        JournalCase{"Abel K, 1998, J APPL STUD", "J APPL STUD"},
        JournalCase{"Abel K, 1998, J APPL STUD   ", "J APPL STUD"},
        // A year-first reference whose second item is blank falls back to
        // the third item.
        JournalCase{"2003, , LATE J, V1", "LATE J"},
        // Only references that begin with 19 or 20 are year-first.
        JournalCase{"1800, OLD J, V1", "V1"}));

// One cr row as the tests compare it: nr, cr, journalcr, doi, rau, rpy.
using Row = std::vector<std::string>;

std::vector<Row> RowsOf(ImportStages& run) {
  const DbfFile cr = run.Table("cr");
  std::vector<Row> rows;
  for (int64_t i = 0; i < cr.count(); ++i) {
    EXPECT_FALSE(cr.Deleted(i));
    rows.push_back({cr.Value(i, "nr"), cr.Value(i, "cr"),
                    cr.Value(i, "journalcr"), cr.Value(i, "doi"),
                    cr.Value(i, "rau"), cr.Value(i, "rpy")});
  }
  return rows;
}

std::vector<Row> References(const std::string& data_txt) {
  ImportStages run(data_txt, ImportStages::kReferences);
  return RowsOf(run);
}

// Articles 1 and 3 share an accession number, 4 and 5 have none: 3 and 5
// repeat an earlier article.
std::string ExportWithRepeats() {
  return CrLfLines({"PT J", "CR A, 2001, J ONE, V1, P1", "UT WOS:1", "ER",
                    "PT J", "CR B, 2002, J TWO, V2, P2", "UT WOS:2", "ER",
                    "PT J", "CR C, 2003, J THREE, V3, P3",
                    "   D, 2004, J FOUR, V4, P4", "UT WOS:1", "ER", "PT J",
                    "CR E, 2005, J FIVE, V5, P5", "ER", "PT J",
                    "CR F, 2006, J SIX, V6, P6", "ER", "PT J",
                    "CR G, 2007, J SEVEN, V7, P7", "UT WOS:3", "ER"});
}

TEST(CitedReferencesTest, RowsOfRepeatedArticlesCanBeLeftOut) {
  ImportStages run(ExportWithRepeats());
  run.SetReferenceRows(ReferenceRows::kWithoutRepeatedArticles);
  run.RunTo(ImportStages::kReferences);
  std::vector<std::string> articles;
  for (const Row& r : RowsOf(run)) articles.push_back(r[0] + " " + r[2]);
  EXPECT_EQ(articles, (std::vector<std::string>{"n1 J ONE", "n2 J TWO",
                                                "n4 J FIVE", "n6 J SEVEN"}));
}

// Leaving rows out stands for their deletion by article number, so it is
// not done when the numbers are not the articles' own (a table changed by
// hand between the stages): then every row is written.
TEST(CitedReferencesTest, EveryRowWhenArticleNumbersAreNotTheirOwn) {
  const std::string data = ExportWithRepeats();
  ImportStages run(data);
  run.RunTo(ImportStages::kAddresses);
  {
    Runtime& rt = run.rt();
    rt.CloseAll();
    rt.Select(2);
    rt.Use("core");
    rt.table().GoTo(2);
    rt.table().PutText(rt.table().FieldIndex("nr"), "n7");
    rt.CloseAll();
  }
  ReadCitedReferences(run.rt(), ReferenceRows::kWithoutRepeatedArticles);
  EXPECT_EQ(RowsOf(run).size(), 7u);
}

TEST(CitedReferencesTest, WorkedExample) {
  const std::vector<Row> rows = References(CrLfLines(
      {"FN x", "VR 1.0", "PT J", "AU Abel, K",
       "CR Abel K, 1998, J APPL STUD, V12, P101, DOI 10.1000/jas.1998.012",
       "   2003, ANN SAMPLE SCI, V7, P44", "   Berg T, 1987, 1234567",
       "   Cruz M, 2001, P INT C TEST METH 2001, P12",
       "   Dahl S, 1973, J DOC RES, V24, P265, DOI", "   10.1000/jdr.24.265",
       "   Eng P, 2005, REV METHODS, P1|||", "   23", "   TECHNICAL REPORT",
       "NR 7", "TC 0", "ER", "", "EF"}));
  const std::vector<Row> expected = {
      {"n1", "Abel K, 1998, J APPL STUD, V12, P101", "J APPL STUD",
       "DOI 10.1000/jas.1998.012", "Abel K", "1998"},
      {"n1", "2003, ANN SAMPLE SCI, V7, P44", "ANN SAMPLE SCI", "", "2003", ""},
      {"n1", "Berg T, 1987, 1234567", "PATENT", "", "Berg T", "1987"},
      {"n1", "Cruz M, 2001, P INT C TEST METH 2001, P12", "P INT C TEST METH",
       "", "Cruz M", "2001"},
      {"n1", "Dahl S, 1973, J DOC RES, V24, P265", "J DOC RES",
       "DOI 10.1000/jdr.24.265", "Dahl S", "1973"},
      {"n1", "Eng P, 2005, REV METHODS, P123", "REV METHODS", "", "Eng P",
       "2005"},
      {"n1", "TECHNICAL REPORT", "", "", "", ""},
  };
  EXPECT_EQ(rows, expected);
}

TEST(CitedReferencesTest, RowsFollowTheirArticles) {
  const std::vector<Row> rows = References(
      CrLfLines({"PT J", "CR A, 2001, J ONE, V1, P1",
                 "   B, 2002, J TWO, V2, P2", "ER", "PT J", "TI no references",
                 "ER", "PT J", "CR C, 2003, J THREE, V3, P3", "ER"}));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "n1");
  EXPECT_EQ(rows[1][0], "n1");
  EXPECT_EQ(rows[2][0], "n3");
  EXPECT_EQ(rows[2][2], "J THREE");
}

TEST(CitedReferencesTest, NoArticleGivesNoRows) {
  EXPECT_TRUE(
      References(CrLfLines({"FN x", "CR A, 2001, J ONE, V1", "ER"})).empty());
}

// The walk starts where the article stage starts, at the first tag that
// holds "PT": a mark byte before it must not shift every row to the
// previous article.
TEST(CitedReferencesTest, MarkByteBeforeFirstPtKeepsArticleNumbers) {
  const std::vector<Row> rows = References(
      "\xEF\xBB\xBFPT J\nCR A, 2001, J ONE, V1, P1\nER\n\nPT J\n"
      "CR B, 2002, J TWO, V2, P2\nER\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "n1");
  EXPECT_EQ(rows[0][2], "J ONE");
  EXPECT_EQ(rows[1][0], "n2");
  EXPECT_EQ(rows[1][2], "J TWO");
}

// A join never takes the "PT " line of the next article: the line is
// examined in its turn and the next article keeps its number.
TEST(CitedReferencesTest, JoinStopsBeforeNextArticle) {
  for (const char* ending : {", DOI", "|||"}) {
    SCOPED_TRACE(ending);
    const std::vector<Row> rows = References(
        CrLfLines({"PT J", std::string("CR A, 2001, J ONE, V1, P1") + ending,
                   "PT J", "CR B, 2002, J TWO, V2, P2", "ER"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "n1");
    EXPECT_EQ(rows[0][1], "A, 2001, J ONE, V1, P1");
    EXPECT_EQ(rows[1][0], "n2");
    EXPECT_EQ(rows[1][2], "J TWO");
  }
}

TEST(CitedReferencesTest, DoiJoinTakesTheNextLineWhateverItsTag) {
  const std::vector<Row> rows =
      References(CrLfLines({"PT J", "CR A, 2001, J ONE, V1, P1, DOI",
                            "NR 10.1/x", "CR B, 2002, J TWO", "ER"}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][3], "DOI 10.1/x");
  EXPECT_EQ(rows[1][1], "B, 2002, J TWO");
}

struct RowCase {
  const char* name;
  std::vector<std::string> cr_field;  // the CR line and its continuations
  std::vector<Row> rows;              // without nr
};

class ReferenceRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(ReferenceRowTest, GivesTheseRows) {
  std::vector<std::string> lines = {"PT J"};
  lines.insert(lines.end(), GetParam().cr_field.begin(),
               GetParam().cr_field.end());
  lines.push_back("NR 1");
  lines.push_back("ER");
  std::vector<Row> rows = References(CrLfLines(lines));
  for (Row& r : rows) r.erase(r.begin());
  EXPECT_EQ(rows, GetParam().rows);
}

const std::string k100 = std::string(100, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceRowTest,
    ::testing::Values(
        RowCase{"NoCommaAnywhereInTheRun",
                {"CR A, 2001, J ONE", "   NO COMMA HERE"},
                {{"A, 2001, J ONE", "J ONE", "", "A", "2001"},
                 {"NO COMMA HERE", "", "", "", ""}}},
        RowCase{"YearFirst",
                {"CR 2001, J ONE, V1", "   1999 , J TWO"},
                {{"2001, J ONE, V1", "J ONE", "", "2001", ""},
                 {"1999 , J TWO", "J TWO", "", "1999", ""}}},
        RowCase{"YearWith19XXAndInPress",
                {"CR A, 19XX, J ONE", "   B, IN PRESS, J TWO"},
                {{"A, 19XX, J ONE", "J ONE", "", "A", "19"},
                 {"B, IN PRESS, J TWO", "J TWO", "", "B", ""}}},
        RowCase{"SeveralIdentifiersAfterDoi",
                {"CR A, 2001, J ONE, V1, DOI [10.1/a, 10.2/b]"},
                {{"A, 2001, J ONE, V1", "J ONE", "DOI [10.1/a, 10.2/b]", "A",
                  "2001"}}},
        // A broken line is joined whole and exactly: every piece, each
        // with its leading blanks, never the next reference.
        RowCase{"MarkerBeforeABlank",
                {"CR Eng P, 2005, REV|||", "    METHODS, P1"},
                {{"Eng P, 2005, REV METHODS, P1", "REV METHODS", "", "Eng P",
                  "2005"}}},
        RowCase{"MarkerBeforeTheBlankAfterAComma",
                {"CR Eng P, 2002,|||", "    CIRCULATION, V106, P1"},
                {{"Eng P, 2002, CIRCULATION, V106, P1", "CIRCULATION", "",
                  "Eng P", "2002"}}},
        RowCase{"BrokenTwiceJoinsEveryPiece",
                {"CR Eng P, 2005, REV|||", "   IEW|||", "   S, P1",
                 "   Fox A, 2001, J TWO"},
                {{"Eng P, 2005, REVIEWS, P1", "REVIEWS", "", "Eng P", "2005"},
                 {"Fox A, 2001, J TWO", "J TWO", "", "Fox A", "2001"}}},
        RowCase{"BlankLastPieceLeavesNoTrailingBlank",
                {"CR Eng P, 2005, REV, DOI |||", "   ", "   10.1/x"},
                {{"Eng P, 2005, REV", "REV", "DOI 10.1/x", "Eng P", "2005"}}},
        RowCase{"CutTo90BeforeTheFirstComma",
                {"CR " + k100 + ", 2001, J ONE"},
                {{k100.substr(0, 90), "J ONE", "", "", ""}}},
        RowCase{"ThreeBlanksInsideTheJournal",
                {"CR Abel K, 1998, J  OF   TESTS, V1, P1"},
                {{"Abel K, 1998, J  OF   TESTS, V1, P1", "J  OF", "", "Abel K",
                  "1998"}}},
        RowCase{
            "EmptyAndDoiOnlyLinesLeaveNoRow",
            {"CR A, 2001, J ONE", "", "   , DOI 10.1/x", "   B, 2002, J TWO"},
            {{"A, 2001, J ONE", "J ONE", "", "A", "2001"},
             {"B, 2002, J TWO", "J TWO", "", "B", "2002"}}}),
    [](const ::testing::TestParamInfo<RowCase>& info) {
      return std::string(info.param.name);
    });

TEST(CitedReferencesTest, ReferenceBrokenByTheNormalisationIsJoined) {
  // The reference line runs through bytes 101 to 200 without a line end.
  const std::string reference =
      "Abel K, 1998, J APPL STUD, V12, P101, DOI 10.1000/" +
      std::string(150, 'q');
  const std::vector<Row> rows =
      References(CrLfLines({"PT J", "CR " + reference, "ER"}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][3], ("DOI 10.1000/" + std::string(150, 'q')).substr(0, 90));
  EXPECT_EQ(rows[0][2], "J APPL STUD");
}

// Where the normalisation breaks a long reference, and into how many
// pieces, depends only on its byte offset in data.txt. Moving the records
// by 0 to 99 bytes (a longer header line) puts every break of these
// references at every place in its line, also right before a blank and
// twice in one line, and must not change a single row.
TEST(CitedReferencesTest, SameRowsWhereverTheBreaksFall) {
  const std::string agency =
      "World Health Organization Committee On The Evaluation Of Long Names "
      "In Cited Reference Fields";
  const std::string programme =
      "Sample Programme Of The Regional Institutes For Applied Statistics "
      "And Planning In Europe";
  std::string dois;
  for (int i = 0; i < 12; ++i) {
    dois += (i > 0 ? ", 10.1000/rm.2005." : "10.1000/rm.2005.") +
            std::to_string(100 + i);
  }
  std::string words;
  for (int i = 0; i < 24; ++i) words += "TECHNICAL REPORT ";
  const std::vector<std::string> records = {
      "PT J",
      "AU Abel, K",
      "CR " + agency +
          ", 2002, CIRCULATION, V106, P1234, DOI "
          "10.1161/01.CIR.0000012345.12345.AB",
      "   2003, ANN SAMPLE SCI, V7, P44",
      "   " + programme +
          ", 1998, NAT PLAN RES DEV SUP, V12, P101, DOI "
          "[10.1000/jas.1998.012, 10.1000/jas.1998.013]",
      "ER",
      "",
      "PT J",
      "AU Berg, T",
      "CR Abel K, 2005, REV METHODS, V1, P1, DOI [" + dois + "]",
      "   " + words,
      "   Cruz M, 2001, P INT C TEST METH 2001, P12, DOI",
      "   10.1000/ptm.2001.12",
      "ER",
      "",
      "EF"};

  const std::vector<Row> expected = {
      // Cut to 90 before the first comma: no author, no year.
      {"n1", agency.substr(0, 90), "CIRCULATION",
       "DOI 10.1161/01.CIR.0000012345.12345.AB", "", ""},
      {"n1", "2003, ANN SAMPLE SCI, V7, P44", "ANN SAMPLE SCI", "", "2003", ""},
      // The first comma is the 90th character: the year is cut off.
      {"n1", programme + ",", "NAT PLAN RES DEV SUP",
       "DOI [10.1000/jas.1998.012, 10.1000/jas.1998.013]", programme, ""},
      {"n2", "Abel K, 2005, REV METHODS, V1, P1", "REV METHODS",
       ("DOI [" + dois + "]").substr(0, 90), "Abel K", "2005"},
      {"n2", RTrim(words).substr(0, 90), "", "", "", ""},
      {"n2", "Cruz M, 2001, P INT C TEST METH 2001, P12", "P INT C TEST METH",
       "DOI 10.1000/ptm.2001.12", "Cruz M", "2001"},
  };
  for (int shift = 0; shift < 100; ++shift) {
    SCOPED_TRACE("header longer by " + std::to_string(shift));
    std::vector<std::string> lines = {"FN " + std::string(shift, 'x'),
                                      "VR 1.0"};
    lines.insert(lines.end(), records.begin(), records.end());
    ASSERT_EQ(References(CrLfLines(lines)), expected);
  }
}

TEST(CitedReferencesTest, EmptiesAnEarlierReferenceTable) {
  ImportStages run(CrLfLines({"PT J", "CR A, 2001, J ONE", "ER"}),
                   ImportStages::kReferences);
  ReadCitedReferences(run.rt());
  EXPECT_EQ(run.Table("cr").count(), 1);
}

}  // namespace
}  // namespace lumbrak
