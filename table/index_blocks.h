// The blocks of one index: fixed-size byte blocks named by stable ids, held
// in memory up to a fixed number, the least recently used others written to
// a temporary file beside the index file, in EntryCodec's compact form
// (mostly far smaller), and read back when asked for. This keeps
// an index's memory the same whatever the number of records: a small index
// never touches the disk, a large one is read through its blocks.
//
// A pointer from Get stays valid until the next Get or New of another
// block, which may evict it, unless the block is pinned. Pinned blocks are
// never evicted; the caller keeps the pinned count well below the budget.
//
// A failing read or write of the temporary file goes to the error path as a
// read or write error of the index file (Quit only); without an error path
// the run ends the same way.
#ifndef LUMBRAK_TABLE_INDEX_BLOCKS_H_
#define LUMBRAK_TABLE_INDEX_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "table/entry_codec.h"

namespace lumbrak {

class ErrorPath;

class IndexBlocks {
 public:
  using Id = uint32_t;

  // Blocks of `block_bytes`, each a whole number of entries of
  // `key_length` key bytes and a record number; at most `max_resident` (at
  // least 4) in memory. `index_path` names the index file: the temporary
  // file is made beside it, and errors name it.
  IndexBlocks(std::string index_path, size_t key_length, size_t block_bytes,
              size_t max_resident, ErrorPath* errors);
  // Closes and removes the temporary file.
  ~IndexBlocks();
  IndexBlocks(const IndexBlocks&) = delete;
  IndexBlocks& operator=(const IndexBlocks&) = delete;

  size_t block_bytes() const { return block_bytes_; }
  size_t max_resident() const { return max_resident_; }
  void set_max_resident(size_t n) { max_resident_ = n < 4 ? 4 : n; }
  // Blocks in memory now, and whether any block was ever written out.
  size_t resident() const { return resident_; }
  bool spilled() const { return spill_ != kNoFile; }

  // A new block, in memory, its bytes unset.
  Id New();
  // Gives the block up; its id may be handed out again.
  void Free(Id id);
  // Drops every block (and keeps the temporary file for reuse).
  void Clear();
  // The block's bytes for reading.
  const char* Get(Id id) { return Load(id); }
  // The block's bytes for changing.
  char* GetForWrite(Id id) {
    char* p = Load(id);
    frames_[id].dirty = true;
    return p;
  }
  void Pin(Id id) { ++frames_[id].pins; }
  void Unpin(Id id) { --frames_[id].pins; }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  struct Frame {
    std::unique_ptr<char[]> data;  // null when not in memory
    int64_t slot = -1;             // place in the temporary file, -1: none
    uint32_t stored = 0;           // bytes in the slot (block_bytes: as is)
    bool dirty = false;            // memory differs from the slot
    bool live = false;
    int pins = 0;
    uint32_t prev = kNone;  // towards the most recently used
    uint32_t next = kNone;  // towards the least recently used
  };

  char* Load(Id id);
  // Memory for one more resident block: a fresh buffer, or the one of the
  // least recently used unpinned block after writing it out.
  std::unique_ptr<char[]> TakeBuffer();
  void Unlink(Id id);
  void PushFront(Id id);
  void WriteOut(Frame& f);
  void ReadIn(const Frame& f, char* data);
  [[noreturn]] void Fail(bool write, int os_error);

  std::string index_path_;
  size_t block_bytes_;
  size_t max_resident_;
  ErrorPath* errors_;
  EntryCodec codec_;
  std::vector<char> packed_;  // one block in the compact form
  std::vector<Frame> frames_;
  std::vector<Id> free_ids_;
  std::vector<int64_t> free_slots_;
  int64_t next_slot_ = 0;
  size_t resident_ = 0;
  uint32_t head_ = kNone;  // most recently used resident block
  uint32_t tail_ = kNone;  // least recently used resident block
  std::string spill_path_;
  FileHandle spill_ = kNoFile;
};

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_INDEX_BLOCKS_H_
