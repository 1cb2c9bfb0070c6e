#include "categories/category_names.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/values.h"

namespace lumbrak {
namespace {

// The vector's entries are found through an index on the names, so record
// order and key order must agree: strictly ascending bytes, capitals only.
TEST(CategoryNamesTest, StrictlyAscendingCapitalNamesThatFitTheField) {
  for (size_t i = 1; i < kCategoryCount; ++i) {
    EXPECT_LT(kCategoryNames[i - 1].compare(kCategoryNames[i]), 0)
        << kCategoryNames[i - 1] << " / " << kCategoryNames[i];
  }
  size_t longest = 0;
  for (std::string_view name : kCategoryNames) {
    EXPECT_EQ(Upper(name), name);
    EXPECT_EQ(RTrim(LTrim(name)), name);
    longest = std::max(longest, name.size());
  }
  EXPECT_EQ(longest, 48u);
  EXPECT_EQ(kCategoryNames.front(), "ACOUSTICS");
  EXPECT_EQ(kCategoryNames.back(), "ZOOLOGY");
}

}  // namespace
}  // namespace lumbrak
