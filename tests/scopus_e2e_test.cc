// Scopus CSV exports, as data.txt and as exports named: the real binary
// makes the tables of their records, with the references in the Web of
// Science form, and refuses what it cannot read whole before it writes
// anything (an export named) or with the tables marked unfinished (a
// data.txt found damaged).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/dbf_reader.h"
#include "tests/test_util.h"

namespace lumbrak::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kImport = {"--import", "--remove-duplicates"};

std::vector<std::string> Args(std::vector<std::string> exports) {
  std::vector<std::string> args = kImport;
  args.insert(args.end(), exports.begin(), exports.end());
  return args;
}

std::string ScopusDir() { return CorpusDir() + "/../scopus"; }

std::vector<std::string> ScopusExports() {
  std::vector<std::string> out;
  if (!fs::is_directory(ScopusDir())) return out;
  for (const auto& e : fs::directory_iterator(ScopusDir()))
    if (e.path().extension() == ".csv") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// tests/check_scopus.py on a folder's tables against the export they came
// from: its first line, "OK" when every check holds, and its figures.
std::string CheckScopus(const std::string& dir, const std::string& csv,
                        const std::string& pair = "") {
  std::vector<std::string> args = {dir, csv};
  if (!pair.empty()) args.push_back(pair);
  int status = 0;
  const std::string out =
      RunPython(ReadFile(SourceDir() + "/tests/check_scopus.py"), args, &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

TEST(ScopusEndToEnd, TheWorkedExample) {
  TempDir dir;
  WriteFile(dir.File("data.txt"),
            "\xEF\xBB\xBF\"Authors\",\"Author(s) ID\",\"Title\",\"Year\","
            "\"Source title\",\"References\",\"Abbreviated Source Title\","
            "\"Document Type\",\"EID\"\n"
            "\"Ann A.\",\"1\",\"One\",\"2020\",\"Journal of Informetrics\","
            "\"Smith J., A study, Journal of Informetrics, 5, pp. 1-10, (2011); "
            "Ng H., Waves, Nature Physics, 3, pp. 4-5, (2010)\",\"J. "
            "Informetr.\",\"Article\",\"2-s2.0-1\"\n"
            "\"Bob B.\",\"2\",\"Two\",\"2021\",\"Scientometrics\",\"Lee K., "
            "Other, J. Informetr., 6, 2, pp. 2-3, (2012); The global epidemic "
            "of low back pain, Lancet Rheumatol, 5, (2023)\",\"\",\"Article\","
            "\"2-s2.0-2\"\n");
  const RunResult r = RunLumbrakWithArgs(dir.path(), kImport);
  ASSERT_EQ(r.status, 0) << r.err;
  const DbfFile cr = ParseDbf(ReadFile(dir.File("cr.dbf")), "cr.dbf");
  std::vector<std::string> refs;
  for (int64_t i = 0; i < cr.count(); ++i)
    refs.push_back(cr.Value(i, "nr") + " " + cr.Value(i, "cr") + " | " +
                   cr.Value(i, "journalcr"));
  EXPECT_EQ(refs, (std::vector<std::string>{
                      "n1 Smith J, 2011, JOURNAL OF INFORMETRICS, V5, P1 | "
                      "JOURNAL OF INFORMETRICS",
                      "n1 Ng H, 2010, NATURE PHYSICS, V3, P4 | NATURE PHYSICS",
                      "n2 Lee K, 2012, J INFORMETR, V6, P2 | J INFORMETR",
                      "n2 [Anonymous], 2023, LANCET RHEUMATOL, V5 | LANCET "
                      "RHEUMATOL"}));
  const DbfFile core = ParseDbf(ReadFile(dir.File("core.dbf")), "core.dbf");
  ASSERT_EQ(core.count(), 2);
  EXPECT_EQ(core.Value(0, "j9"), "J INFORMETR");
  const std::string net = ReadFile(dir.File("mtrx.net"));
  EXPECT_EQ(net.substr(0, net.find('\r')), "*Vertices 6   2");
  // data.txt itself is left as it was.
  EXPECT_EQ(ReadFile(dir.File("data.txt")).substr(0, 4), "\xEF\xBB\xBF\"");
}

TEST(ScopusEndToEnd, EveryRealExportBothWaysIn) {
  if (const std::string missing = CorpusMissing(); !missing.empty())
    GTEST_SKIP() << missing;
  const std::vector<std::string> exports = ScopusExports();
  ASSERT_FALSE(exports.empty()) << "no Scopus exports in " << ScopusDir();
  for (const std::string& csv : exports) {
    const std::string pair =
        fs::path(csv).stem() == "s05" ? ScopusDir() + "/s05-wos-tab-delimited.txt" : "";
    TempDir as_data, as_argument;
    CopyFile(csv, as_data.File("data.txt"));
    const RunResult a = RunLumbrakWithArgs(as_data.path(), kImport);
    ASSERT_EQ(a.status, 0) << csv << ": " << a.err;
    EXPECT_EQ(CheckScopus(as_data.path(), csv, pair).substr(0, 3), "OK\n") << csv;
    const RunResult b = RunLumbrakWithArgs(as_argument.path(), Args({csv}));
    ASSERT_EQ(b.status, 0) << csv << ": " << b.err;
    EXPECT_EQ(CheckScopus(as_argument.path(), csv, pair).substr(0, 3), "OK\n") << csv;
    // The same tables either way.
    for (const char* t : {"core.dbf", "cr.dbf", "au.dbf", "csau.dbf"})
      EXPECT_EQ(ReadFile(as_data.File(t)), ReadFile(as_argument.File(t)))
          << csv << " " << t;
  }
}

TEST(ScopusEndToEnd, SeveralExportsAreJoinedInTheirOrder) {
  if (const std::string missing = CorpusMissing(); !missing.empty())
    GTEST_SKIP() << missing;
  TempDir dir;
  const RunResult r = RunLumbrakWithArgs(
      dir.path(), Args({ScopusDir() + "/s12.csv", ScopusDir() + "/s05.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const DbfFile core = ParseDbf(ReadFile(dir.File("core.dbf")), "core.dbf");
  ASSERT_EQ(core.count(), 8 + 45);
  EXPECT_EQ(core.Value(0, "ut"), "2-s2.0-105030721984");
  EXPECT_EQ(core.Value(8, "ut"), "2-s2.0-85113315947");
}

TEST(ScopusEndToEnd, WhatCannotBeReadWholeIsRefused) {
  const std::string localised = "\"作者\",\"标题\",\"EID\"\n\"x\",\"y\",\"1\"\n";
  const std::string unclosed = "Title,EID\nT,1\n\"T\n,2\nT,3\n";
  const std::string ragged = "Title,EID\nT,1\nT,x,2\n";
  const std::string wos = ReadFile(SourceDir() + "/sample/data.txt");
  const struct {
    const char* what;
    std::string bytes;
    std::string as_data_message;  // in standard error, data.txt
    std::string as_export_message;
    bool before_any_record;  // then nothing is written: not even the mark
  } cases[] = {
      {"a localised header", localised,
       "data.txt is a Scopus CSV export with column names in another "
       "language (set Scopus's interface language to English and export "
       "again)",
       "'e.csv' is a Scopus CSV export with column names in another language "
       "(set Scopus's interface language to English and export again)",
       true},
      {"an unclosed quote in the first row", "Title,EID\n\"T\n,2\n",
       "data.txt cannot be read as a Scopus CSV export: the quoted cell that "
       "opens in row 2 is never closed",
       "'e.csv' cannot be read as a Scopus CSV export: the quoted cell that "
       "opens in row 2 is never closed",
       true},
      {"an unclosed quote", unclosed,
       "data.txt cannot be read as a Scopus CSV export: the quoted cell that "
       "opens in row 3 is never closed",
       "cannot be read as a Scopus CSV export: the quoted cell that opens in "
       "row 3 is never closed",
       false},
      {"a ragged row without a funding column", ragged,
       "data.txt cannot be read as a Scopus CSV export: row 3 has 3 cells, "
       "the header 2, and no Funding Text column to take the extra ones",
       "row 3 has 3 cells, the header 2, and no Funding Text column",
       false},
  };
  for (const auto& c : cases) {
    // As data.txt: exit 1; a file found damaged part-way leaves the mark of
    // an unfinished import, one refused before its first record nothing.
    TempDir data;
    WriteFile(data.File("data.txt"), c.bytes);
    const RunResult d = RunLumbrakWithArgs(data.path(), kImport);
    EXPECT_EQ(d.status, 1) << c.what;
    EXPECT_NE(d.err.find(c.as_data_message), std::string::npos)
        << c.what << ": " << d.err;
    EXPECT_EQ(FileExists(data.File("import.unfinished")), !c.before_any_record)
        << c.what;
    EXPECT_FALSE(FileExists(data.File("core.dbf"))) << c.what;
    if (c.before_any_record) {
      EXPECT_EQ(FolderFiles(data.path()).size(), 1u) << c.what;
    }

    // As an export named: exit 2 and the folder as it was.
    TempDir run;
    WriteFile(run.File("e.csv"), c.bytes);
    const RunResult e = RunLumbrakWithArgs(run.path(), Args({"e.csv"}));
    EXPECT_EQ(e.status, 2) << c.what;
    EXPECT_NE(e.err.find(c.as_export_message), std::string::npos)
        << c.what << ": " << e.err;
    EXPECT_EQ(FolderFiles(run.path()).size(), 1u) << c.what;
  }

  // Scopus and Web of Science named together: exit 2, nothing written.
  TempDir run;
  WriteFile(run.File("s.csv"), "Title,EID\nT,1\n");
  WriteFile(run.File("w.txt"), wos);
  for (const auto& names : {std::vector<std::string>{"s.csv", "w.txt"},
                            std::vector<std::string>{"w.txt", "s.csv"}}) {
    const RunResult r = RunLumbrakWithArgs(run.path(), Args(names));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("'s.csv' is a Scopus export and 'w.txt' a Web of "
                         "Science one"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(FolderFiles(run.path()).size(), 2u);
  }
}

}  // namespace
}  // namespace lumbrak::testing
