#include "import/repeated_articles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/table_fixture.h"

namespace lumbrak {
namespace {

using testing::CoreRow;
using testing::InFolderTest;
using testing::MakeTable;
using testing::Row;

struct RepeatCase {
  const char* name;
  std::vector<std::string> uts;    // of records 1, 2, ...
  std::vector<int64_t> repeated;  // the records found repeated
};

class RepeatedArticlesTest : public InFolderTest,
                             public ::testing::WithParamInterface<RepeatCase> {
};

TEST_P(RepeatedArticlesTest, FindsRecordsAfterTheFirstOfEachNumber) {
  std::vector<Row> rows;
  for (size_t i = 0; i < GetParam().uts.size(); ++i) {
    rows.push_back(CoreRow("n" + std::to_string(i + 1), GetParam().uts[i]));
  }
  MakeTable(rt(), "core", catalogue::kCore, rows);
  std::unique_ptr<Table> core = Table::Open("core", rt());
  ASSERT_TRUE(core);
  RepeatedArticles found(*core);
  ASSERT_TRUE(found.usable());
  for (core->GoTop(); !core->Eof(); core->Skip()) found.Add(core->RecordImage());
  found.Finish();
  std::vector<int64_t> repeated;
  for (int64_t r = 0; r <= core->RecCount() + 1; ++r) {
    if (found.IsRepeated(r)) repeated.push_back(r);
  }
  EXPECT_EQ(repeated, GetParam().repeated);
  EXPECT_EQ(found.count(), static_cast<int64_t>(GetParam().repeated.size()));
  core->Close();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatedArticlesTest,
    ::testing::Values(
        RepeatCase{"None", {"WOS:1", "WOS:2", "WOS:3"}, {}},
        RepeatCase{"Empty", {}, {}},
        // The first of each number stays, wherever the others stand.
        RepeatCase{"Scattered",
                   {"WOS:2", "WOS:1", "WOS:2", "WOS:3", "WOS:1", "WOS:2"},
                   {3, 5, 6}},
        // Records without a number all share the blank one.
        RepeatCase{"Blank", {"", "WOS:1", "", ""}, {3, 4}},
        // Only the same bytes repeat: case and a longer number differ.
        RepeatCase{"NearMisses", {"wos:1", "WOS:1", "WOS:10", "WOS:1 "}, {4}}),
    [](const ::testing::TestParamInfo<RepeatCase>& i) { return i.param.name; });

TEST_F(InFolderTest, ATableWithoutAccessionNumbersFindsNothing) {
  MakeTable(rt(), "plain", {{"nr", "c", 8}}, {{{"nr", "n1"}}, {{"nr", "n2"}}});
  std::unique_ptr<Table> t = Table::Open("plain", rt());
  ASSERT_TRUE(t);
  RepeatedArticles found(*t);
  EXPECT_FALSE(found.usable());
  found.Add(t->RecordImage());
  found.Finish();
  EXPECT_FALSE(found.IsRepeated(1));
  t->Close();
}

}  // namespace
}  // namespace lumbrak
