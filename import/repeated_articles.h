// The articles that repeat an earlier one: the records of core whose
// accession number (UT) a record before them holds. Duplicate removal marks
// exactly these and deletes their cited references, so an import that is
// followed by it can leave those references out from the start.
#ifndef LUMBRAK_IMPORT_REPEATED_ARTICLES_H_
#define LUMBRAK_IMPORT_REPEATED_ARTICLES_H_

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "table/index.h"
#include "table/table.h"

namespace lumbrak {

class RepeatedArticles {
 public:
  // Ready to take the records of `core` (which must have a character UT
  // field; else usable() is false and nothing is found).
  explicit RepeatedArticles(Table& core);

  bool usable() const { return usable_; }

  // The record images of core, in record-number order from 1.
  void Add(std::string_view image);
  // Sorts what was added. Records are then repeated when an earlier record
  // has the same UT bytes, as a walk in the order of an index on UT, which
  // keeps equal keys in record order, finds them.
  void Finish();

  bool IsRepeated(int64_t recno) const {
    return recno >= 1 && recno <= static_cast<int64_t>(repeated_.size()) &&
           repeated_[static_cast<size_t>(recno - 1)];
  }
  int64_t count() const { return count_; }

 private:
  // Sorted with the same key and budget as any index: an export of any
  // size costs the same memory, and one bit per record.
  std::unique_ptr<Index> index_;
  bool usable_ = false;
  std::vector<char> entry_;
  uint32_t added_ = 0;
  std::vector<bool> repeated_;
  int64_t count_ = 0;
};

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_REPEATED_ARTICLES_H_
