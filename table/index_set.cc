/*
 * Builds the indexes of a table, keeps their entries in step with written records, and writes
 * changed ones to their files on closing. Create and Adopt differ in how the index is made, so
 * both pass that step to Install, which puts the result in place of the whole set. Taking the
 * controlling index out of the set also clears the remembered cursor, because its generation says
 * nothing about another index.
 */
#include "table/index_set.h"

#include <utility>

#include "base/file_writer.h"

namespace lumbrak {

namespace {

// Index files are written in pieces of this size.
constexpr size_t kIndexWriteBuffer = 1024 * 1024;

// An index file that cannot be created may be retried; a failing write ends
// the run.
constexpr FileReports kIndexFileReports{kTableSubsystem, errc::kCreateIndex,
                                        Choices::kRetry, Choices::kQuitOnly};

}  // namespace

IndexSet::IndexSet(ErrorPath& errors) : errors_(errors) {}

IndexSet::~IndexSet() = default;

bool IndexSet::Create(const std::string& path, KeyExpr expr, bool unique,
                      int64_t count, int record_length,
                      const ReadRecord& read) {
  return Install(path, [&] {
    auto index =
        std::make_unique<Index>(path, std::move(expr), unique, &errors_);
    Build(*index, count, record_length, read);
    return index;
  });
}

bool IndexSet::Adopt(std::unique_ptr<Index> index) {
  const std::string path = index->path();
  return Install(path, [&] {
    index->BuildFinish();
    return std::move(index);
  });
}

bool IndexSet::Install(const std::string& path,
                       const std::function<std::unique_ptr<Index>()>& build) {
  // An index of this file is replaced, not written back.
  for (size_t i = 0; i < indexes_.size(); ++i) {
    if (indexes_[i]->path() == path) {
      indexes_.erase(indexes_.begin() + static_cast<ptrdiff_t>(i));
      cursor_recno_ = 0;
      break;
    }
  }
  FileWriter out(&errors_, kIndexFileReports, kIndexWriteBuffer);
  // Creating the file comes before build(), so a failure here costs no sort and leaves the
  // remaining indexes open.
  if (!out.Create(path)) return false;
  std::unique_ptr<Index> index = build();
  index->WriteTo(out);
  // The new index joins after CloseAll, which would otherwise close it with the rest.
  CloseAll();
  indexes_.push_back(std::move(index));
  return true;
}

bool IndexSet::AnyUnique() const {
  for (const auto& index : indexes_) {
    if (index->unique()) return true;
  }
  return false;
}

void IndexSet::RebuildAll(int64_t count, int record_length,
                          const ReadRecord& read, size_t first) {
  for (size_t i = first; i < indexes_.size(); ++i) {
    Build(*indexes_[i], count, record_length, read);
  }
}

void IndexSet::ReplaceControlling(std::unique_ptr<Index> index) {
  index->BuildFinish();
  indexes_[0] = std::move(index);
  cursor_recno_ = 0;
}

void IndexSet::Build(Index& index, int64_t count, int record_length,
                     const ReadRecord& read) {
  index.BuildBegin(static_cast<uint64_t>(count));
  std::string image(static_cast<size_t>(record_length), ' ');
  std::string entry(static_cast<size_t>(index.entry_size()), '\0');
  // Record numbers start at 1, and the ascending order is the one BuildAdd expects.
  for (int64_t n = 1; n <= count; ++n) {
    read(n, image.data());
    index.MakeEntry(image.data(), static_cast<uint32_t>(n), entry.data());
    index.BuildAdd(entry.data());
  }
  index.BuildFinish();
}

void IndexSet::Upkeep(const std::string& record, const std::string& old_record,
                      int64_t recno, bool new_record) {
  auto n = static_cast<uint32_t>(recno);
  for (auto& index : indexes_) {
    size_t es = static_cast<size_t>(index->entry_size());
    entry_a_.resize(es);
    index->MakeEntry(record.data(), n, entry_a_.data());
    if (new_record) {
      index->Insert(entry_a_.data());
      continue;
    }
    entry_b_.resize(es);
    index->MakeEntry(old_record.data(), n, entry_b_.data());
    // Both entries end in the same record number, so they differ only when the key changed. With
    // an unchanged key the index is left alone, and its generation and the remembered cursor still
    // hold.
    if (entry_a_ != entry_b_) {
      index->Remove(entry_b_.data());
      // A unique index refuses a key that another record holds; this record then has no entry
      // there, as its old one is already removed.
      index->Insert(entry_a_.data());
    }
  }
}

void IndexSet::Save(Index& index) {
  FileWriter out(&errors_, kIndexFileReports, kIndexWriteBuffer);
  if (out.Create(index.path())) index.WriteTo(out);
}

std::unique_ptr<Index> IndexSet::CloseAllKeepingControlling() {
  std::unique_ptr<Index> kept;
  if (!indexes_.empty()) {
    if (indexes_[0]->dirty()) Save(*indexes_[0]);
    kept = std::move(indexes_[0]);
    // The moved-out pointer is null now and must leave the list, as CloseAll looks into each one.
    indexes_.erase(indexes_.begin());
  }
  CloseAll();
  return kept;
}

void IndexSet::CloseAll() {
  // Detach the list first: a report that ends the run leaves no index half
  // closed behind.
  std::vector<std::unique_ptr<Index>> closing;
  closing.swap(indexes_);
  cursor_recno_ = 0;
  for (auto& index : closing) {
    if (index->dirty()) Save(*index);
  }
}

bool IndexSet::Search(const char* record, int64_t recno, Index::Cursor* c) {
  Index& index = *indexes_[0];
  entry_a_.resize(static_cast<size_t>(index.entry_size()));
  index.MakeEntry(record, static_cast<uint32_t>(recno), entry_a_.data());
  *c = index.LowerBound(entry_a_.data());
  // LowerBound gives the next greater entry when this one is absent, so record number and key are
  // both checked. If a unique index holds key A for record 3 only, a search for A with record 5
  // lands past that entry and returns false. AtEnd is tested first because RecNo and Key need a
  // real entry.
  return !index.AtEnd(*c) && index.RecNo(*c) == static_cast<uint32_t>(recno) &&
         index.Key(*c) == std::string_view(entry_a_).substr(
                              0, static_cast<size_t>(index.key_length()));
}

}  // namespace lumbrak
