#include "table/index_set.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/field_defs.h"
#include "tests/recording_error_path.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::Field;
using testing::ReadFile;
using testing::RecordingErrorPath;
using testing::TempDir;
using testing::WriteFile;

// Records of one field, nr C4: a delete flag, then the key.
constexpr int kRecordLength = 5;

std::string Record(const std::string& nr) {
  std::string image = " " + nr;
  image.resize(kRecordLength, ' ');
  return image;
}

KeyExpr NrKey() {
  FieldDef f = Field("nr", 'C', 4);
  f.offset = 0;
  KeyExpr::Problem problem;
  return *KeyExpr::Parse("nr", {f}, &problem);
}

class IndexSetTest : public ::testing::Test {
 protected:
  // Record n of the table is rows_[n - 1].
  IndexSet::ReadRecord Reader() {
    return [this](int64_t n, char* image) {
      rows_[static_cast<size_t>(n - 1)].copy(image, kRecordLength);
    };
  }

  bool Create(const std::string& name, bool unique = false) {
    return set_.Create(dir_.File(name), NrKey(), unique,
                       static_cast<int64_t>(rows_.size()), kRecordLength,
                       Reader());
  }

  // Record numbers in the order of the controlling index.
  std::vector<uint32_t> Order() const {
    std::vector<uint32_t> out;
    const Index& index = set_.controlling();
    for (Index::Cursor c = index.Begin(); !index.AtEnd(c);
         index.Advance(c, 1)) {
      out.push_back(index.RecNo(c));
    }
    return out;
  }

  // Position of record n in the controlling index, by search.
  Index::Cursor PositionOf(uint32_t n) const {
    const Index& index = set_.controlling();
    Index::Cursor c = index.Begin();
    while (!index.AtEnd(c) && index.RecNo(c) != n) index.Advance(c, 1);
    return c;
  }

  // Stores `nr` into record n and keeps the indexes up to date.
  void Store(int64_t n, const std::string& nr) {
    std::string old = rows_[static_cast<size_t>(n - 1)];
    rows_[static_cast<size_t>(n - 1)] = Record(nr);
    set_.Upkeep(rows_[static_cast<size_t>(n - 1)], old, n, false);
  }

  void Append(const std::string& nr) {
    rows_.push_back(Record(nr));
    set_.Upkeep(rows_.back(), rows_.back(), static_cast<int64_t>(rows_.size()),
                true);
  }

  TempDir dir_;
  RecordingErrorPath errors_;
  IndexSet set_{errors_};
  std::vector<std::string> rows_;
};

TEST_F(IndexSetTest, CreateBuildsTheOnlyControllingIndex) {
  rows_ = {Record("c"), Record("a"), Record("b"), Record("a")};
  ASSERT_TRUE(Create("one.ntx"));
  EXPECT_EQ(Order(), (std::vector<uint32_t>{2, 4, 3, 1}));
  // Its file is written at once: header, "nr", four entries.
  EXPECT_EQ(ReadFile(dir_.File("one.ntx")).size(), 22u + 2 + 4 * 8);

  // A second index replaces the first as the only open one.
  ASSERT_TRUE(Create("two.ntx", /*unique=*/true));
  EXPECT_EQ(set_.size(), 1u);
  EXPECT_EQ(set_.controlling().path(), dir_.File("two.ntx"));
  EXPECT_EQ(Order(), (std::vector<uint32_t>{2, 3, 1}));

  // Upkeep on append and store follows key order.
  Append("0");
  Store(1, "b0");
  EXPECT_EQ(Order(), (std::vector<uint32_t>{5, 2, 3, 1}));
  // The rebuild after a pack sees the records as they now are.
  rows_ = {Record("z"), Record("y")};
  set_.RebuildAll(2, kRecordLength, Reader());
  EXPECT_EQ(Order(), (std::vector<uint32_t>{2, 1}));
  EXPECT_TRUE(errors_.reports.empty());
}

TEST_F(IndexSetTest, CursorIsFoundAgainAfterUpkeep) {
  rows_ = {Record("c"), Record("a"), Record("e")};
  ASSERT_TRUE(Create("nr.ntx"));  // 2, 1, 3
  Index::Cursor c = PositionOf(1);
  set_.SetCursor(c, 1);

  // The remembered position answers while the index is unchanged, even for
  // an image that no longer matches its entry (the record is not yet written).
  Index::Cursor found;
  EXPECT_TRUE(set_.Find(Record("zz").data(), 1, &found));
  EXPECT_EQ(found.block, c.block);
  EXPECT_EQ(found.pos, c.pos);

  // Another record is searched for.
  EXPECT_TRUE(set_.Find(rows_[2].data(), 3, &found));
  EXPECT_EQ(set_.controlling().RecNo(found), 3u);

  // Once the key of record 1 moves, it is found at its new place.
  Store(1, "f");
  EXPECT_TRUE(set_.Find(rows_[0].data(), 1, &found));
  EXPECT_EQ(set_.controlling().RecNo(found), 1u);
  EXPECT_EQ(found.pos, 2u);
  Store(2, "g");  // an upkeep elsewhere changes positions as well
  EXPECT_TRUE(set_.Find(rows_[0].data(), 1, &found));
  EXPECT_EQ(found.pos, 1u);
}

TEST_F(IndexSetTest, RecordWithoutAnEntryStandsBeforeTheNextGreater) {
  rows_ = {Record("b"), Record("d"), Record("b")};
  ASSERT_TRUE(Create("u.ntx", /*unique=*/true));  // 1, 2
  Index::Cursor found;
  EXPECT_FALSE(set_.Find(rows_[2].data(), 3, &found));
  EXPECT_EQ(set_.controlling().RecNo(found), 2u);
  // Past the last key: the end.
  EXPECT_FALSE(set_.Find(Record("x").data(), 3, &found));
  EXPECT_TRUE(set_.controlling().AtEnd(found));
}

TEST_F(IndexSetTest, CursorOfAReplacedIndexIsNotUsed) {
  rows_ = {Record("a"), Record("b")};
  ASSERT_TRUE(Create("nr.ntx"));
  set_.SetCursor(PositionOf(2), 2);
  // Built the same way, the new index may start at the same generation.
  rows_ = {Record("b"), Record("a")};
  ASSERT_TRUE(Create("nr.ntx"));
  Index::Cursor found;
  EXPECT_TRUE(set_.Find(rows_[1].data(), 2, &found));
  EXPECT_EQ(found.pos, 0u);
}

TEST_F(IndexSetTest, CloseAllWritesOnlyChangedIndexes) {
  rows_ = {Record("b"), Record("a")};
  ASSERT_TRUE(Create("nr.ntx"));
  // Unchanged since it was written: closing leaves the file alone.
  WriteFile(dir_.File("nr.ntx"), "kept");
  set_.CloseAll();
  EXPECT_TRUE(set_.empty());
  EXPECT_EQ(ReadFile(dir_.File("nr.ntx")), "kept");

  ASSERT_TRUE(Create("nr.ntx"));
  Append("c");
  Store(2, "a2");
  set_.CloseAll();
  std::string file = ReadFile(dir_.File("nr.ntx"));
  ASSERT_EQ(file.size(), 22u + 2 + 3 * 8);
  EXPECT_EQ(file.substr(24, 8), std::string("a2  \x02\0\0\0", 8));
  EXPECT_EQ(file.substr(32, 8), std::string("b   \x01\0\0\0", 8));
  EXPECT_EQ(file.substr(40, 8), std::string("c   \x03\0\0\0", 8));

  // Dropping writes nothing.
  ASSERT_TRUE(Create("nr.ntx"));
  Append("d");
  WriteFile(dir_.File("nr.ntx"), "kept");
  set_.DropAll();
  EXPECT_TRUE(set_.empty());
  EXPECT_EQ(ReadFile(dir_.File("nr.ntx")), "kept");
  EXPECT_TRUE(errors_.reports.empty());
}

TEST_F(IndexSetTest, FileThatCannotBeCreated) {
  rows_ = {Record("a")};
  ASSERT_TRUE(Create("nr.ntx"));
  // Given up: reported once, and the open index stays.
  EXPECT_FALSE(Create("nosuch/x.ntx"));
  ASSERT_EQ(errors_.reports.size(), 1u);
  EXPECT_EQ(errors_.reports[0].code, errc::kCreateIndex);
  EXPECT_EQ(errors_.reports[0].description, "Create error");
  EXPECT_EQ(errors_.reports[0].target, dir_.File("nosuch/x.ntx"));
  EXPECT_EQ(set_.controlling().path(), dir_.File("nr.ntx"));
}

}  // namespace
}  // namespace lumbrak
