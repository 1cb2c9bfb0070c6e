// The open indexes of one table: the controlling index first, then any
// others, with their ".ntx" files, their upkeep when a record is written, and
// where the current record stands in the controlling index. Records are not
// read here: a build asks the owner for them, so the set knows nothing of
// the table file.
#ifndef LUMBRAK_TABLE_INDEX_SET_H_
#define LUMBRAK_TABLE_INDEX_SET_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "table/index.h"
#include "table/key_expr.h"

namespace lumbrak {

class IndexSet {
 public:
  // Fills `image` (the record length) with the record `recno`.
  using ReadRecord = std::function<void(int64_t recno, char* image)>;

  explicit IndexSet(ErrorPath& errors);
  ~IndexSet();
  IndexSet(const IndexSet&) = delete;
  IndexSet& operator=(const IndexSet&) = delete;

  bool empty() const { return indexes_.empty(); }
  size_t size() const { return indexes_.size(); }
  // The index that orders the table; only when !empty().
  Index& controlling() const { return *indexes_[0]; }

  // Builds an index on `expr` over records 1..count into `path`, writes its
  // file, and makes it the only open index. An open index of that file is
  // dropped first, not written back. False when the file could not be
  // created (reported); the other indexes then stay open.
  bool Create(const std::string& path, KeyExpr expr, bool unique, int64_t count,
              int record_length, const ReadRecord& read);
  // As Create, for an index whose entries were added elsewhere (BuildBegin
  // and BuildAdd over records 1..count, in order): finishes its build and
  // writes its file.
  bool Adopt(std::unique_ptr<Index> index);
  // True when an open index is unique: such an index keeps the first
  // record of a key it was built with, and a rebuild may choose another.
  bool AnyUnique() const;
  // Builds every open index from the `first` on again over records
  // 1..count (after a pack).
  void RebuildAll(int64_t count, int record_length, const ReadRecord& read,
                  size_t first = 0);
  // Puts `index`, built elsewhere over the same key (BuildBegin and
  // BuildAdd done), in place of the controlling index, without writing
  // its file: the build is finished and the index is saved when closed.
  void ReplaceControlling(std::unique_ptr<Index> index);

  // Brings every index up to date after record `recno` was written as
  // `record`; `old_record` is the image it had before (unused when the
  // record is new).
  void Upkeep(const std::string& record, const std::string& old_record,
              int64_t recno, bool new_record);

  // Writes the index files that changed and closes every index.
  void CloseAll();
  // As CloseAll, and hands back the controlling index, closed (null when
  // none was open).
  std::unique_ptr<Index> CloseAllKeepingControlling();
  // Closes every index without writing (the files are being released).
  void DropAll() {
    indexes_.clear();
    cursor_recno_ = 0;
  }

  // Remembers that record `recno` stands at `c` in the controlling index.
  void SetCursor(Index::Cursor c, int64_t recno) {
    cursor_ = c;
    cursor_generation_ = indexes_[0]->generation();
    cursor_recno_ = recno;
  }
  // Position of record `recno` (image `record`) in the controlling index;
  // false when the record has no entry there (the position is then that of
  // the next greater entry). The position last remembered answers at once
  // while the index has not changed since: that keeps skips in key order
  // free of searches.
  bool Find(const char* record, int64_t recno, Index::Cursor* c) {
    if (cursor_recno_ == recno &&
        cursor_generation_ == indexes_[0]->generation()) {
      *c = cursor_;
      return true;
    }
    return Search(record, recno, c);
  }

 private:
  bool Search(const char* record, int64_t recno, Index::Cursor* c);
  // The common part of Create and Adopt: `build` makes the index once its
  // file exists.
  bool Install(const std::string& path,
               const std::function<std::unique_ptr<Index>()>& build);
  void Build(Index& index, int64_t count, int record_length,
             const ReadRecord& read);
  void Save(Index& index);

  ErrorPath& errors_;
  std::vector<std::unique_ptr<Index>> indexes_;  // [0] is controlling
  // Where record cursor_recno_ stands in indexes_[0], valid while the index
  // keeps the generation it had then. 0 (no record) once the index it was
  // taken in is gone: a new index may start at the same generation.
  Index::Cursor cursor_;
  uint64_t cursor_generation_ = 0;
  int64_t cursor_recno_ = 0;
  std::string entry_a_;  // scratch index entries
  std::string entry_b_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_INDEX_SET_H_
