#include "driver/network_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/journal_matrix.h"
#include "tests/table_fixture.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::Arc;
using testing::CoreRow;
using testing::CrRow;
using testing::InFolderTest;
using testing::MakeTable;
using testing::ReadFile;
using testing::Row;
using testing::WriteFile;

class NetworkWriterTest : public InFolderTest {
 protected:
  // Runs the opening step, the matrix stage and the writer over the given
  // tables and returns "mtrx.net".
  std::string Write(const std::vector<Row>& core, const std::vector<Row>& cr) {
    MakeTable(rt(), "core", catalogue::kCore, core);
    MakeTable(rt(), "cr", catalogue::kCr, cr);
    WriteNetwork(rt(), BuildJournalMatrix(rt(), OpenCoreAndReferences(rt())));
    return ReadFile("mtrx.net");
  }
};

TEST_F(NetworkWriterTest, WorkedExample) {
  const std::string net =
      Write({CoreRow("n1", "A", "Abel K, 1998, J APPL STUD, V12, P101"),
             CoreRow("n2", "B", "Baker L, 2001, REV NETW, V50, P7")},
            {CrRow("n1", "J APPL STUD"), CrRow("n2", "J APPL STUD"),
             CrRow("n1", "REV NETW"), CrRow("n1", "J APPL STUD")});
  EXPECT_EQ(net,
            "*Vertices 4   2\r\n"
            "1   \"Abel K, 1998, J APPL STUD, V12, P101\"\r\n"
            "2   \"Baker L, 2001, REV NETW, V50, P7\"\r\n"
            "3   \"J APPL STUD\"\r\n"
            "4   \"REV NETW\"\r\n"
            "*Arcs\r\n" +
                std::string(12, ' ') + "1" + std::string(10, ' ') + "3" +
                std::string(7, ' ') + "2\r\n" + Arc("1", "4", "1") + "\r\n" +
                Arc("2", "3", "1") + "\x1a");
  // The writer hands the console back as it found it before the import.
  EXPECT_TRUE(rt().con().console_output());
  EXPECT_FALSE(rt().con().alternate_file_open());
}

TEST_F(NetworkWriterTest, NoArticlesAndNoReferences) {
  EXPECT_EQ(Write({}, {}), "*Vertices 0   0\r\n*Arcs\x1a");
}

TEST_F(NetworkWriterTest, ArticlesWithoutCountedReferencesHaveVerticesOnly) {
  EXPECT_EQ(
      Write({CoreRow("n1", "A", "Label \"one\"  "), CoreRow("n2", "B")},
            {CrRow("n1", "")}),
      "*Vertices 2   2\r\n1   \"Label \"one\"\"\r\n2   \"\"\r\n*Arcs\x1a");
}

TEST_F(NetworkWriterTest, ReplacesAnEarlierNetwork) {
  WriteFile("mtrx.net", std::string(5000, 'x'));
  EXPECT_EQ(Write({CoreRow("n1")}, {}),
            "*Vertices 1   1\r\n1   \"\"\r\n*Arcs\x1a");
}

TEST_F(NetworkWriterTest, WeightFillsTheLastFiveColumns) {
  std::vector<Row> refs(12345, CrRow("n1", "A"));
  refs.push_back(CrRow("n1", "B"));
  const std::string net = Write({CoreRow("n1")}, refs);
  const std::string arcs = net.substr(net.find("*Arcs"));
  EXPECT_EQ(arcs, "*Arcs\r\n" + Arc("1", "2", "12345") + "\r\n" +
                      Arc("1", "3", "1") + "\x1a");
}

TEST_F(NetworkWriterTest, JournalVerticesFollowTheArticles) {
  std::vector<Row> core;
  std::vector<Row> refs;
  for (int i = 1; i <= 1000; ++i) {
    core.push_back(CoreRow("n" + std::to_string(i)));
    refs.push_back(
        CrRow("n" + std::to_string(i), "J" + std::to_string(i % 50 + 100)));
  }
  const std::string net = Write(core, refs);
  EXPECT_EQ(net.rfind("*Vertices 1050   1000\r\n", 0), 0u);
  EXPECT_NE(net.find("\r\n1000   \"\"\r\n1001   \"J100\"\r\n"),
            std::string::npos);
  EXPECT_NE(net.find("\r\n1050   \"J149\"\r\n*Arcs\r\n"), std::string::npos);
  // Article n1 cites J101, the second journal vertex.
  EXPECT_NE(net.find("*Arcs\r\n" + Arc("1", "1002", "1") + "\r\n"),
            std::string::npos);
  EXPECT_EQ(net.size() - net.find("*Arcs") - 5, 1000u * 34u + 1u);
}

TEST_F(NetworkWriterTest,
       ReferencesOfAnArticleMissingFromCorePointPastTheArticles) {
  // Tables from another tool: cr names an article that core lacks.
  const std::string net = Write({CoreRow("n1"), CoreRow("n2")},
                                {CrRow("n9", "J"), CrRow("n2", "J")});
  EXPECT_EQ(
      net.substr(net.find("*Arcs")),
      "*Arcs\r\n" + Arc("2", "3", "1") + "\r\n" + Arc("3", "3", "1") + "\x1a");
}

}  // namespace
}  // namespace lumbrak
