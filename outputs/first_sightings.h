// Keys met before, each with the number of its first sighting, in a fixed
// amount of memory: a table that takes every new key while it has room and
// none once it is full. A key it holds was therefore taken when it was first
// seen, so the number it gives back is that of the key's first sighting; a
// key it does not hold may have been seen before, or not (the caller then
// goes the long way, through a sort on the disk).
//
// References and names repeat: most occurrences are of keys met early, which
// the table answers without a sort, whatever the export's size.
#ifndef LUMBRAK_OUTPUTS_FIRST_SIGHTINGS_H_
#define LUMBRAK_OUTPUTS_FIRST_SIGHTINGS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lumbrak {

class FirstSightings {
 public:
  // At most about `budget_bytes` of memory, however many keys come.
  explicit FirstSightings(size_t budget_bytes);

  // Keys are equal when they are equal without their trailing blanks.
  // Returns the number given with the key's first sighting when the table
  // holds the key; takes the key with `number` (not 0) when the table does
  // not hold it and has room, and returns `number`; returns 0 when the
  // table is full and does not hold the key.
  uint32_t Sight(std::string_view key, uint32_t number);

  size_t keys() const { return entries_.size(); }
  bool full() const { return full_; }

 private:
  struct Entry {
    uint64_t hash;
    uint32_t offset;  // of the key in bytes_
    uint32_t length;
    uint32_t number;
  };
  static constexpr uint64_t kEmpty = UINT64_MAX;

  // The high half of the key's hash and the index into entries_; kEmpty
  // when free.
  std::vector<uint64_t> slots_;
  std::vector<Entry> entries_;
  std::vector<char> bytes_;  // the keys, one after another
  size_t max_entries_;
  size_t max_bytes_;
  bool full_ = false;
};

}  // namespace lumbrak

#endif  // LUMBRAK_OUTPUTS_FIRST_SIGHTINGS_H_
