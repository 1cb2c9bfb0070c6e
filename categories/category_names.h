// The 224 subject category names that the category vector counts, in the
// order of its entries (which is also their ascending byte order).
#ifndef LUMBRAK_CATEGORIES_CATEGORY_NAMES_H_
#define LUMBRAK_CATEGORIES_CATEGORY_NAMES_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace lumbrak {

inline constexpr size_t kCategoryCount = 224;
extern const std::array<std::string_view, kCategoryCount> kCategoryNames;

}  // namespace lumbrak

#endif  // LUMBRAK_CATEGORIES_CATEGORY_NAMES_H_
