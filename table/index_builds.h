// Index builds that spare a table's CreateIndex its read of every record:
//   - builds fed with each record as the appends of a new table write it
//     (Start, Wrote); they go with the closed file to its next open
//     (TakeForNextOpen, Offer), and
//   - the entries of a non-unique controlling index just closed
//     (KeepClosed), which a CreateIndex of the same key into any file
//     copies.
//
// When a build is valid. It stands for the file exactly while the file
// holds the records it took, each as it took them:
//   1. it took every record of the file, in record order, as the appends
//      wrote them: a write of any record that is not the next append drops
//      every build being fed (and Changed drops all, for a change made
//      without a record write: a delete of all records, a pack);
//   2. the file was closed whole: after a failed write or close (Closed
//      with false) nothing goes to the next open;
//   3. its count is the file's when it is offered, and still the table's
//      when CreateIndex asks: a build of more or fewer records is dropped;
//   4. once offered, the first record written drops it (the file no longer
//      holds what it took);
//   5. it reaches the next open of the same file only: the holder between
//      the close and the open (the run's, by file name) hands it to one
//      open, and drops it when a file of that name is created.
// A unique index kept up with changes can differ from a new build (which
// may take another record of a key it passed over), so a closed unique
// index is never kept.
#ifndef LUMBRAK_TABLE_INDEX_BUILDS_H_
#define LUMBRAK_TABLE_INDEX_BUILDS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "table/index.h"
#include "table/key_expr.h"

namespace lumbrak {

class IndexBuilds {
 private:
  struct Build {
    std::string key_expr;  // as given
    bool unique = false;
    int64_t count = 0;  // records taken
    bool saw_marked = false;
    // BuildBegin and BuildAdd done; or, for a closed index, whole.
    std::unique_ptr<Index> index;
    bool closed = false;
  };

 public:
  // What a closed table leaves for the next open of its file. Its holder
  // only keeps it and hands it on.
  class Handover {
   public:
    Handover() = default;
    Handover(Handover&&) = default;
    Handover& operator=(Handover&&) = default;
    bool empty() const { return builds_.empty(); }

   private:
    friend class IndexBuilds;
    std::vector<Build> builds_;
  };

  // What Take found: an index ready to adopt, and whether the build saw
  // that no record is marked deleted.
  struct Found {
    std::unique_ptr<Index> index;
    bool none_marked = false;
  };

  // Starts a build into `path` over `expr` (given as `key_expr`), fed by
  // the appends from the first record on.
  void Start(std::string path, std::string_view key_expr, KeyExpr expr,
             bool unique, ErrorPath* errors);
  // Record `recno` (`image`, delete flag first) was written; `append` when
  // it is a new record written for the first time.
  void Wrote(std::string_view image, int64_t recno, bool append);
  // The records changed without a write of one: every build is dropped.
  void Changed();
  // The table's file was closed; `whole` when every write and the close
  // succeeded.
  void Closed(bool whole);
  // After Closed(true): the builds over every record the file got.
  Handover TakeForNextOpen();
  // The table that wrote the file has it open again with `count` records.
  void Offer(Handover handover, int64_t count);
  // The controlling index just closed, over `count` records (or nullptr).
  void KeepClosed(std::unique_ptr<Index> closed, int64_t count);
  // An index CreateIndex(path, key_expr, unique) would build over `count`
  // records, made without reading them; Found::index null when there is
  // none.
  Found Take(const std::string& path, std::string_view key_expr,
             const KeyExpr& expr, bool unique, int64_t count,
             ErrorPath* errors);

 private:
  std::vector<Build> writing_;  // fed by the appends
  std::vector<Build> offered_;  // for CreateIndex
  bool closed_whole_ = false;
  std::string entry_;  // scratch entry
};

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_INDEX_BUILDS_H_
