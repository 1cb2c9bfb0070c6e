// End-to-end tests of the network stages: small tables made in a temporary
// folder, the real program run with scripted answers, and the files it
// leaves read byte by byte and by independent readers (dbfread, igraph).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/table_fixture.h"
#include "tests/key_scripts.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::IsClosingLine;
using testing::Arc;
using testing::ChangeDir;
using testing::CopyFile;
using testing::CoreRow;
using testing::CorpusDir;
using testing::CorpusFiles;
using testing::CorpusMissing;
using testing::CrRow;
using testing::FileExists;
using testing::kImportRemove;
using testing::kTablesExistKeep;
using testing::kTablesExistRemove;
using testing::InProcessRun;
using testing::MakeTable;
using testing::ReadFile;
using testing::Row;
using testing::RunLumbrak;
using testing::RunPython;
using testing::RunResult;
using testing::SourceDir;
using testing::TempDir;
using testing::WriteFile;


void MakeTables(const TempDir& dir, const std::vector<Row>& core,
                const std::vector<Row>& cr) {
  ChangeDir cd(dir.path());
  InProcessRun run;
  MakeTable(run.rt(), "core", catalogue::kCore, core);
  MakeTable(run.rt(), "cr", catalogue::kCr, cr);
}

// Runs tests/check_network.py on the folder; "OK" when every check holds.
std::string CheckNetwork(const TempDir& dir,
                         const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {dir.path()};
  args.insert(args.end(), options.begin(), options.end());
  int status = 0;
  std::string out = RunPython(ReadFile(SourceDir() + "/tests/check_network.py"),
                              args, &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

TEST(NetworkEndToEnd, WorkedExampleFromExistingTables) {
  TempDir dir;
  MakeTables(dir,
             {CoreRow("n1", "WOS:1", "Abel K, 1998, J APPL STUD, V12, P101"),
              CoreRow("n2", "WOS:2", "Baker L, 2001, REV NETW, V50, P7")},
             {CrRow("n1", "J Appl Stud"), CrRow("n1", "REV NETW"),
              CrRow("n2", "J APPL STUD"), CrRow("n1", "J APPL STUD")});
  RunResult r = RunLumbrak(dir.path(), kTablesExistRemove);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(IsClosingLine(r.err, dir.path())) << r.err;
  EXPECT_EQ(ReadFile(dir.File("mtrx.net")),
            "*Vertices 4   2\r\n"
            "1   \"Abel K, 1998, J APPL STUD, V12, P101\"\r\n"
            "2   \"Baker L, 2001, REV NETW, V50, P7\"\r\n"
            "3   \"J APPL STUD\"\r\n"
            "4   \"REV NETW\"\r\n"
            "*Arcs\r\n" +
                Arc("1", "3", "2") + "\r\n" + Arc("1", "4", "1") + "\r\n" +
                Arc("2", "3", "1") + "\x1a");
  EXPECT_EQ(ReadFile(dir.File("jcr.txt")),
            "\"J APPL STUD\"\r\n\"REV NETW\"\r\n\x1a");
  EXPECT_EQ(CheckNetwork(dir, {"deduplicated"}), "OK\n");
}

TEST(NetworkEndToEnd, ArcsFollowTheTextOrderOfArticleNumbers) {
  TempDir dir;
  std::vector<Row> core;
  std::vector<Row> cr;
  for (int i = 1; i <= 12; ++i) {
    const std::string nr = "n" + std::to_string(i);
    core.push_back(CoreRow(nr, "WOS:" + nr, "L" + std::to_string(i)));
    cr.push_back(CrRow(nr, "J"));
  }
  MakeTables(dir, core, cr);
  RunResult r = RunLumbrak(dir.path(), kTablesExistRemove);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string net = ReadFile(dir.File("mtrx.net"));
  std::string arcs = "*Arcs";
  for (int row : {1, 10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9}) {
    arcs += "\r\n" + Arc(std::to_string(row), "13", "1");
  }
  EXPECT_EQ(net.substr(net.find("*Arcs")), arcs + "\x1a");
  EXPECT_EQ(CheckNetwork(dir), "OK\n");
}

TEST(NetworkEndToEnd, NoArticlesAndNoReferences) {
  TempDir dir;
  MakeTables(dir, {}, {});
  RunResult r = RunLumbrak(dir.path(), kTablesExistRemove);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.File("mtrx.net")), "*Vertices 0   0\r\n*Arcs\x1a");
  EXPECT_EQ(ReadFile(dir.File("jcr.txt")), "");
}

struct DuplicateCase {
  const char* name;
  std::string_view keys;
  const char* header;
};

class DuplicateAnswerTest : public ::testing::TestWithParam<DuplicateCase> {};

// Articles 2 and 3 repeat article 1; only the second answer decides.
TEST_P(DuplicateAnswerTest, SecondAnswerDecidesWhetherRepeatsAreRemoved) {
  TempDir dir;
  MakeTables(dir,
             {CoreRow("n1", "WOS:A", "A"), CoreRow("n2", "WOS:A", "A"),
              CoreRow("n3", "WOS:A", "A"), CoreRow("n4", "WOS:B", "B")},
             {CrRow("n1", "J"), CrRow("n2", "J"), CrRow("n2", "K"),
              CrRow("n3", "L"), CrRow("n4", "J")});
  RunResult r = RunLumbrak(dir.path(), GetParam().keys);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string net = ReadFile(dir.File("mtrx.net"));
  EXPECT_EQ(net.substr(0, net.find("\r\n")), GetParam().header);
  EXPECT_EQ(CheckNetwork(dir), "OK\n");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DuplicateAnswerTest,
    ::testing::Values(
        DuplicateCase{"remove", kTablesExistRemove, "*Vertices 3   2"},
        DuplicateCase{"keep", kTablesExistKeep, "*Vertices 7   4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkEndToEnd, MissingArticleTableEndsTheRunAndKeepsTheOldNetwork) {
  TempDir dir;
  {
    ChangeDir cd(dir.path());
    InProcessRun run;
    MakeTable(run.rt(), "cr", catalogue::kCr, {CrRow("n1", "J")});
  }
  WriteFile(dir.File("mtrx.net"), "network of an earlier run");
  RunResult r = RunLumbrak(dir.path(), kTablesExistRemove);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error DBFNTX/1001  Open error: core.dbf (DOS Error 2)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(dir.File("mtrx.net")), "network of an earlier run");
}

// Every real export, imported and reduced to its network: the files agree
// with the tables and with independent readers.
TEST(NetworkEndToEnd, RealExportsGiveConsistentNetworkFiles) {
  if (const std::string missing = CorpusMissing(); !missing.empty())
    GTEST_SKIP() << missing;
  std::map<std::string, int> records;
  {
    std::ifstream manifest(CorpusDir() + "/MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);  // column names
    while (std::getline(manifest, line)) {
      std::istringstream cols(line);
      std::string file, repo, path, commit, bytes, count;
      std::getline(cols, file, '\t');
      std::getline(cols, repo, '\t');
      std::getline(cols, path, '\t');
      std::getline(cols, commit, '\t');
      std::getline(cols, bytes, '\t');
      std::getline(cols, count, '\t');
      records[file] = std::stoi(count);
    }
  }
  const std::vector<std::string> files = CorpusFiles();
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string base = file.substr(file.rfind('/') + 1);
    ASSERT_TRUE(records.count(base));
    TempDir dir;
    CopyFile(file, dir.File("data.txt"));
    RunResult r = RunLumbrak(dir.path(), kImportRemove);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CheckNetwork(dir, {"deduplicated", "vector", "batch",
                                 std::to_string(records[base])}),
              "OK\n");
  }
}

}  // namespace
}  // namespace lumbrak
