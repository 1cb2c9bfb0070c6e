#include "table/index_builds.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/field_defs.h"

namespace lumbrak {
namespace {

KeyExpr NrKey() {
  FieldDef f = testing::Field("nr", 'C', 4);
  f.offset = 0;
  KeyExpr::Problem problem;
  return *KeyExpr::Parse("nr", {f}, &problem);
}

std::string Record(const std::string& nr, char flag = ' ') {
  std::string image = flag + nr;
  image.resize(5, ' ');
  return image;
}

// Three records appended with a build of "nr" into "a.ntx", the file then
// closed (whole unless said otherwise) and reopened.
struct Written {
  IndexBuilds writer;
  IndexBuilds reader;
  explicit Written(const std::function<void(IndexBuilds&)>& while_writing =
                       nullptr,
                   bool whole = true, int64_t count_at_open = 3) {
    writer.Start("a.ntx", "nr", NrKey(), /*unique=*/false, nullptr);
    const char* nrs[] = {"n2", "n1", "n3"};
    for (int64_t n = 1; n <= 3; ++n) writer.Wrote(Record(nrs[n - 1]), n, true);
    if (while_writing) while_writing(writer);
    writer.Closed(whole);
    reader.Offer(writer.TakeForNextOpen(), count_at_open);
  }
  bool Takes(const std::string& path = "a.ntx", std::string_view key = "nr",
             bool unique = false, int64_t count = 3) {
    return reader.Take(path, key, NrKey(), unique, count, nullptr).index !=
           nullptr;
  }
};

// Each part of the rule in index_builds.h, and what breaks it.
TEST(IndexBuildsTest, ABuildStandsForTheFileOnlyWhileTheFileHoldsWhatItTook) {
  EXPECT_TRUE(Written().Takes());
  // Rule 1: a record written that is not the next append, or a change
  // made without one.
  EXPECT_FALSE(Written([](IndexBuilds& b) {
                 b.Wrote(Record("x"), 2, false);
               }).Takes());
  EXPECT_FALSE(Written([](IndexBuilds& b) {
                 b.Wrote(Record("x"), 5, true);
               }).Takes());
  EXPECT_FALSE(Written([](IndexBuilds& b) { b.Changed(); }).Takes());
  // Rule 2: a file not closed whole.
  EXPECT_FALSE(Written(nullptr, /*whole=*/false).Takes());
  // Rule 3: another count at the open, or at the CreateIndex.
  EXPECT_FALSE(Written(nullptr, true, /*count_at_open=*/4).Takes());
  EXPECT_FALSE(Written().Takes("a.ntx", "nr", false, /*count=*/2));
  // Only for the same file, key and uniqueness.
  EXPECT_FALSE(Written().Takes("b.ntx"));
  EXPECT_FALSE(Written().Takes("a.ntx", "upper(nr)"));
  EXPECT_FALSE(Written().Takes("a.ntx", "nr", /*unique=*/true));
  // Rule 4: a record written after the open.
  Written w;
  w.reader.Wrote(Record("n1"), 1, false);
  EXPECT_FALSE(w.Takes());
  // A build is adopted once: a second CreateIndex builds by reading.
  Written once;
  EXPECT_TRUE(once.Takes());
  EXPECT_FALSE(once.Takes());
  // Nothing goes to the next open before the close.
  IndexBuilds open;
  open.Start("a.ntx", "nr", NrKey(), false, nullptr);
  EXPECT_TRUE(open.TakeForNextOpen().empty());
}

TEST(IndexBuildsTest, ABuildKnowsWhetherItSawAMarkedRecord) {
  for (char flag : {' ', '*'}) {
    IndexBuilds writer;
    writer.Start("a.ntx", "nr", NrKey(), false, nullptr);
    writer.Wrote(Record("n1"), 1, true);
    writer.Wrote(Record("n2", flag), 2, true);
    writer.Closed(true);
    IndexBuilds reader;
    reader.Offer(writer.TakeForNextOpen(), 2);
    IndexBuilds::Found found =
        reader.Take("a.ntx", "nr", NrKey(), false, 2, nullptr);
    ASSERT_NE(found.index, nullptr);
    EXPECT_EQ(found.none_marked, flag == ' ');
  }
}

// A closed non-unique index serves every CreateIndex of its key, into any
// file, while no record is written; a unique one is never kept.
TEST(IndexBuildsTest, AClosedIndexIsCopiedWhileNoRecordChanges) {
  auto closed_index = [](bool unique) {
    auto index = std::make_unique<Index>("c.ntx", NrKey(), unique);
    index->BuildBegin(0);
    index->BuildFinish();
    return index;
  };
  IndexBuilds builds;
  builds.KeepClosed(closed_index(false), 0);
  for (const char* path : {"c.ntx", "d.ntx", "c.ntx"}) {
    IndexBuilds::Found found =
        builds.Take(path, "nr", NrKey(), false, 0, nullptr);
    ASSERT_NE(found.index, nullptr) << path;
    EXPECT_EQ(found.index->path(), path);
    EXPECT_FALSE(found.none_marked);  // not known of a closed index
  }
  builds.Wrote(Record(""), 1, true);
  EXPECT_EQ(builds.Take("c.ntx", "nr", NrKey(), false, 0, nullptr).index,
            nullptr);

  IndexBuilds unique;
  unique.KeepClosed(closed_index(true), 0);
  EXPECT_EQ(unique.Take("c.ntx", "nr", NrKey(), true, 0, nullptr).index,
            nullptr);
}

}  // namespace
}  // namespace lumbrak
