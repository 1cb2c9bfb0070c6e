#include "outputs/first_seen.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/test_util.h"

namespace lumbrak {
namespace {

using Arc = std::tuple<uint32_t, uint32_t, uint32_t>;

struct Result {
  std::vector<std::string> items;
  std::vector<Arc> arcs;
};

Result Number(const std::vector<std::pair<uint32_t, std::string>>& seen,
              int key_length = 8,
              size_t sighting_bytes = FirstSeenItems::kDefaultSightingBytes) {
  testing::TempDir dir;
  FirstSeenItems items(dir.File("items"), key_length, nullptr,
                       sighting_bytes);
  for (const auto& [work, item] : seen) items.Add(work, item);
  Result r;
  items.Finish([&](uint32_t number, std::string_view key) {
    EXPECT_EQ(number, r.items.size() + 1);
    r.items.emplace_back(key);
  });
  items.ForEachArc([&](uint32_t work, uint32_t number, uint32_t weight) {
    r.arcs.emplace_back(work, number, weight);
  });
  EXPECT_EQ(items.items(), r.items.size());
  return r;
}

TEST(FirstSeenItems, NumbersItemsByFirstOccurrenceAndCountsArcs) {
  // Item order is the order first met, not the key order; an item met
  // twice for one work is one arc of weight 2.
  const Result r = Number({{1, "ZED"},
                           {1, "ABEL"},
                           {1, "ZED"},
                           {2, "MID"},
                           {2, "ABEL"},
                           {3, "ABEL"},
                           {5, "MID"}});
  EXPECT_EQ(r.items, (std::vector<std::string>{"ZED", "ABEL", "MID"}));
  EXPECT_EQ(r.arcs, (std::vector<Arc>{{1, 1, 2},
                                      {1, 2, 1},
                                      {2, 2, 1},
                                      {2, 3, 1},
                                      {3, 2, 1},
                                      {5, 3, 1}}));
}

TEST(FirstSeenItems, ItemsBeyondTheTableOfItemsMetBefore) {
  // A table that holds no item, or only the first few: the others are
  // numbered through the sort by item, and the numbers and arcs are those
  // of a table that holds them all.
  std::vector<std::pair<uint32_t, std::string>> seen;
  for (uint32_t i = 0; i < 400; ++i)
    seen.emplace_back(i / 4 + 1, "I" + std::to_string((i * 37) % 91));
  const Result all = Number(seen, 8);
  ASSERT_EQ(all.items.size(), 91u);
  for (size_t bytes : {size_t{0}, size_t{300}, size_t{2000}}) {
    SCOPED_TRACE(bytes);
    const Result r = Number(seen, 8, bytes);
    EXPECT_EQ(r.items, all.items);
    EXPECT_EQ(r.arcs, all.arcs);
  }
}

TEST(FirstSeenItems, KeysAreCutToTheirWidth) {
  const Result r = Number({{1, "ABCDEFGH1"}, {2, "ABCDEFGH2"}, {2, "AB"}});
  EXPECT_EQ(r.items, (std::vector<std::string>{"ABCDEFGH", "AB"}));
  EXPECT_EQ(r.arcs, (std::vector<Arc>{{1, 1, 1}, {2, 1, 1}, {2, 2, 1}}));
}

TEST(FirstSeenItems, ManyItemsInOrder) {
  // Enough entries for the sorts to work in several runs.
  std::vector<std::pair<uint32_t, std::string>> seen;
  const uint32_t n = 300000;
  for (uint32_t i = 0; i < n; ++i)
    seen.emplace_back(i / 3 + 1, std::to_string((i * 7919u) % n));
  const Result r = Number(seen, 40);
  ASSERT_EQ(r.items.size(), n);
  for (uint32_t i = 0; i < n; i += 9973)
    EXPECT_EQ(r.items[i], std::to_string((i * 7919u) % n));
  ASSERT_EQ(r.arcs.size(), n);
  EXPECT_EQ(r.arcs.back(), (Arc{n / 3, n, 1}));
}

}  // namespace
}  // namespace lumbrak
