#include "outputs/first_sightings.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbrak {
namespace {

TEST(FirstSightings, GivesTheFirstNumberOfEachKeyItHolds) {
  FirstSightings table(1 << 20);
  EXPECT_EQ(table.Sight("ABEL K", 1), 1u);
  EXPECT_EQ(table.Sight("BOSE S", 2), 2u);
  EXPECT_EQ(table.Sight("ABEL K", 3), 1u);
  // Trailing blanks make no other key; other blanks and case do.
  EXPECT_EQ(table.Sight("ABEL K   ", 4), 1u);
  EXPECT_EQ(table.Sight(" ABEL K", 5), 5u);
  EXPECT_EQ(table.Sight("Abel K", 6), 6u);
  EXPECT_EQ(table.Sight("", 7), 7u);
  EXPECT_EQ(table.Sight("   ", 8), 7u);
  EXPECT_EQ(table.keys(), 5u);
  EXPECT_FALSE(table.full());
}

TEST(FirstSightings, TakesNoKeyOnceFull) {
  // Room for a few short keys: once one does not fit, no later key is
  // taken, even where it would fit, since it may have come before; the keys
  // held still answer.
  FirstSightings table(300);
  uint32_t n = 0;
  while (table.Sight("K" + std::to_string(n), n + 1) == n + 1) ++n;
  ASSERT_GT(n, 0u);
  EXPECT_TRUE(table.full());
  EXPECT_EQ(table.keys(), n);
  EXPECT_EQ(table.Sight("", 1000), 0u);
  EXPECT_EQ(table.Sight("K" + std::to_string(n), 1001), 0u);
  for (uint32_t i = 0; i < n; ++i)
    EXPECT_EQ(table.Sight("K" + std::to_string(i), 2000 + i), i + 1);
}

TEST(FirstSightings, ManyKeysOfAllLengths) {
  // Keys that share long heads and differ in any byte, and more of them
  // than the slots first asked for hold; a collision would give one key
  // another's number.
  FirstSightings table(64 << 20);
  const std::string head(70, 'X');
  const uint32_t n = 200000;
  for (uint32_t i = 0; i < n; ++i) {
    const std::string key = head.substr(0, i % 71) + std::to_string(i);
    ASSERT_EQ(table.Sight(key, i + 1), i + 1) << key;
  }
  for (uint32_t i = 0; i < n; i += 7) {
    const std::string key = head.substr(0, i % 71) + std::to_string(i);
    ASSERT_EQ(table.Sight(key, n + i + 1), i + 1) << key;
  }
  EXPECT_EQ(table.keys(), n);
}

}  // namespace
}  // namespace lumbrak
