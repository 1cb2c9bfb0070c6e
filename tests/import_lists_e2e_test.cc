// End-to-end tests of the import stages after the article records: joined
// multi-line fields and the name lists, addresses with their author links,
// keyword and category lists with citation labels, and abstract.txt. Each
// test writes a small export as data.txt into a fresh folder, runs the real
// program and reads the tables and files it leaves there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/dbf_reader.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::CopyFile;
using testing::CorpusFiles;
using testing::DbfFile;
using testing::FileExists;
using testing::ReadDbf;
using testing::ReadFile;
using testing::RunLumbrak;
using testing::RunPython;
using testing::RunResult;
using testing::SourceDir;
using testing::TempDir;
using testing::WriteFile;

// Import (Enter keeps "N"), no duplicate removal ("n" fills the second field
// and ends the read), then any key after the import's introduction. Without
// duplicate removal the article table and its memo file stay as the import
// left them.
constexpr std::string_view kImportKeep = "\rn\r";

using Lines = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

std::string CrLf(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// An export: header lines, then each record as "PT J", its lines, "ER" and
// an empty line, then "EF".
std::string Export(const std::vector<Lines>& records) {
  Lines lines = {"FN Clarivate Analytics Web of Science", "VR 1.0"};
  for (const Lines& r : records) {
    lines.push_back("PT J");
    lines.insert(lines.end(), r.begin(), r.end());
    lines.push_back("ER");
    lines.push_back("");
  }
  lines.push_back("EF");
  return CrLf(lines);
}

std::string Blanks(size_t n) { return std::string(n, ' '); }
std::string Pad210(std::string_view s) {
  return std::string(s) + Blanks(210 - s.size());
}

class ImportRun {
 public:
  explicit ImportRun(std::string_view data_txt,
                     std::string_view keys = kImportKeep) {
    WriteFile(dir_.File("data.txt"), data_txt);
    result_ = RunLumbrak(dir_.path(), keys);
  }
  explicit ImportRun(const std::vector<Lines>& records)
      : ImportRun(Export(records)) {}

  const RunResult& result() const { return result_; }
  const TempDir& dir() const { return dir_; }
  std::string File(std::string_view name) const {
    return ReadFile(dir_.File(name));
  }
  DbfFile Table(std::string_view name) const {
    return ReadDbf(dir_.File(std::string(name) + ".dbf"));
  }
  // The values (Value() of the reader) of the named fields, record by record.
  Rows Values(std::string_view table, const Lines& fields) const {
    const DbfFile t = Table(table);
    Rows rows;
    for (int64_t r = 0; r < t.count(); ++r) {
      std::vector<std::string> row;
      for (const std::string& f : fields) row.push_back(t.Value(r, f));
      rows.push_back(row);
    }
    return rows;
  }
  // The text of a memo field of core: from its block to the first 0x1A.
  std::string CoreMemo(int64_t record, std::string_view field) const {
    const std::string ref = Table("core").Value(record, field);
    if (ref.empty()) return "";
    const std::string dbt = File("core.dbt");
    const size_t at = std::stoul(ref) * 512;
    const size_t end = dbt.find('\x1a', at);
    return dbt.substr(at, end == std::string::npos ? end : end - at);
  }

 private:
  TempDir dir_;
  RunResult result_;
};

#define ASSERT_RAN(run) \
  ASSERT_EQ((run).result().status, 0) << (run).result().err

// A filler line (an unknown tag, passed over by every stage) that makes
// `so_far` plus itself a multiple of 100 bytes long, so that the next line
// starts a block of the normalisation.
std::string AlignToBlock(const std::string& so_far) {
  size_t len = so_far.size() + 2 + 5;  // CR LF, "ZZ " and two x
  const size_t fill = (100 - len % 100) % 100;
  return "ZZ xx" + std::string(fill, 'x');
}

// ---------------------------------------------------------------------------
// Multi-line fields and name lists

TEST(MultiLineFields, TitleJoinAtTagLineAndContinuationBreaks) {
  ImportRun run({
      {"AU Smith, J", "   Doe, A", "TI A study of citation netw|||",
       "   orks", "SO JOURNAL OF", "   EXAMPLES"},
      {"TI A study of", "   citation netw|||", "   orks"},
      {"WC A study of citation netw|||", "   orks"},
      {"WC A study of", "   citation netw|||", "   orks"},
  });
  ASSERT_RAN(run);
  EXPECT_EQ(run.Values("core", {"nr", "ti", "so", "wc"}),
            (Rows{{"n1", "A study of citation networks", "JOURNAL OF EXAMPLES",
                   ""},
                  {"n2", "A study of citation netw orks", "", ""},
                  {"n3", "", "", "A study of citation netw||| orks"},
                  {"n4", "", "", "A study of citation netw||| orks"}}));
  EXPECT_EQ(run.Values("au", {"nr", "au", "aunr"}),
            (Rows{{"n1", "Smith, J", "1"}, {"n1", "Doe, A", "2"}}));
}

TEST(MultiLineFields, LongTitleBrokenByNormalisationIsRejoined) {
  // A title line of 150 characters that starts a 100-byte block: the
  // normalisation breaks it after its first 97 characters of text.
  std::string title;
  for (int i = 0; title.size() < 147; ++i) title += "word" + std::to_string(i) + " ";
  title.resize(147);
  title.back() = 'z';
  std::string head = CrLf({"FN Clarivate Analytics Web of Science", "VR 1.0",
                           "PT J", "AU Smith, J"});
  head += CrLf({AlignToBlock(head)});
  ASSERT_EQ(head.size() % 100, 0u);
  const std::string data = head + CrLf({"TI " + title, "SO J", "ER", "", "EF"});
  ImportRun run(data);
  ASSERT_RAN(run);
  // The break really happened: the line table holds the marker.
  ASSERT_NE(run.File("data2.txt").find("|||\r\n   "), std::string::npos);
  EXPECT_EQ(run.Table("core").Value(0, "ti"), title);
}

TEST(MultiLineFields, FieldWidthsMemosAndFunding) {
  const std::string a(90, 'a'), b(90, 'b'), c(90, 'c');
  const std::string long_name(85, 'n');
  ImportRun run({
      {"TI " + a, "   " + b, "   " + c, "AB " + a, "   " + b, "   " + c,
       "SO " + a, "   " + b, "FU Grant A", "   Grant B", "FX Funding text",
       "AU " + long_name},
  });
  ASSERT_RAN(run);
  const DbfFile core = run.Table("core");
  const std::string joined = a + " " + b + " " + c;
  EXPECT_EQ(core.Value(0, "ti"), joined.substr(0, 254));
  EXPECT_EQ(core.Value(0, "so"), (a + " " + b).substr(0, 154));
  // The abstract keeps the whole text, the last line's filling blanks too.
  EXPECT_EQ(run.CoreMemo(0, "ab"), a + " " + b + " " + Pad210(c));
  // Funding: the whole text in the memo only after continuation lines.
  EXPECT_EQ(core.Value(0, "fu"), "Grant A Grant B");
  EXPECT_EQ(run.CoreMemo(0, "fu_long"), "Grant A Grant B");
  EXPECT_EQ(core.Value(0, "fx"), "Funding text");
  EXPECT_EQ(core.Raw(0, "fx_long"), Blanks(10));
  EXPECT_EQ(run.Values("au", {"au"}), (Rows{{long_name.substr(0, 80)}}));
}

TEST(MultiLineFields, EveryAbstractLineStoresTheJoinedValueAgain) {
  // The abstract is stored after its tag line and after each continuation
  // line; an empty line is a continuation line whose data is blank.
  ImportRun run({{"AB Alpha beta", "   gamma", ""}});
  ASSERT_RAN(run);
  const std::string texts[] = {
      Pad210("Alpha beta"),
      "Alpha beta " + Pad210("gamma"),
      "Alpha beta gamma " + Blanks(210),
  };
  std::string expected_tail;
  for (int block = 1; block <= 3; ++block) {
    expected_tail += texts[block - 1] + "\x1a\x1a";
    if (block < 3) expected_tail.resize(block * 512, '\0');
  }
  const std::string dbt = run.File("core.dbt");
  ASSERT_GE(dbt.size(), 512u);
  EXPECT_EQ(dbt.substr(512), expected_tail);
  EXPECT_EQ(dbt.substr(0, 4), std::string("\x04\0\0\0", 4));
  EXPECT_EQ(run.Table("core").Raw(0, "ab"), "         3");
}

TEST(MultiLineFields, NameListsWithPositionsAndEmptyLines) {
  ImportRun run({
      {"AU Smith, J", "   Doe, A", "", "AF Smith, John", "   Doe, Anna",
       "EM smith@example.org; doe@example.org", "TI T"},
      {"AU Lee, K", "DE not a name list", "   continuation of DE"},
  });
  ASSERT_RAN(run);
  EXPECT_EQ(run.Values("au", {"nr", "au", "aunr"}),
            (Rows{{"n1", "Smith, J", "1"},
                  {"n1", "Doe, A", "2"},
                  {"n1", "", "3"},
                  {"n2", "Lee, K", "1"}}));
  EXPECT_EQ(run.Values("af", {"nr", "au", "aunr"}),
            (Rows{{"n1", "Smith, John", "1"}, {"n1", "Doe, Anna", "2"}}));
  EXPECT_EQ(run.Values("em", {"nr", "au", "aunr"}),
            (Rows{{"n1", "smith@example.org; doe@example.org", "1"}}));
  EXPECT_TRUE(FileExists(run.dir().File("au.ntx")));
}

// ---------------------------------------------------------------------------
// Addresses and address-author links

TEST(Addresses, AddressesReprintsCountriesAndLinks) {
  ImportRun run({
      // n1: the example address with its two authors, and a reprint address.
      {"AU Abel, K", "   Berg, T", "AF Abel, Karl", "   Berg, Tina",
       "C1 [Abel, Karl; Berg, Tina] Univ Somewhere, Dept Testing, "
       "Springfield, IL 99999 USA.",
       "RP Abel, K (reprint author), Univ Somewhere, Dept Testing, "
       "Springfield, IL 99999 USA."},
      // n2: a corresponding author is no reprint address: no country.
      {"AF Berg, Tina",
       "RP Berg, T (corresponding author), Univ Elsewhere, Rome, Italy."},
      // n3: an empty reprint item uses up its number; a period cuts.
      {"RP Cole, A (reprint author), Inst X, Haifa, Israel; ; Cole, A. Inst "
       "Y, Paris, France"},
      // n4: country rules.
      {"C1 Hebrew Univ, Dept Math, JERUSALEM.", "   Tel Aviv Univ, Tel Aviv, "
       "Israel.", "   Stanford Univ, Stanford, CA 94305",
       "   Univ Coll London, London, UK.", "   Some Inst, usa",
       "   Lonely address without comma"},
      // n5: an address of its author list only; a name twice in af.
      {"AF Dahl, Roald", "   Dahl, Roald", "C1 [Dahl, Roald]",
       "   [Dahl, Roald] Univ Cardiff, Cardiff, Wales."},
      // n6: an article without addresses.
      {"TI Nothing here"},
  });
  ASSERT_RAN(run);
  EXPECT_EQ(
      run.Values("cs", {"nr", "csnr", "cs", "country"}),
      (Rows{{"n1", "1",
             "Univ Somewhere, Dept Testing, Springfield, IL 99999 USA", "USA"},
            {"n4", "1", "Hebrew Univ, Dept Math, JERUSALEM", "USA"},
            {"n4", "2", "Tel Aviv Univ, Tel Aviv, Israel", "Israel"},
            {"n4", "3", "Stanford Univ, Stanford, CA 94305", "USA"},
            {"n4", "4", "Univ Coll London, London, UK", "UK"},
            {"n4", "5", "Some Inst, usa", "usa"},
            {"n4", "6", "Lonely address without comma",
             "Lonely address without comma"},
            {"n5", "2", "Univ Cardiff, Cardiff, Wales", "Wales"}}));
  EXPECT_EQ(
      run.Values("rp", {"nr", "csnr", "cs", "country"}),
      (Rows{{"n1", "1",
             "Abel, K (reprint author), Univ Somewhere, Dept Testing, "
             "Springfield, IL 99999 USA",
             "USA"},
            {"n2", "1",
             "Berg, T (corresponding author), Univ Elsewhere, Rome, Italy",
             ""},
            {"n3", "1", "Cole, A (reprint author), Inst X, Haifa, Israel",
             "Israel"},
            {"n3", "3", "Cole, A", ""}}));
  EXPECT_EQ(run.Values("csau", {"nr", "afnr", "csnr"}),
            (Rows{{"n1", "1", "1"},
                  {"n1", "2", "1"},
                  {"n5", "1", "1"},
                  {"n5", "2", "1"},
                  {"n5", "1", "2"},
                  {"n5", "2", "2"}}));
  // rp has exactly the fields of cs.
  const DbfFile rp = run.Table("rp");
  ASSERT_EQ(rp.fields.size(), 4u);
  EXPECT_EQ(rp.fields[3].name, "COUNTRY");
  EXPECT_TRUE(FileExists(run.dir().File("au8.ntx")));
  EXPECT_TRUE(FileExists(run.dir().File("au9.ntx")));
}

TEST(Addresses, NameLookupInFullNamesAndCapitalisedShortNames) {
  ImportRun run({
      // n1, n2: a full name shared by two articles links each article's own
      // position only.
      {"AF Abel, Karl", "C1 [Abel, Karl] Inst A, Oslo, Norway."},
      {"AF Zeta, Zoe", "   Abel, Karl", "C1 [Abel, Karl] Inst B, Oslo, Norway."},
      // n3..n5: no full names; the short form SMITH, JO is compared with au
      // exactly. The walk from the first SMITH, JO stops at n4's mixed-case
      // row, so n5 links nothing although its row is in capitals.
      {"AU SMITH, JO", "C1 [Smith, John] Inst C, Oslo, Norway."},
      {"AU Smith, JO", "C1 [Smith, John] Inst D, Oslo, Norway."},
      {"AU SMITH, JO", "C1 [Smith, John] Inst E, Oslo, Norway."},
      // n6: af holds only a longer name beginning with the sought one: no
      // link and no second search in au.
      {"AU YOUNG, A", "AF Young, Anna Maria",
       "C1 [Young, Anna] Inst F, Bergen, Norway."},
      // n7: a list without "]" links only blank names: none here.
      {"AF Abel, Karl", "C1 [Abel, Karl Inst G, Oslo, Norway."},
      // n8, n9: the short form keeps two characters after the ", ": BERG, TI
      // links BERG, TI but not BERG, T.
      {"AU BERG, T", "C1 [Berg, Tina] Inst H, Oslo, Norway."},
      {"AU BERG, TI", "C1 [Berg, Tina] Inst I, Oslo, Norway."},
      // n10: a name without ", " is sought by its first three characters.
      {"AU ABE", "C1 [Abel,Karl] Inst J, Oslo, Norway."},
  });
  ASSERT_RAN(run);
  EXPECT_EQ(run.Values("csau", {"nr", "afnr", "csnr"}),
            (Rows{{"n1", "1", "1"},
                  {"n2", "2", "1"},
                  {"n3", "1", "1"},
                  {"n9", "1", "1"},
                  {"n10", "1", "1"}}));
  EXPECT_EQ(run.Values("cs", {"nr", "cs"})[6],
            (std::vector<std::string>{"n7", "[Abel, Karl Inst G, Oslo, Norway"}));
}

TEST(Addresses, BrokenAddressesAreJoined) {
  ImportRun run({
      // Without author list, broken twice: only the first following piece
      // is joined; the second is an address of its own.
      {"C1 Univ A, Dept|||", "   B, Street|||", "   C, Paris, France"},
      // With author list: every broken piece and the last one are joined.
      {"AF Abel, Karl", "   Berg, Tina", "C1 [Abel, Karl; Ber|||",
       "   g, Tina] Univ X, Ci|||", "   ty, Germany"},
      // A last piece holding "[" is neither joined nor an address.
      {"AF Abel, Karl", "C1 [Abel, Karl] Univ A|||",
       "   [Berg, Tina] Univ B, Oslo, Norway.", "   Univ C, Oslo, Norway."},
  });
  ASSERT_RAN(run);
  EXPECT_EQ(run.Values("cs", {"nr", "csnr", "cs"}),
            (Rows{{"n1", "1", "Univ A, DeptB, Street"},
                  {"n1", "2", "C, Paris, France"},
                  {"n2", "1", "Univ X, City, Germany"},
                  {"n3", "1", "Univ A"},
                  {"n3", "2", "Univ C, Oslo, Norway"}}));
  EXPECT_EQ(run.Values("csau", {"nr", "afnr", "csnr"}),
            (Rows{{"n2", "1", "1"}, {"n2", "2", "1"}, {"n3", "1", "1"}}));
}

TEST(Addresses, ArticlesStayInStepWithTheArticleTable) {
  // Each record's addresses belong to that record, also when the file
  // starts with a byte-order mark (its first byte stays in the first tag)
  // and when an address that ends in a marker is the record's last line.
  const std::string data =
      "\xEF\xBB\xBF" +
      CrLf({"PT J", "AF Abel, Karl", "C1 [Abel, Karl] Univ A, Paris, France|||",
            "PT J", "AF Abel, Karl", "C1 Univ B, Rome, Italy|||", "PT J",
            "AF Abel, Karl", "C1 [Abel, Karl] Univ C, Oslo, Norway.", "ER",
            "", "EF"});
  ImportRun run(data);
  ASSERT_RAN(run);
  EXPECT_EQ(run.Values("core", {"nr"}), (Rows{{"n1"}, {"n2"}, {"n3"}}));
  EXPECT_EQ(run.Values("cs", {"nr", "csnr", "cs", "country"}),
            (Rows{{"n1", "1", "Univ A, Paris, France", "France"},
                  {"n2", "1", "Univ B, Rome, Italy", "Italy"},
                  {"n3", "1", "Univ C, Oslo, Norway", "Norway"}}));
  EXPECT_EQ(run.Values("csau", {"nr", "afnr", "csnr"}),
            (Rows{{"n1", "1", "1"}, {"n3", "1", "1"}}));
}

// ---------------------------------------------------------------------------
// Keyword and category lists, citation labels

TEST(KeywordLists, ListsAreSplitIntoNumberedRows) {
  const std::string long_category(70, 'X');
  const std::string long_keyword(85, 'k');
  ImportRun run({
      {"DE citation analysis; networks; journals", "ID ALPHA; ; BETA;",
       "WC Information Science & Library Science; Computer Science, "
       "Interdisciplinary Applications"},
      {"DE one;two; three", "ID  leading blank",
       "WC " + long_category + "; Short"},
      {"DE " + long_keyword},
      {"TI no lists"},
  });
  ASSERT_RAN(run);
  EXPECT_EQ(run.Values("de", {"nr", "au", "aunr"}),
            (Rows{{"n1", "citation analysis", "1"},
                  {"n1", "networks", "2"},
                  {"n1", "journals", "3"},
                  {"n2", "one", "1"},
                  {"n2", "wo", "2"},
                  {"n2", "three", "3"},
                  {"n3", long_keyword.substr(0, 80), "1"}}));
  EXPECT_EQ(run.Values("id", {"nr", "au", "aunr"}),
            (Rows{{"n1", "ALPHA", "1"}, {"n1", "", "2"}, {"n1", "BETA", "3"}}));
  EXPECT_EQ(run.Values("wc", {"nr", "wc", "wcnr"}),
            (Rows{{"n1", "Information Science & Library Science", "1"},
                  {"n1", "Computer Science, Interdisciplinary Applications",
                   "2"},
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

TEST(KeywordLists, OldListFilesAndScTableAreReplaced) {
  TempDir dir;
  WriteFile(dir.File("sc.dbf"), "not a table");
  WriteFile(dir.File("de.dbf"), "not a table either");
  WriteFile(dir.File("data.txt"), Export({{"DE one", "WC Physics"}}));
  const RunResult r = RunLumbrak(dir.path(), kImportKeep);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(FileExists(dir.File("sc.dbf")));
  const DbfFile de = ReadDbf(dir.File("de.dbf"));
  ASSERT_EQ(de.count(), 1);
  EXPECT_EQ(de.Value(0, "au"), "one");
}

TEST(CitationLabels, LabelsFromFirstAuthorYearJournalVolumePage) {
  const std::string long_author(70, 'L');
  ImportRun run({
      {"AU Abel, K", "   Berg, T", "J9 J Appl Stud", "PY 1998", "VL 12",
       "BP 101"},
      {"J9 X", "PY 2001", "BP 5"},
      {"AU " + long_author, "J9 JOURNAL OF LONG NAMES", "PY 2020", "VL 1",
       "BP 1"},
      {"AU Abel, K", "J9 J Appl Stud", "PY 1998", "VL 12", "BP 101"},
  });
  ASSERT_RAN(run);
  const std::string long_label =
      long_author + ", 2020, JOURNAL OF LONG NAMES, V1, P1";
  EXPECT_EQ(run.Values("core", {"cr"}),
            (Rows{{"Abel K, 1998, J APPL STUD, V12, P101"},
                  {", 2001, X, V, P5"},
                  {long_label.substr(0, 80)},
                  {"Abel K, 1998, J APPL STUD, V12, P101"}}));
}

// ---------------------------------------------------------------------------
// abstract.txt

TEST(AbstractExport, OneLinePerArticleWithAnAbstract) {
  ImportRun run({
      {"AB First abstract."},
      {"TI No abstract"},
      {"AB Third ab|||", "   stract, rejoined."},
      {"AB  begins with a blank"},
  });
  ASSERT_RAN(run);
  EXPECT_EQ(run.File("abstract.txt"),
            "n1      | First abstract.\r\nn3      | Third abstract, rejoined.");
  EXPECT_EQ(run.File("temp.txt"),
            "\r\nn1      | First abstract.\r\nn3      | Third abstract, "
            "rejoined.");
}

TEST(AbstractExport, NoAbstractGivesEmptyFilesAndOneAbstractNoLineBreak) {
  TempDir dir;
  WriteFile(dir.File("abstract.txt"), "an earlier run's abstracts\r\n");
  WriteFile(dir.File("data.txt"), Export({{"TI A"}, {"TI B"}}));
  RunResult r = RunLumbrak(dir.path(), kImportKeep);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(FileExists(dir.File("temp.txt")));
  EXPECT_EQ(ReadFile(dir.File("temp.txt")), "");
  EXPECT_EQ(ReadFile(dir.File("abstract.txt")), "");

  ImportRun one(std::vector<Lines>{{"TI A"}, {"AB Only one."}});
  ASSERT_RAN(one);
  EXPECT_EQ(one.File("abstract.txt"), "n2      | Only one.");
}

TEST(AbstractExport, LongAbstractBrokenByNormalisationIsWhole) {
  // Long enough to be broken several times, wherever its blocks fall.
  std::string text;
  for (int i = 0; text.size() < 190; ++i) text += "sentence" + std::to_string(i) + " ";
  text += "end.";
  ImportRun run(Export({{"AB " + text}}));
  ASSERT_RAN(run);
  ASSERT_NE(run.File("data2.txt").find("|||\r\n   "), std::string::npos);
  EXPECT_EQ(run.File("abstract.txt"), "n1      | " + text);
}

TEST(AbstractExport, AbstractFileThatCannotBeCreatedIsReported) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("abstract.txt").c_str(), 0755), 0);
  WriteFile(dir.File("data.txt"), Export({{"AB Text."}}));
  // The error box is answered by the end of input: "Quit".
  const RunResult r = RunLumbrak(dir.path(), kImportKeep);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Create error: abstract.txt"), std::string::npos)
      << r.err;
}

// ---------------------------------------------------------------------------
// Real exports

// Checks the import tables of a folder against data2.txt and core, reading
// every table and memo with dbfread. Prints "OK" or the first failures.
constexpr const char* kCheckImportTables = R"PY(
import os, sys
from dbfread import DBF

folder = sys.argv[1]
def table(name):
    return list(DBF(os.path.join(folder, name + '.dbf'), encoding='latin-1',
                    char_decode_errors='strict', ignore_missing_memofile=False))

fails = []
def check(ok, what):
    if not ok and len(fails) < 20:
        fails.append(what)

raw = open(os.path.join(folder, 'data2.txt'), 'rb').read().decode('latin-1')
lines = raw.split('\r\n')
if lines and lines[-1] == '':
    lines.pop()  # the file ends with a line break
tags = [l[:3].ljust(3) for l in lines]
datas = [l[3:213].rstrip(' ') for l in lines]

# The expected name rows: one per line of an AU, AF or EM run.
expected = {'AU ': [], 'AF ': [], 'EM ': []}
i = 0
while i < len(lines) and 'PT' not in tags[i]:
    i += 1
i += 1
article = 1
while i < len(lines):
    tag = tags[i]
    if tag == 'PT ':
        article += 1
        i += 1
    elif tag in expected:
        pos = 1
        expected[tag].append(('n%d' % article, datas[i][:80].rstrip(' '), pos))
        i += 1
        while i < len(lines) and tags[i] == '   ':
            pos += 1
            expected[tag].append(('n%d' % article, datas[i][:80].rstrip(' '),
                                  pos))
            i += 1
    else:
        i += 1

core = table('core')
check(len(core) == article, 'core has %d records for %d articles'
      % (len(core), article))
core_by_nr = {r['NR']: r for r in core}
for tag, name in (('AU ', 'au'), ('AF ', 'af'), ('EM ', 'em')):
    rows = [(r['NR'], (r['AU'] or '').rstrip(' '), r['AUNR'])
            for r in table(name)]
    check(rows == expected[tag], '%s rows differ from the %s lines' % (name, tag))

for name, source, element, position in (('de', 'DE', 'AU', 'AUNR'),
                                        ('id', 'ID', 'AU', 'AUNR'),
                                        ('wc', 'WC', 'WC', 'WCNR')):
    by_nr = {}
    for r in table(name):
        by_nr.setdefault(r['NR'], []).append(r)
    for nr, rows in by_nr.items():
        check(nr in core_by_nr, '%s row of unknown article %s' % (name, nr))
        value = core_by_nr.get(nr, {}).get(source) or ''
        check([r[position] for r in rows] == list(range(1, len(rows) + 1)),
              '%s positions of %s' % (name, nr))
        for r in rows:
            check((r[element] or '').rstrip(' ') in value,
                  '%s element of %s not in core' % (name, nr))
    for nr, r in core_by_nr.items():
        value = r[source] or ''
        check((nr in by_nr) == (value[:1] > ' '),
              '%s rows of %s do not match its field' % (name, nr))

positions = set()
for name in ('af', 'au'):
    positions |= {(r['NR'], r['AUNR']) for r in table(name)}
for r in table('csau'):
    check((r['NR'], r['AFNR']) in positions,
          'csau row %s/%s has no author' % (r['NR'], r['AFNR']))
    check(r['CSNR'] >= 1, 'csau address number')
for name in ('cs', 'rp'):
    for r in table(name):
        check(r['NR'] in core_by_nr, '%s row of unknown article' % name)
        check(r['CSNR'] >= 1, '%s address number' % name)
        cs = r['CS'] or ''
        if name == 'cs':
            check(cs != '' and cs[0] >= ' ', 'blank cs row left')

# Every table the run left, memo fields included, reads as a dBASE table.
for name in sorted(os.listdir(folder)):
    if name.endswith('.dbf'):
        try:
            table(name[:-4])
        except Exception as e:
            check(False, '%s does not read: %s' % (name, e))

abstracts = open(os.path.join(folder, 'abstract.txt'), 'rb').read()
abstracts = abstracts.decode('latin-1')
with_abstract = [r['NR'] for r in core
                 if (r['AB'] or '').replace('||| ', '')[:1] > ' ']
got = [l[:8].rstrip(' ') for l in abstracts.split('\r\n')] if abstracts else []
check(got == with_abstract, 'abstract.txt lines do not match core')
print('OK' if not fails else '\n'.join(fails))
)PY";

TEST(ImportListsCorpus, RealExportsGiveConsistentTables) {
  const std::vector<std::string> files = CorpusFiles();
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    TempDir dir;
    CopyFile(file, dir.File("data.txt"));
    const RunResult r = RunLumbrak(dir.path(), kImportKeep);
    ASSERT_EQ(r.status, 0) << r.err;
    int status = 0;
    const std::string out = RunPython(kCheckImportTables, {dir.path()}, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "OK\n");
  }
}

}  // namespace
}  // namespace lumbrak
