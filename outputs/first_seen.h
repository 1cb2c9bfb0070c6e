// The second mode of a two-mode network: items (names, journals, keywords)
// met as the works are walked in order, numbered in the order they are
// first met, and the arcs from each work to its items weighted by how often
// each occurs for it. The first items met are kept in a table of fixed size
// (FirstSightings), which numbers them at once; the others go through sorts
// on the disk (SortedEntries), so memory stays the same however many items
// and occurrences come.
#ifndef LUMBRAK_OUTPUTS_FIRST_SEEN_H_
#define LUMBRAK_OUTPUTS_FIRST_SEEN_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "outputs/first_sightings.h"
#include "outputs/sorted_entries.h"

namespace lumbrak {

class ErrorPath;

class FirstSeenItems {
 public:
  // Scratch files go beside `path_stem` (a path without extension). Item
  // keys are cut to `key_length` bytes. The items met before are kept in
  // `sighting_bytes` of memory (FirstSightings): the occurrences of those it
  // holds skip the sort by item.
  FirstSeenItems(std::string path_stem, int key_length, ErrorPath* errors,
                 size_t sighting_bytes = kDefaultSightingBytes);
  static constexpr size_t kDefaultSightingBytes = size_t{32} << 20;
  ~FirstSeenItems();

  // One occurrence of `item` (not blank) for `work`; works come in
  // ascending order.
  void Add(uint32_t work, std::string_view item);

  // Sorts, and calls item(number, key) for each item in the order of its
  // first occurrence (numbers from 1, keys without their filling blanks).
  void Finish(
      const std::function<void(uint32_t number, std::string_view key)>& item);
  // After Finish: calls arc(work, number, weight) for each (work, item)
  // pair, in ascending order of work, then of number.
  void ForEachArc(const std::function<void(uint32_t work, uint32_t number,
                                           uint32_t weight)>& arc);

  uint32_t items() const { return items_; }

 private:
  std::string stem_;
  int key_length_;
  ErrorPath* errors_;
  uint32_t seen_ = 0;  // occurrences so far: the order in which they came
  uint32_t items_ = 0;
  std::string key_;
  std::unique_ptr<FirstSightings> sightings_;
  std::unique_ptr<SortedEntries> by_item_;  // item + occurrence -> work
  std::unique_ptr<SortedEntries> labels_;   // first occurrence + item
  std::unique_ptr<SortedEntries> works_;    // first occurrence + work
  std::unique_ptr<SortedEntries> arcs_;     // work + number
  uint32_t held_ = 0;  // items the table holds, numbered 1 to held_
};

}  // namespace lumbrak

#endif  // LUMBRAK_OUTPUTS_FIRST_SEEN_H_
