#include "table/index_builds.h"

#include <utility>

#include "table/dbf_layout.h"

namespace lumbrak {

void IndexBuilds::Start(std::string path, std::string_view key_expr,
                        KeyExpr expr, bool unique, ErrorPath* errors) {
  Build build;
  build.key_expr = std::string(key_expr);
  build.unique = unique;
  build.index = std::make_unique<Index>(std::move(path), std::move(expr),
                                        unique, errors);
  build.index->BuildBegin(0);
  writing_.push_back(std::move(build));
}

void IndexBuilds::Wrote(std::string_view image, int64_t recno, bool append) {
  offered_.clear();  // rule 4
  if (writing_.empty()) return;
  if (!append || recno != writing_[0].count + 1) {  // rule 1
    writing_.clear();
    return;
  }
  for (Build& b : writing_) {
    entry_.resize(static_cast<size_t>(b.index->entry_size()));
    b.index->MakeEntry(image.data(), static_cast<uint32_t>(recno),
                       entry_.data());
    b.index->BuildAdd(entry_.data());
    ++b.count;
    if (image[0] == dbf::kDeletedFlag) b.saw_marked = true;
  }
}

void IndexBuilds::Changed() {
  writing_.clear();
  offered_.clear();
}

void IndexBuilds::Closed(bool whole) {
  closed_whole_ = whole;
  if (!whole) writing_.clear();  // rule 2
}

IndexBuilds::Handover IndexBuilds::TakeForNextOpen() {
  Handover handover;
  if (closed_whole_) handover.builds_.swap(writing_);
  writing_.clear();
  return handover;
}

void IndexBuilds::Offer(Handover handover, int64_t count) {
  offered_.clear();
  for (Build& b : handover.builds_) {
    if (b.count == count) offered_.push_back(std::move(b));  // rule 3
  }
}

void IndexBuilds::KeepClosed(std::unique_ptr<Index> closed, int64_t count) {
  if (!closed || closed->unique()) return;
  Build kept;
  kept.key_expr = closed->expr().text();
  kept.count = count;
  kept.saw_marked = true;  // not known
  kept.closed = true;
  kept.index = std::move(closed);
  offered_.push_back(std::move(kept));
}

IndexBuilds::Found IndexBuilds::Take(const std::string& path,
                                     std::string_view key_expr,
                                     const KeyExpr& expr, bool unique,
                                     int64_t count, ErrorPath* errors) {
  Found found;
  for (Build& b : offered_) {
    if (!b.index || b.key_expr != key_expr || b.unique != unique ||
        b.count != count) {  // rule 3
      continue;
    }
    if (b.closed) {
      // Copied, so it serves again.
      found.index = std::make_unique<Index>(path, expr, unique, errors);
      found.index->BuildFrom(*b.index);
    } else if (b.index->path() == path) {
      found.index = std::move(b.index);
    } else {
      continue;
    }
    found.none_marked = !b.saw_marked;
    return found;
  }
  return found;
}

}  // namespace lumbrak
