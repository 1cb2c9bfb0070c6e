// An index of one open table: (key, record number) entries sorted by key in
// unsigned byte order, equal keys by record number, kept as fixed-size
// entries in blocks of a few hundred to a few thousand, so an insert or
// removal moves at most one block and lookups are two binary searches. The
// blocks live in IndexBlocks: a fixed number stay in memory, the others wait
// in a temporary file, so an index of any size costs the same memory. The
// last entry of every block is kept apart, so finding a block reads none. Each entry is the key bytes followed by the record number as a
// 4-byte big-endian number, so one memcmp over the whole entry compares
// (key, record number) pairs.
//
// The index file (".ntx") is read by nothing but this program; its layout is
// below (all numbers little-endian):
//   offset 0   8  "LBKNTX01"
//   offset 8   2  key length
//   offset 10  1  1 when unique, else 0
//   offset 11  1  zero
//   offset 12  8  number of entries
//   offset 20  2  length of the key expression text
//   offset 22  n  the key expression text
//   then per entry: the key bytes, then the record number in 4 bytes.
#ifndef LUMBRAK_TABLE_INDEX_H_
#define LUMBRAK_TABLE_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/index_blocks.h"
#include "table/key_expr.h"

namespace lumbrak {

class ErrorPath;
class FileWriter;

namespace ntx {
inline constexpr std::string_view kMagic = "LBKNTX01";
inline constexpr int kMagicOffset = 0;  // 8
inline constexpr int kKeyLength = 8;    // 2
inline constexpr int kUniqueFlag = 10;  // 1
inline constexpr int kCount = 12;       // 8
inline constexpr int kExprLength = 20;  // 2
inline constexpr int kExprText = 22;    // expression bytes
}  // namespace ntx

class Index {
 public:
  // `errors` hears of a failing read or write of the blocks' temporary file
  // (none when the index fits its memory).
  Index(std::string path, KeyExpr expr, bool unique,
        ErrorPath* errors = nullptr);
  ~Index();
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  const std::string& path() const { return path_; }
  const KeyExpr& expr() const { return expr_; }
  int key_length() const { return key_length_; }
  // Key bytes plus the 4-byte record number.
  int entry_size() const { return entry_size_; }
  bool unique() const { return unique_; }
  uint64_t size() const { return size_; }
  // Changes with every insert or removal: cursors of an older generation
  // must be found again.
  uint64_t generation() const { return generation_; }
  // True when entries changed since the file was last written.
  bool dirty() const { return dirty_; }

  // The entry of a record image: its key, then the record number.
  void MakeEntry(const char* record, uint32_t recno, char* out) const;

  // --- building, in record-number order ---
  // Starts a new build (dropping all entries); `expected` entries will
  // follow (a hint for memory).
  void BuildBegin(uint64_t expected);
  // The entry made by MakeEntry for the next record.
  void BuildAdd(const char* entry);
  // Sorts, drops repeated keys of a unique index, and makes the result the
  // index's entries.
  void BuildFinish();
  // Starts a new build with the entries of `source`, an index of the same
  // key, in its order (BuildFinish still to come).
  void BuildFrom(const Index& source);

  // --- positions ---
  struct Cursor {
    size_t block = 0;
    size_t pos = 0;  // in the block
  };
  Cursor Begin() const { return Cursor{0, 0}; }
  Cursor End() const { return Cursor{blocks_.size(), 0}; }
  bool AtEnd(const Cursor& c) const { return c.block >= blocks_.size(); }
  // Record number and key of the entry at c (not at the end).
  uint32_t RecNo(const Cursor& c) const;
  std::string_view Key(const Cursor& c) const;
  // First entry not less than `entry` (key and record number).
  Cursor LowerBound(const char* entry) const;
  // First entry whose first prefix.size() bytes equal prefix (which is at
  // most key_length() long); End() when there is none.
  Cursor SeekPrefix(std::string_view prefix) const;
  // The last entry; End() when empty.
  Cursor Last() const;
  // Moves n entries forward (n > 0) or back (n < 0). Returns false when it
  // runs off either side: then c is End() (forward) or Begin() (back).
  bool Advance(Cursor& c, int64_t n) const;

  // --- upkeep ---
  // Inserts an entry in its sorted place; a unique index does not take a
  // key it already holds. Returns whether it was inserted.
  bool Insert(const char* entry);
  // Removes exactly this entry (key and record number) when present.
  bool Remove(const char* entry);

  // Writes the whole index to `out` (a new file) and closes it; clears
  // dirty(). False when a write failed (it has been reported).
  bool WriteTo(FileWriter& out);
  // Marks the index changed (after a rebuild), so it is written again.
  void MarkDirty() { dirty_ = true; }
  // Size of the sorted runs of a build (tests make it small to merge many).
  void SetRunBytesForTesting(size_t bytes) { run_bytes_ = bytes; }
  // Memory for blocks, when an index read at random over its whole length
  // is worth more than the usual budget (at least four blocks).
  void SetResidentBytes(size_t bytes) {
    store_.set_max_resident(bytes / store_.block_bytes());
  }
  // Blocks held in memory at most (tests make it small to use the disk),
  // and how many runs one merge takes at most.
  void SetResidentBlocksForTesting(size_t n) { store_.set_max_resident(n); }
  void SetMergeWaysForTesting(size_t n) { merge_ways_ = n; }
  size_t block_capacity() const { return capacity_; }
  const IndexBlocks& blocks_for_testing() const { return store_; }

 private:
  struct Block {
    IndexBlocks::Id id = 0;
    size_t count = 0;
    std::string last;  // the last entry, so that FindBlock reads no block
  };
  // A sorted run of a build: its blocks in order.
  using Run = std::vector<Block>;

  const char* Data(const Block& b) const { return store_.Get(b.id); }
  char* DataForWrite(const Block& b) { return store_.GetForWrite(b.id); }
  const char* EntryAt(const Block& b, size_t pos) const {
    return Data(b) + pos * static_cast<size_t>(entry_size_);
  }
  void SetLast(Block& b, const char* data) {
    b.last.assign(data + (b.count - 1) * static_cast<size_t>(entry_size_),
                  static_cast<size_t>(entry_size_));
  }
  int Compare(const char* a, const char* b) const;
  Block NewBlock();
  void FreeBlocks(std::vector<Block>& blocks);
  // Index of the first block whose last entry is >= entry over `len` bytes.
  size_t FindBlock(const char* entry, size_t len) const;
  size_t FindInBlock(const Block& b, const char* entry, size_t len) const;
  void InsertAt(size_t block, size_t pos, const char* entry);
  // Appends an entry after all others of `run`.
  void PushBack(Run& run, const char* entry);
  // Sorts the entries pending as a run, once the run before is taken: in
  // the background while the build goes on, or here.
  void SortPending(bool in_background);
  // Waits for the run being sorted, if any, and adds it to runs_.
  void TakeSortedRun();
  struct RunSort;
  // Merges sorted runs into one, dropping repeated keys of a unique index
  // when `drop_repeats`; frees the runs' blocks as it goes.
  Run Merge(std::vector<Run>& runs, bool drop_repeats);

  std::string path_;
  KeyExpr expr_;
  int key_length_;
  int entry_size_;
  bool unique_;
  size_t capacity_;  // entries per block
  uint64_t size_ = 0;
  uint64_t generation_ = 0;
  bool dirty_ = true;
  mutable IndexBlocks store_;
  std::vector<Block> blocks_;

  // Build state: entries in record order, sorted runs at BuildFinish.
  size_t run_bytes_;
  size_t merge_ways_;
  std::vector<char> pending_;
  std::vector<Run> runs_;
  std::unique_ptr<RunSort> sorting_;  // the run being sorted, if any
  std::unique_ptr<RunSort> spare_;    // buffers of the run sorted before
};

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_INDEX_H_
