// End-to-end tests of --networks: the real program on small exports in a
// temporary folder, the six files read byte by byte, the rest of the
// outputs compared with a run without the option, and real exports read
// back by independent readers (tests/check_networks.py: igraph, networkx,
// dbfread).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "outputs/pajek_networks.h"
#include "tests/in_process_run.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ChangeDir;
using testing::CorpusDir;
using testing::CorpusMissing;
using testing::FileExists;
using testing::ReadFile;
using testing::RunLumbrakWithArgs;
using testing::RunPython;
using testing::RunResult;
using testing::SourceDir;
using testing::TempDir;
using testing::WriteFile;

const char* const kSetFiles[] = {"cite.net", "wa.net",   "wj.net",
                                 "wk.net",   "year.clu", "dc.clu"};

// The three articles of the worked example: the second cites the first by
// its label (other punctuation), the third by its DOI (other case, other
// page); the cited works meet again under keys that differ in case only.
constexpr std::string_view kWorkedExample =
    "FN Clarivate Analytics Web of Science\n"
    "VR 1.0\n"
    "PT J\n"
    "AU Ames, R\n"
    "DE graphs; Physics\n"
    "ID GRAPHS\n"
    "CR Lee T, 2000, NATURE, V1, P2\n"
    "PY 2010\n"
    "J9 PHYS REV\n"
    "VL 5\n"
    "BP 10\n"
    "DI 10.1/x\n"
    "UT A1\n"
    "ER\n"
    "\n"
    "PT J\n"
    "AU Bose, S\n"
    "   Ames, R\n"
    "CR Ames R., 2010, PHYS REV, V5, P10\n"
    "   Lee T, 2000, Nature, V1, P2\n"
    "   Ng H, 1999, CELL, V9, P9, DOI 10.5/y\n"
    "PY 2012\n"
    "J9 J NET\n"
    "VL 3\n"
    "BP 4\n"
    "UT A2\n"
    "ER\n"
    "\n"
    "PT J\n"
    "AU Chan, W\n"
    "CR Ames R, 2010, PHYS REV, V5, P11, DOI 10.1/X\n"
    "   Ng H, 1999, CELL, V9, P9\n"
    "PY 2015\n"
    "J9 J NET\n"
    "VL 7\n"
    "BP 1\n"
    "UT A3\n"
    "ER\n"
    "\n"
    "EF\n";

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) {
    if (!s.empty()) s += "\r\n";
    s += line;
  }
  return s;
}

std::string ArcLine(const std::string& from, const std::string& to,
                    const std::string& weight) {
  return "   " + std::string(10 - from.size(), ' ') + from + " " +
         std::string(10 - to.size(), ' ') + to + "   " +
         std::string(5 - weight.size(), ' ') + weight;
}

const std::vector<std::string> kWorks = {
    "1   \"Ames R, 2010, PHYS REV, V5, P10\"", "2   \"Bose S, 2012, J NET, V3, P4\"",
    "3   \"Chan W, 2015, J NET, V7, P1\"", "4   \"Lee T, 2000, NATURE, V1, P2\"",
    "5   \"Ng H, 1999, CELL, V9, P9\""};

std::vector<std::string> Net(std::string header,
                             const std::vector<std::string>& items,
                             const std::vector<std::string>& arcs) {
  std::vector<std::string> lines = {std::move(header)};
  lines.insert(lines.end(), kWorks.begin(), kWorks.end());
  lines.insert(lines.end(), items.begin(), items.end());
  lines.push_back("*Arcs");
  lines.insert(lines.end(), arcs.begin(), arcs.end());
  return lines;
}

// Every file of the folder but data.txt, by name.
std::map<std::string, std::string> Outputs(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != "data.txt") files[name] = ReadFile(e.path().string());
  }
  return files;
}

RunResult RunIn(const TempDir& dir, const std::vector<std::string>& args) {
  RunResult r = RunLumbrakWithArgs(dir.path(), args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(lumbrak::testing::IsClosingLine(r.err, dir.path())) << r.err;
  return r;
}

TEST(PajekNetworks, WorkedExample) {
  TempDir dir;
  WriteFile(dir.File("data.txt"), std::string(kWorkedExample));
  RunIn(dir, {"--import", "--networks"});
  EXPECT_EQ(ReadFile(dir.File("cite.net")),
            Lines(Net("*Vertices 5", {},
                      {ArcLine("1", "4", "1"), ArcLine("2", "1", "1"),
                       ArcLine("2", "4", "1"), ArcLine("2", "5", "1"),
                       ArcLine("3", "1", "1"), ArcLine("3", "5", "1")})));
  EXPECT_EQ(ReadFile(dir.File("wa.net")),
            Lines(Net("*Vertices 10   5",
                      {"6   \"AMES R\"", "7   \"BOSE S\"", "8   \"CHAN W\"",
                       "9   \"LEE T\"", "10   \"NG H\""},
                      {ArcLine("1", "6", "1"), ArcLine("2", "6", "1"),
                       ArcLine("2", "7", "1"), ArcLine("3", "8", "1"),
                       ArcLine("4", "9", "1"), ArcLine("5", "10", "1")})));
  EXPECT_EQ(ReadFile(dir.File("wj.net")),
            Lines(Net("*Vertices 9   5",
                      {"6   \"PHYS REV\"", "7   \"J NET\"", "8   \"NATURE\"",
                       "9   \"CELL\""},
                      {ArcLine("1", "6", "1"), ArcLine("2", "7", "1"),
                       ArcLine("3", "7", "1"), ArcLine("4", "8", "1"),
                       ArcLine("5", "9", "1")})));
  EXPECT_EQ(ReadFile(dir.File("wk.net")),
            Lines(Net("*Vertices 7   5", {"6   \"GRAPHS\"", "7   \"PHYSICS\""},
                      {ArcLine("1", "6", "2"), ArcLine("1", "7", "1")})));
  EXPECT_EQ(ReadFile(dir.File("year.clu")),
            Lines({"*Vertices 5", "      2010", "      2012", "      2015",
                   "      2000", "      1999"}));
  EXPECT_EQ(ReadFile(dir.File("dc.clu")),
            Lines({"*Vertices 5", "         1", "         1", "         1",
                   "         0", "         0"}));
  EXPECT_FALSE(FileExists(dir.File("networks.tmp")));
}

// An export with what the worked example leaves out: a repeated record
// (removed with its references), a keyword list long enough for the
// normalisation to break it, a DOI list, a double quote in a label, a
// reference that begins with its year, an article without references.
std::string RicherExport() {
  std::string keywords;
  for (int i = 1; i <= 30; ++i) {
    if (i > 1) keywords += "; ";
    keywords += "keyword" + std::to_string(100 + i);
  }
  std::string s(kWorkedExample.substr(0, kWorkedExample.size() - 3));
  s += "PT J\n"
       "AU Bose, S\n"
       "CR Ng H, 1999, CELL, V9, P9\n"
       "PY 2012\n"
       "J9 J NET\n"
       "UT A2\n"
       "ER\n"
       "\n"
       "PT J\n"
       "AU Dunn, Q\n"
       "DE " + keywords + "\n"
       "ID Graphs; NETWORKS\n"
       "CR Ames R, 2010, PHYS REV, V5, P99, DOI [10.9/none, DOI 10.1/x]\n"
       "   2003, ANN \"SAMPLE\" SCI, V7, P44\n"
       "   Ames R, 2010, PHYS REV, V5, P10\n"
       "PY 2016\n"
       "J9 J \"Q\"\n"
       "VL 1\n"
       "BP 2\n"
       "UT A4\n"
       "ER\n"
       "\n"
       "PT J\n"
       "AU Eck, Z\n"
       "PY 2017\n"
       "UT A5\n"
       "ER\n"
       "\n"
       "EF\n";
  return s;
}

TEST(PajekNetworks, TablesExistRunWritesTheSameSetAndNothingElseChanges) {
  TempDir with;
  TempDir without;
  WriteFile(with.File("data.txt"), RicherExport());
  WriteFile(without.File("data.txt"), RicherExport());
  RunIn(with, {"--import", "--networks"});
  RunIn(without, {"--import"});

  // Without the option nothing else differs; with it, the six files are
  // all there is beyond.
  std::map<std::string, std::string> a = Outputs(with);
  std::map<std::string, std::string> b = Outputs(without);
  std::map<std::string, std::string> set;
  for (const char* name : kSetFiles) {
    ASSERT_TRUE(a.count(name)) << name;
    EXPECT_FALSE(b.count(name)) << name;
    set[name] = a[name];
    a.erase(name);
  }
  EXPECT_EQ(a, b);

  // A run on the tables writes the same six files.
  for (const char* name : kSetFiles)
    std::filesystem::remove(with.File(name));
  RunIn(with, {"--from-tables", "--networks"});
  for (const char* name : kSetFiles)
    EXPECT_EQ(ReadFile(with.File(name)), set[name]) << name;

  // What the richer records make: the repeated record is no work of its
  // own; the broken keyword list gives every keyword whole; the DOI in a
  // list finds the first article; quotes become single quotes in labels.
  const std::string cite = set["cite.net"];
  EXPECT_NE(cite.find("*Vertices 8\r\n"), std::string::npos) << cite;
  EXPECT_NE(cite.find("4   \"Dunn Q, 2016, J \'Q\', V1, P2\""), std::string::npos);
  EXPECT_NE(cite.find("8   \"2003, ANN 'SAMPLE' SCI, V7, P44\""), std::string::npos)
      << cite;
  EXPECT_NE(cite.find(ArcLine("4", "1", "2")), std::string::npos) << cite;
  const std::string wk = set["wk.net"];
  for (int i = 1; i <= 30; ++i)
    EXPECT_NE(wk.find("\"KEYWORD" + std::to_string(100 + i) + "\""),
              std::string::npos)
        << i << "\n" << wk;
  EXPECT_EQ(wk.find("|||"), std::string::npos);
  EXPECT_NE(wk.find("\"NETWORKS\""), std::string::npos);
  EXPECT_NE(set["wj.net"].find("\"J _Q_\""), std::string::npos);
  // The reference that begins with its year has no author.
  EXPECT_EQ(set["wa.net"].find("\"2003\""), std::string::npos);
  EXPECT_NE(set["dc.clu"].find("         1\r\n         0"), std::string::npos);
}

// The filters and the tables of keys met before only spare searches and
// sorts: with filters of one bit, which then hold every key after the
// first, every reference is searched for among the articles and every
// cited work's first reference is read from cr again; with tables that hold
// no key, or a few, every key, or the later ones, go through the sorts on
// the disk. The files stay the same.
TEST(PajekNetworks, FiltersAndTablesChangeNoByte) {
  TempDir dir;
  WriteFile(dir.File("data.txt"), RicherExport());
  RunIn(dir, {"--import", "--networks"});
  std::map<std::string, std::string> set;
  for (const char* name : kSetFiles) {
    set[name] = ReadFile(dir.File(name));
    std::filesystem::remove(dir.File(name));
  }
  struct Case {
    size_t filter_bits;
    size_t sighting_bytes;
  };
  const NetworkSettings usual;
  for (const Case& c : {Case{1, usual.sighting_bytes}, Case{1, 0},
                        Case{usual.filter_bits, 0}, Case{1, 300},
                        Case{usual.filter_bits, 300}}) {
    SCOPED_TRACE(::testing::Message() << c.filter_bits << " filter bits, "
                                    << c.sighting_bytes << " table bytes");
    NetworkCounts counts;
    {
      ChangeDir cd(dir.path());
      testing::InProcessRun run;
      NetworkSettings settings;
      settings.filter_bits = c.filter_bits;
      settings.sighting_bytes = c.sighting_bytes;
      counts = WritePajekNetworks(run.rt(), nullptr, settings);
    }
    for (const char* name : kSetFiles) {
      EXPECT_EQ(ReadFile(dir.File(name)), set[name]) << name;
      std::filesystem::remove(dir.File(name));
    }
    EXPECT_EQ(counts.articles, 5);
    EXPECT_EQ(counts.cited_works, 3);
    EXPECT_EQ(counts.local_citations, 4);
    EXPECT_EQ(counts.journals, 6);
    EXPECT_FALSE(FileExists(dir.File("networks.tmp")));
  }
}

// Real exports, read back by igraph, networkx and dbfread.
TEST(PajekNetworks, RealExportsReadByOtherPrograms) {
  if (!CorpusMissing().empty()) GTEST_SKIP() << CorpusMissing();
  for (const char* name : {"wos02.txt", "wos15.txt", "wos05.txt"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    std::filesystem::copy_file(CorpusDir() + "/" + name, dir.File("data.txt"));
    RunIn(dir, {"--import", "--networks"});
    int status = 0;
    const std::string out =
        RunPython(ReadFile(SourceDir() + "/tests/check_networks.py"),
                  {dir.path()}, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.substr(0, 3), "OK ") << out;
  }
}

}  // namespace
}  // namespace lumbrak
