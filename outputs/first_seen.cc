#include "outputs/first_seen.h"

#include "base/values.h"

namespace lumbrak {

FirstSeenItems::FirstSeenItems(std::string path_stem, int key_length,
                               ErrorPath* errors, size_t sighting_bytes)
    : stem_(std::move(path_stem)), key_length_(key_length), errors_(errors) {
  sightings_ = std::make_unique<FirstSightings>(sighting_bytes);
  by_item_ = std::make_unique<SortedEntries>(stem_ + "1", key_length_ + 4,
                                             errors_);
  labels_ = std::make_unique<SortedEntries>(stem_ + "2", key_length_ + 4,
                                            errors_);
  works_ = std::make_unique<SortedEntries>(stem_ + "3", 8, errors_);
  arcs_ = std::make_unique<SortedEntries>(stem_ + "4", 8, errors_);
}

FirstSeenItems::~FirstSeenItems() = default;

void FirstSeenItems::Add(uint32_t work, std::string_view item) {
  const size_t width = static_cast<size_t>(key_length_);
  const std::string_view cut = item.substr(0, width);
  ++seen_;
  // The table takes items until it is full, so the items it holds are the
  // first items met, numbered in the order taken: their arcs are known at
  // once, and their labels come before those of any other item.
  const uint32_t number = sightings_->Sight(
      cut, static_cast<uint32_t>(sightings_->keys() + 1));
  if (number != 0) {
    if (number > held_) {
      held_ = number;
      key_ = Be32(seen_);
      key_ += cut;
      labels_->Add(key_, 0);
    }
    key_ = Be32(work);
    AppendBe32(key_, number);
    arcs_->Add(key_, 0);
    return;
  }
  key_.assign(cut);
  key_.resize(width, ' ');
  AppendBe32(key_, seen_);
  by_item_->Add(key_, work);
}

void FirstSeenItems::Finish(
    const std::function<void(uint32_t number, std::string_view key)>& item) {
  const size_t width = static_cast<size_t>(key_length_);
  sightings_.reset();
  by_item_->Finish();
  // Of the items the table had no room for, each one's first occurrence is
  // the first of its run in item order. The items, by that first
  // occurrence, with their keys; and every occurrence's work under the same
  // first occurrence.
  SortedEntries& labels = *labels_;
  SortedEntries& works = *works_;
  {
    std::string run;  // the item of the current run
    uint32_t first = 0;
    std::string key;
    for (SortedEntries::Walk w(*by_item_); !w.AtEnd(); w.Next()) {
      const std::string_view k = w.Key();
      if (first == 0 || k.compare(0, width, run) != 0) {
        run.assign(k.substr(0, width));
        first = ReadBe32(k.substr(width));
        key = Be32(first);
        key += run;
        labels.Add(key, 0);
      }
      key = Be32(first);
      AppendBe32(key, w.Value());
      works.Add(key, 0);
    }
  }
  by_item_.reset();
  labels.Finish();
  for (SortedEntries::Walk w(labels); !w.AtEnd(); w.Next())
    item(++items_, RTrimView(w.Key().substr(4)));
  labels_.reset();
  works.Finish();
}

void FirstSeenItems::ForEachArc(
    const std::function<void(uint32_t work, uint32_t number, uint32_t weight)>&
        arc) {
  SortedEntries& works = *works_;
  SortedEntries& arcs = *arcs_;
  // The numbers follow the first occurrences in order, as above, after
  // those of the items the table held.
  {
    uint32_t number = held_;
    uint32_t first = 0;
    std::string key;
    bool started = false;
    for (SortedEntries::Walk w(works); !w.AtEnd(); w.Next()) {
      const uint32_t f = ReadBe32(w.Key());
      if (!started || f != first) {
        started = true;
        first = f;
        ++number;
      }
      key = w.Key().substr(4, 4);
      AppendBe32(key, number);
      arcs.Add(key, 0);
    }
  }
  works_.reset();
  arcs.Finish();
  std::string pair;
  uint32_t weight = 0;
  for (SortedEntries::Walk w(arcs); !w.AtEnd(); w.Next()) {
    if (weight != 0 && w.Key() != pair) {
      arc(ReadBe32(pair), ReadBe32(std::string_view(pair).substr(4)), weight);
      weight = 0;
    }
    if (weight == 0) pair.assign(w.Key());
    ++weight;
  }
  if (weight != 0)
    arc(ReadBe32(pair), ReadBe32(std::string_view(pair).substr(4)), weight);
}

}  // namespace lumbrak
