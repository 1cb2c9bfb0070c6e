// The import run end to end: the real binary on exports written to a
// temporary folder, answering with the defaults (import, remove duplicates)
// and a key for the wait prompt; the files it leaves are read from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dbf_reader.h"
#include "tests/import_checks.h"
#include "tests/key_scripts.h"
#include "tests/test_util.h"

namespace lumbrak::testing {
namespace {


// A small export in the Plain Text form, LF line ends, every line shorter
// than a block so that the normalisation breaks none.
std::string Export(const std::string& first_ut = "WOS:000000000000001") {
  // The tests below count on these 37 lines and three records. The first record has every field
  // that is checked, and a DOI broken over two lines. The second has no references and no TC. The
  // third has no NR or PY, one reference without an author and one whose source is only digits.
  return "FN Clarivate Analytics Web of Science\n"
         "VR 1.0\n"
         "PT J\n"
         "AU Abel, K\n"
         "   Berg, T\n"
         "TI Counting citations\n"
         "SO JOURNAL OF EXAMPLES\n"
         "LA English\n"
         "DT Article\n"
         "CR Cruz M, 2001, P INT C TEST METH 2001, P12\n"
         "   Dahl S, 1973, J DOC RES, V24, P265, DOI\n"
         "   10.1000/jdr.24.265\n"
         "NR 2\n"
         "TC 5\n"
         "PY 2019\n"
         "VL 7\n"
         "BP 11\n"
         "DI 10.1000/je.2019.7\n"
         "UT " +
         first_ut +
         "\n"
         "ER\n"
         "\n"
         "PT J\n"
         "AU Cruz, M\n"
         "TI Without references\n"
         "PY 2020\n"
         "UT WOS:000000000000002\n"
         "ER\n"
         "\n"
         "PT B\n"
         "AU Dahl, S\n"
         "CR 2003, ANN SAMPLE SCI, V7, P44\n"
         "   Berg T, 1987, 1234567\n"
         "TC 1\n"
         "UT WOS:000000000000003\n"
         "ER\n"
         "\n"
         "EF\n";
}

// A CR goes in before each LF without a look at what precedes it, so the text must have bare LF
// ends: "a\r\n" would become "a\r\r\n".
std::string ToCrLf(const std::string& lf) {
  std::string s;
  for (char c : lf) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

TEST(ImportEndToEnd, SmallExport) {
  TempDir dir;
  const std::string input = Export();
  // The input starts with a three-byte UTF-8 mark, which the checks on data2.txt and on the first
  // table row follow through the run.
  WriteFile(dir.File("data.txt"), "\xEF\xBB\xBF" + input);
  const RunResult run = RunLumbrak(dir.path(), kImportRemove);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  // Of the mark EF BB BF only the first byte stays. The rest differs from the input just in its
  // line ends, as no line is long enough to be broken.
  EXPECT_EQ(ReadFile(dir.File("data2.txt")), "\xEF" + ToCrLf(input));

  const DbfFile data = ReadDbf(dir.File("data.dbf"));
  // One row for each line of the export, blank lines included.
  EXPECT_EQ(data.count(), 37);
  // The tag is the first three bytes of the line, here the mark byte and "FN". The literal is in
  // two parts because the hex escape would otherwise take the F as another digit.
  EXPECT_EQ(data.Raw(0, "fieldn"),
            "\xEF"
            "FN");
  // The mark byte pushes the text one place to the right, so the blank after "FN" falls into the
  // data and leads it.
  EXPECT_EQ(data.Value(0, "data"), " Clarivate Analytics Web of Science");

  const DbfFile core = ReadDbf(dir.File("core.dbf"));
  ASSERT_EQ(core.count(), 3);
  EXPECT_EQ(core.header_count, 3u);
  EXPECT_TRUE(core.ends_with_eof_byte);
  // Without a TC or NR line the numbers read "0", while absent text fields read empty. Record n3
  // shows that nref comes from the NR line and is not counted: it has two references and still
  // gives "0".
  const std::vector<std::vector<std::string>> articles = {
      {"n1", "WOS:000000000000001", "5", "2", "2019", "7", "11", "English",
       "Article", "10.1000/je.2019.7"},
      {"n2", "WOS:000000000000002", "0", "0", "2020", "", "", "", "", ""},
      {"n3", "WOS:000000000000003", "1", "0", "", "", "", "", "", ""},
  };
  for (int64_t i = 0; i < 3; ++i) {
    const std::vector<std::string> got = {
        core.Value(i, "nr"),   core.Value(i, "ut"), core.Value(i, "tc"),
        core.Value(i, "nref"), core.Value(i, "py"), core.Value(i, "vl"),
        core.Value(i, "bp"),   core.Value(i, "la"), core.Value(i, "dt"),
        core.Value(i, "doi")};
    EXPECT_EQ(got, articles[static_cast<size_t>(i)]);
  }

  const DbfFile cr = ReadDbf(dir.File("cr.dbf"));
  ASSERT_EQ(cr.count(), 4);
  // Record n2 gives no row. The source of the first reference loses its trailing year, and the DOI
  // on the continuation line joins the reference before it. Without an author, "2003" lands in rau
  // and rpy stays empty; the source "1234567" becomes PATENT.
  const std::vector<std::vector<std::string>> references = {
      {"n1", "P INT C TEST METH", "Cruz M", "2001", ""},
      {"n1", "J DOC RES", "Dahl S", "1973", "DOI 10.1000/jdr.24.265"},
      {"n3", "ANN SAMPLE SCI", "2003", "", ""},
      {"n3", "PATENT", "Berg T", "1987", ""},
  };
  for (int64_t i = 0; i < 4; ++i) {
    const std::vector<std::string> got = {
        cr.Value(i, "nr"), cr.Value(i, "journalcr"), cr.Value(i, "rau"),
        cr.Value(i, "rpy"), cr.Value(i, "doi")};
    EXPECT_EQ(got, references[static_cast<size_t>(i)]);
  }
}

// Inputs far from a clean export must still give a complete run: exit 0,
// one article per "PT " line, cited references tied to their articles.
// Repeated articles are kept, so that core holds every record.
struct RobustCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores, as GoogleTest demands.
  const char* name;
  std::string input;
};

// The same seed gives the same bytes on each run, so a failure can be repeated. The draw is made
// as int and then cast, because the standard distribution does not take char types.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(byte(gen)));
  return s;
}

// Lines with export tags and random content: control bytes, NUL, 0x1A,
// mark bytes, commas and every kind of line end.
std::string RandomExport(size_t lines, unsigned seed) {
  std::mt19937 gen(seed);
  // "PT" without its blank and the empty tag let random content run into the tag. A line starting
  // "PTX" can open the first article but never counts as a later one.
  const char* tags[] = {"PT ", "CR ", "   ", "AU ", "TI ", "C1 ", "TC ",
                        "NR ", "DE ", "WC ", "AB ", "ER ", "PT",  ""};
  const char* ends[] = {"\n", "\r\n", "\r", "\r\r\n"};
  // Both bounds of the distribution are inclusive, hence the size less one.
  std::uniform_int_distribution<size_t> tag(0, std::size(tags) - 1);
  std::uniform_int_distribution<size_t> end(0, std::size(ends) - 1);
  std::uniform_int_distribution<int> length(0, 400);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> kind(0, 9);
  std::string s;
  for (size_t i = 0; i < lines; ++i) {
    s += tags[tag(gen)];
    // The first draw picks the kind of line and a second, separate draw its length. Draws of 120
    // and 200 give 200 / 4 = 50 steps; 380 and 200 give 200. Most lines thus stay short, at 100
    // steps or fewer.
    const int n = length(gen) < 350 ? length(gen) / 4 : length(gen);
    for (int k = 0; k < n; ++k) {
      // Of ten values one gives a comma, one a byte of any value, line ends included, one the
      // start of a year, and seven a capital letter. Some steps add two bytes, so a line can be
      // longer than n.
      const int what = kind(gen);
      if (what == 0)
        s += ", ";
      else if (what == 1)
        s += static_cast<char>(byte(gen));
      else if (what == 2)
        s += "19";
      else
        s += static_cast<char>('A' + byte(gen) % 26);
    }
    // A reference ending this way may have its DOI on the next line, which here holds random
    // content.
    if (kind(gen) == 0) s += ", DOI";
    if (kind(gen) == 0) s += "|||";
    s += ends[end(gen)];
  }
  return s;
}

std::string LongLines() {
  // The long runs sit in a title, an abstract and the middle of a reference, with ordinary
  // references after them that must still go to the right article.
  return "PT J\n"
         "TI " +
         std::string(1500, 't') +
         "\n"
         "AB " +
         std::string(5000, 'a') +
         "\n"
         "CR Abel K, 1998, J " +
         std::string(3000, 'j') +
         ", V1, P1\n"
         "   Berg T, 1987, J TWO, V2, P2\n"
         "UT WOS:1\n"
         "ER\n"
         "\n"
         "PT J\n"
         "CR Cruz M, 2001, J THREE, V3, P3\n"
         "ER\n";
}

// Benchmarks ask for the time of each stage through LUMBRAK_STAGE_TIMES: the
// log gets one line per stage, and the run leaves the same files, byte for
// byte, as a run without it.
TEST(ImportEndToEnd, StageTimesLogChangesNoOutput) {
  TempDir plain;
  TempDir logged;
  // The log has a folder of its own, so that it does not show up as a difference when the two run
  // folders are compared.
  TempDir log_dir;
  const std::string input = Export();
  WriteFile(plain.File("data.txt"), input);
  WriteFile(logged.File("data.txt"), input);
  // Both runs get the same date, since a dBASE table header carries the date of its last update.
  setenv("LUMBRAK_DATE", "20260101", 1);
  const RunResult a = RunLumbrak(plain.path(), kImportRemove);
  setenv("LUMBRAK_STAGE_TIMES", log_dir.File("stages.txt").c_str(), 1);
  const RunResult b = RunLumbrak(logged.path(), kImportRemove);
  // The variables are cleared before the first ASSERT, which would leave the test at once and let
  // them reach later tests in this process.
  unsetenv("LUMBRAK_STAGE_TIMES");
  unsetenv("LUMBRAK_DATE");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);

  // The same files, byte for byte (not printed: they are large).
  EXPECT_TRUE(FolderFiles(plain.path()) == FolderFiles(logged.path()));

  // "<stage>\t<seconds>" lines, the stages in the order they ran.
  std::istringstream lines(ReadFile(log_dir.File("stages.txt")));
  std::vector<std::string> stages;
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    // Without a tab the position arithmetic below would wrap round to the start of the line, so
    // the test stops here.
    ASSERT_NE(tab, std::string::npos) << line;
    char* end = nullptr;
    const double seconds = std::strtod(line.c_str() + tab + 1, &end);
    // strtod stops at the first character it can't use; ending on the terminator means nothing
    // follows the number.
    EXPECT_EQ(*end, '\0') << line;
    EXPECT_GE(seconds, 0.0) << line;
    stages.push_back(line.substr(0, tab));
  }
  // Guards the indexing and back() below, which need a filled vector.
  ASSERT_GE(stages.size(), 4u);
  EXPECT_EQ(stages[0], "normalising data.txt");
  EXPECT_EQ(stages[1], "loading the line table");
  EXPECT_EQ(stages.back(), "network file");
}

// A data.txt the import would make no article of is refused before
// anything is written, on the screen and on standard error; so is such a
// file named as an export. The folder is left as it was.
TEST(ImportEndToEnd, AFileWithoutRecordsIsRefused) {
  const struct {
    const char* name;
    std::string bytes;
    std::string looks;  // what the refusal says the file looks like
  } cases[] = {
      {"empty", "", " (it is empty)"},
      {"Scopus CSV", "\xEF\xBB\xBF" "Authors,Author(s) ID,Title,Year\n"
                     "\"Abel K.\",\"1;\",\"Counting\",2019\n",
       " (it looks like a CSV file)"},
      {"RIS", "TY  - JOUR\r\nAU  - Abel, K\r\nTI  - Counting\r\nER  - \r\n",
       " (it looks like an RIS file)"},
      {"BibTeX", "\n@Article{abel2019,\n  title = {Counting},\n}\n",
       " (it looks like a BibTeX file)"},
      {"PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", " (it looks like a PDF file)"},
      {"random bytes", RandomBytes(64 * 1024, 1),
       " (it does not look like text)"},
      {"plain text without records",
       "FN Clarivate Analytics Web of Science\nVR 1.0\nEF\n",
       " (it is a plain-text export without records)"},
      {"tab-delimited without rows", "PT\tAU\tTI\r\n\r\n",
       " (it is a tab-delimited export without records)"},
      {"a last PT line", "PT J", " (it is a plain-text export without records)"},
      {"notes", "Search of 3 March\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("data.txt"), c.bytes);
    const Folder before = FolderFiles(dir.path());
    const RunResult keyed = RunLumbrak(dir.path(), kImportRemove);
    EXPECT_EQ(keyed.status, 1);
    EXPECT_EQ(keyed.err, "\r\nStopped: data.txt holds no Web of Science record" +
                             c.looks);
    EXPECT_NE(keyed.out.find("@19,3 data.txt holds no Web of Science record."),
              std::string::npos)
        << keyed.out;
    if (!c.looks.empty()) {
      EXPECT_NE(keyed.out.find("@20,3 " + c.looks.substr(1)), std::string::npos);
    }
    EXPECT_TRUE(FolderFiles(dir.path()) == before);

    TempDir other;
    const RunResult named = RunLumbrakWithArgs(other.path(), {dir.File("data.txt")});
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(named.err, "lumbrak: '" + dir.File("data.txt") +
                             "' holds no Web of Science record" + c.looks + "\n");
    EXPECT_TRUE(FolderFiles(other.path()).empty());
  }
}

class ImportRobustness : public ::testing::TestWithParam<RobustCase> {};

TEST_P(ImportRobustness, CompletesWithOneArticlePerRecord) {
  TempDir dir;
  WriteFile(dir.File("data.txt"), GetParam().input);
  const RunResult run = RunLumbrak(dir.path(), kImportKeep);
  ASSERT_EQ(run.status, 0) << run.err;

  // The expectations come from data2.txt, not from the input, because normalising may break lines
  // or change their ends.
  const std::vector<std::string> lines =
      CrLfFileLines(ReadFile(dir.File("data2.txt")));
  EXPECT_EQ(ReadDbf(dir.File("data.dbf")).count(),
            static_cast<int64_t>(lines.size()));
  const DbfFile core = ReadDbf(dir.File("core.dbf"));
  const DbfFile cr = ReadDbf(dir.File("cr.dbf"));
  // For the small export, the first "PT J" opens article 1 and two later ones make it 3. An empty
  // file gives 0, yet core.dbf must still be there to read.
  EXPECT_EQ(core.count(), ExpectedArticles(lines));
  // An ASSERT inside this helper leaves only the helper, so the check after it still runs.
  CheckArticleNumbers(core, cr);
  EXPECT_TRUE(FileExists(dir.File("mtrx.net")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRobustness,
    ::testing::Values(
        RobustCase{"CrLfLineEnds", ToCrLf(Export())},
        RobustCase{"CrOnlyLineEnds",
                   [] {
                     std::string s = Export();
                     for (char& c : s)
                       if (c == '\n') c = '\r';
                     return s;
                   }()},
        RobustCase{"Utf16Mark", "\xFF\xFE" + Export()},
        RobustCase{"NoFinalLineEnd", Export().substr(0, Export().size() - 4)},
        RobustCase{"ConcatenatedExports",
                   "\xEF\xBB\xBF" + Export() + "\xEF\xBB\xBF" + Export()},
        RobustCase{"LinesOfThousandsOfBytes", LongLines()},
        RobustCase{
            "NulAndEofBytesInside",
            "PT J\nTI a\0b\nCR A, 2001, J\x1AONE, V1\nUT \x1A\nER\nPT J\n"
            "CR B, 2002, J TWO\n\x1A"},
        RobustCase{"RandomExport", RandomExport(3000, 2)}),
    [](const ::testing::TestParamInfo<RobustCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace lumbrak::testing
