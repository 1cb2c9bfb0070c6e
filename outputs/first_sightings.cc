#include "outputs/first_sightings.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lumbrak {

namespace {

// What a key of the usual length costs in all (its bytes, its entry and two
// slots, the table being kept at most half full), for sizing the slots.
constexpr size_t kTypicalKey = 48 + 24 + 2 * sizeof(uint64_t);

uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb3f9e5ff5b9bull;
  h ^= h >> 33;
  return h;
}

uint64_t HashOf(std::string_view key) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ key.size();
  size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, key.data() + i, 8);
    h = Mix(h ^ w) + i;
  }
  uint64_t w = 0;
  std::memcpy(&w, key.data() + i, key.size() - i);
  return Mix(h ^ w ^ (uint64_t{key.size() - i} << 59));
}

std::string_view WithoutTrailingBlanks(std::string_view key) {
  size_t n = key.size();
  while (n > 0 && key[n - 1] == ' ') --n;
  return key.substr(0, n);
}

}  // namespace

FirstSightings::FirstSightings(size_t budget_bytes) {
  const size_t keys = std::max<size_t>(budget_bytes / kTypicalKey, 1);
  // Entry indexes are the low half of a slot, below its free mark.
  max_entries_ = std::min<size_t>(keys, UINT32_MAX - 1);
  slots_.assign(std::bit_ceil(keys * 2), kEmpty);
  const size_t fixed = slots_.size() * sizeof(uint64_t) +
                       max_entries_ * sizeof(Entry);
  max_bytes_ = budget_bytes > fixed ? budget_bytes - fixed : 0;
  // The offsets of keys are 32 bits.
  max_bytes_ = std::min<size_t>(max_bytes_, UINT32_MAX);
  // Reserved, not touched: a small export uses the little it fills.
  entries_.reserve(max_entries_);
  bytes_.reserve(max_bytes_);
}

uint32_t FirstSightings::Sight(std::string_view key, uint32_t number) {
  key = WithoutTrailingBlanks(key);
  const uint64_t hash = HashOf(key);
  const size_t mask = slots_.size() - 1;
  // A slot holds the high half of its key's hash beside the entry, so that
  // a probe reads an entry only when that half is the same.
  const uint64_t tag = hash & ~uint64_t{UINT32_MAX};
  for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
    const uint64_t slot = slots_[at];
    if (slot == kEmpty) {
      if (full_ || entries_.size() == max_entries_ ||
          bytes_.size() + key.size() > max_bytes_) {
        full_ = true;
        return 0;
      }
      slots_[at] = tag | entries_.size();
      entries_.push_back(Entry{hash, static_cast<uint32_t>(bytes_.size()),
                               static_cast<uint32_t>(key.size()), number});
      bytes_.insert(bytes_.end(), key.begin(), key.end());
      return number;
    }
    if ((slot & ~uint64_t{UINT32_MAX}) != tag) continue;
    const Entry& entry = entries_[slot & UINT32_MAX];
    if (entry.hash == hash && entry.length == key.size() &&
        std::memcmp(bytes_.data() + entry.offset, key.data(), key.size()) ==
            0)
      return entry.number;
  }
}

}  // namespace lumbrak
