#include "driver/network_areas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/duplicate_removal.h"
#include "driver/journal_matrix.h"
#include "driver/network_writer.h"
#include "tests/table_fixture.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ChangeDir;
using testing::CoreRow;
using testing::CrRow;
using testing::InProcessRun;
using testing::MakeTable;
using testing::TempDir;

// What one work area is expected to hold.
struct Held {
  int area;
  const char* alias;
  bool indexed;
};

// Every stage hands the next one the tables its value names; the areas not
// named are empty, so no table is left behind where a later open would
// collide with it.
void ExpectAreas(Runtime& rt, const std::vector<Held>& held, int current) {
  for (int area = 1; area <= kWorkAreas; ++area) {
    const Held* want = nullptr;
    for (const Held& h : held) {
      if (h.area == area) want = &h;
    }
    Table* t = rt.Area(area);
    if (want == nullptr) {
      EXPECT_EQ(t, nullptr) << "area " << area << " holds " << t->alias();
      continue;
    }
    ASSERT_NE(t, nullptr) << "area " << area << " is empty, not "
                          << want->alias;
    EXPECT_EQ(t->alias(), want->alias) << "area " << area;
    EXPECT_EQ(t->HasIndex(), want->indexed) << want->alias;
  }
  EXPECT_EQ(rt.selected(), current);
}

class NetworkAreasTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // n3 repeats n1's accession number, so duplicate removal has work.
    MakeTable(rt(), "core", catalogue::kCore,
              {CoreRow("n1", "WOS:1"), CoreRow("n2", "WOS:2"),
               CoreRow("n3", "WOS:1")});
    MakeTable(rt(), "cr", catalogue::kCr,
              {CrRow("n1", "J A"), CrRow("n2", "J B"), CrRow("n3", "J A")});
  }
  Runtime& rt() { return run_.rt(); }
  bool remove_duplicates() const { return GetParam(); }

  TempDir dir_;
  ChangeDir cd_{dir_.path()};
  InProcessRun run_;
};

TEST_P(NetworkAreasTest, EachStageLeavesItsTablesWhereItsValueSays) {
  const ArticleTables articles = OpenCoreAndReferences(rt());
  // The numbers show in error reports, so they are part of the hand-off.
  EXPECT_EQ(articles.core, 1);
  EXPECT_EQ(articles.cr, 2);
  ExpectAreas(rt(), {{articles.core, "CORE", false}, {articles.cr, "CR", true}},
              articles.core);

  if (remove_duplicates()) {
    RemoveDuplicates(rt(), articles);
    ExpectAreas(rt(),
                {{articles.core, "CORE", true}, {articles.cr, "CR", true}},
                articles.cr);
    EXPECT_EQ(rt().Area(articles.core)->RecCount(), 2);
  }

  const MatrixTables matrix = BuildJournalMatrix(rt(), articles);
  EXPECT_EQ(matrix.core, 1);
  EXPECT_EQ(matrix.jcr, 2);
  EXPECT_EQ(matrix.cr1, 3);
  EXPECT_EQ(matrix.matrix, 4);
  ExpectAreas(rt(),
              {{matrix.core, "CORE", true},
               {matrix.jcr, "JCR", true},
               {matrix.cr1, "CR1", true},
               {matrix.matrix, "MATRIX", false}},
              matrix.cr1);
  EXPECT_TRUE(rt().Area(matrix.cr1)->Eof());
  EXPECT_EQ(matrix.counts.articles, remove_duplicates() ? 2 : 3);
  EXPECT_EQ(matrix.counts.journals, 2);
  EXPECT_EQ(rt().Area(matrix.matrix)->RecCount(), remove_duplicates() ? 2 : 3);

  WriteNetwork(rt(), matrix);
  ExpectAreas(rt(),
              {{matrix.core, "CORE", true},
               {matrix.jcr, "JCR", true},
               {matrix.cr1, "CR1", true},
               {matrix.matrix, "MATRIX", true}},
              matrix.matrix);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutDuplicateRemoval, NetworkAreasTest,
                         ::testing::Bool());

}  // namespace
}  // namespace lumbrak
