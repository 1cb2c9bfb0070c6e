// Fixed-width keys with a 32-bit value, sorted on the disk in bounded
// memory: the table layer's index, used as an external sort. Keys are
// compared as bytes, equal keys by value; the entries added are sorted
// once at Finish, then walked in order or looked up by key. Whatever the
// number of entries, an instance holds the memory of one index build.
#ifndef LUMBRAK_OUTPUTS_SORTED_ENTRIES_H_
#define LUMBRAK_OUTPUTS_SORTED_ENTRIES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "table/index.h"

namespace lumbrak {

class ErrorPath;

class SortedEntries {
 public:
  // `path` names the (never written) index file: its temporary file goes
  // beside it. Keys are `key_length` bytes (at most the table layer's key
  // limit).
  SortedEntries(std::string path, int key_length, ErrorPath* errors);
  ~SortedEntries();

  int key_length() const { return key_length_; }
  // Before Finish. The key is cut or filled with blanks to the key length.
  void Add(std::string_view key, uint32_t value);
  void Finish();
  uint64_t size() const { return index_->size(); }
  // Memory for the sorted entries, for one that is looked up at random over
  // its whole length (the usual budget otherwise).
  void SetResidentBytes(size_t bytes) { index_->SetResidentBytes(bytes); }

  // After Finish: the value of the first entry whose key is `key` (cut or
  // filled as by Add), or 0 when there is none.
  uint32_t Find(std::string_view key) const;

  // A walk in key order.
  class Walk {
   public:
    explicit Walk(const SortedEntries& entries)
        : index_(*entries.index_), at_(index_.Begin()) {}
    bool AtEnd() const { return index_.AtEnd(at_); }
    std::string_view Key() const { return index_.Key(at_); }
    uint32_t Value() const { return index_.RecNo(at_); }
    void Next() { index_.Advance(at_, 1); }

   private:
    const Index& index_;
    Index::Cursor at_;
  };

 private:
  void Fill(std::string_view key) const;

  int key_length_;
  std::unique_ptr<Index> index_;
  mutable std::string entry_;
};

// Big-endian bytes of a number, so that the byte order of keys is the order
// of the numbers.
std::string Be32(uint32_t value);
void AppendBe32(std::string& key, uint32_t value);
uint32_t ReadBe32(std::string_view bytes);

}  // namespace lumbrak

#endif  // LUMBRAK_OUTPUTS_SORTED_ENTRIES_H_
