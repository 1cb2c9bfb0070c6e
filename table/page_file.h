// A file read and written at byte offsets through a small cache of fixed-size
// pages, so that walking or appending records costs one system call per page
// instead of one per record. A page is filled and written back in blocks:
// a record reached out of order (a walk in index order) costs the blocks it
// lies in, not a whole page, while a walk in file order soon reads the rest
// of each page at once. Dirty blocks are written back, a run of them in one
// call, when their page is evicted (least recently used first) and by
// Flush. The logical size is the end of the furthest byte written (or the
// file size); nothing is written beyond it, so the file on disk ends exactly
// where the writes end. Offsets are 64-bit throughout.
//
// Over a file system that takes writes from any thread, the write-back of
// an evicted page is handed to a PageWriter and made on another thread
// while the caller goes on (Flush, which the caller waits for, writes on
// the caller's thread). A read of bytes still on their way, a cut, Flush and
// Close wait for them first. A failed write in the background is reported
// as the caller's own write would have been ("Write error", once), by the
// next write-back, read of those bytes, cut, Flush or Close, whichever
// comes first; nothing more of the file is written after it.
#ifndef LUMBRAK_TABLE_PAGE_FILE_H_
#define LUMBRAK_TABLE_PAGE_FILE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "background/page_writer.h"
#include "base/error.h"
#include "base/file_system.h"

namespace lumbrak {

// Outcome of a file operation: which kind of access failed and errno.
struct IoResult {
  enum class Kind { kOk, kRead, kWrite };
  Kind kind = Kind::kOk;
  int os_error = 0;

  bool ok() const { return kind == Kind::kOk; }
  static IoResult Ok() { return {}; }
  static IoResult ReadFailed(int e) { return {Kind::kRead, e}; }
  static IoResult WriteFailed(int e) { return {Kind::kWrite, e}; }
};

// A failed read or write reported as the table layer's own: "Read error"
// or "Write error" on `target`, with only "Quit". Nothing for a success.
void ReportIo(ErrorPath& errors, const IoResult& r, const std::string& target);

class PageFile {
 public:
  // The size of a page (unless LimitPageCaches says otherwise).
  static constexpr size_t kPageSize = 64 * 1024;
  // The unit of a page that is read or written on its own: the size of the
  // operating system's pages, so that no copy is larger than it must be.
  static constexpr size_t kBlockSize = 4 * 1024;
  static constexpr int kBlocksPerPage = static_cast<int>(kPageSize / kBlockSize);
  // The most bytes of evicted pages gathered into one write past the
  // platform's cache: a disk takes a write of this size at nearly its own
  // pace, one of a page far below it.
  static constexpr size_t kGatherBytes = 1024 * 1024;

  // Takes ownership of `handle`, a file of the current file system open for
  // reads and writes. The cache holds at most `max_pages` pages.
  PageFile(FileHandle handle, size_t max_pages);
  // Closes the file; pages not flushed are lost (call Flush first).
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  FileHandle handle() const { return handle_; }
  int64_t size() const { return size_; }

  // Reads len bytes at off; bytes beyond the logical size read as zero.
  IoResult Read(int64_t off, void* buf, size_t len);
  // Writes len bytes at off, extending the logical size when needed. A gap
  // between the old end and off reads (and ends up on disk) as zero bytes.
  IoResult Write(int64_t off, const void* data, size_t len);
  // Cuts (or extends) the file to len bytes, on disk at once.
  IoResult Truncate(int64_t len);
  // Writes every dirty page, in file order.
  IoResult Flush();
  // Says that the file was written before it was handed over (a new file
  // whose header went out at its create), for Close.
  void MarkWritten() { written_ = true; }
  // The program will not read back what it writes to this file (or only
  // much later): the platform may let the written pages go once they are
  // on the disk, and the whole blocks of the pages written from now on go
  // straight to the disk where the file system takes that, past its cache,
  // evicted pages that follow one another gathered into large writes. A
  // file that is read back soon stays on the ordinary path, where the
  // platform's cache serves the reads.
  void WillNotReread();
  // Closes the file (pages not flushed are lost). A failing close after
  // writes is a failed write: what was written may not be on the disk.
  IoResult Close();

  // After a failed write nothing more is written: the failure has been
  // reported once, and what reached the disk before it stays as it was.
  bool write_failed() const { return write_failed_; }

 private:
  // Bit b stands for block b of a page.
  using BlockMask = uint32_t;
  static_assert(kBlocksPerPage <= 32, "a page's blocks fit a BlockMask");

  struct Slot {
    int64_t page = -1;
    uint64_t last_use = 0;
    uint64_t last_switch = 0;  // switches_ at the page's last visit
    BlockMask valid = 0;  // blocks that hold the file's bytes
    BlockMask dirty = 0;  // valid blocks changed since they were written
    PageBuffer data;
  };

  // The slot holding `page` with the bytes [from, to) of the page valid,
  // read from disk where needed; a write (`for_write`) needs no block read
  // that it replaces whole. On a failed read *out is still the slot, but
  // the blocks that could not be read stay invalid.
  IoResult GetPage(int64_t page, size_t from, size_t to, bool for_write,
                   Slot** out);
  // A slot for `page`, which is not cached: a free one or the least
  // recently used, written back first.
  IoResult TakeSlot(int64_t page, size_t* index);
  // Reads blocks [first, end) of the slot's page, none of them valid.
  IoResult LoadBlocks(Slot& slot, int first, int end);
  // Writes the slot's dirty blocks back. `evicting`: its bytes are no
  // longer needed here, so a write in the background may take its buffer;
  // otherwise (or with no writer) the write is made here.
  IoResult WriteBack(Slot& slot, bool evicting);
  // Adds the evicted slot's page to the pages gathered for one write past
  // the platform's cache, when it is to be written `whole` (every block
  // dirty, none beyond the logical end); false when it is not (the pages
  // gathered are handed over first then, and it is written on its own).
  // A page that does not follow those gathered starts a gathering anew.
  bool Gather(Slot& slot, bool whole);
  // Hands the pages gathered so far to the page writer.
  void SubmitGathered();
  // The failure of a write made in the background, once: then nothing more
  // is written, as after a failed write of our own.
  IoResult Collected();
  // Waits for the writes in the background, then as Collected.
  IoResult Settle();

  FileHandle handle_;
  // Pages of page_bytes_ = 2^page_shift_ bytes, blocks_per_page_ blocks.
  const int page_shift_;
  const size_t page_bytes_;
  const int blocks_per_page_;
  size_t max_pages_;
  // A page visited again within this many moves from one page to another
  // is still being worked on (see GetPage).
  size_t hot_switches_;
  int64_t size_ = 0;       // logical size
  int64_t disk_size_ = 0;  // size of the file on disk
  uint64_t clock_ = 0;
  uint64_t switches_ = 0;  // moves from one page to another
  bool write_failed_ = false;
  bool written_ = false;  // anything written or cut through this handle
  std::vector<Slot> slots_;
  std::unordered_map<int64_t, size_t> where_;  // page -> slot
  size_t last_ = SIZE_MAX;  // slot of the last page asked for
  // Read ahead: the block after the last one read, and how many blocks
  // the last read took.
  int64_t next_block_ = -1;
  int read_ahead_ = 1;
  // Where write-backs go when they are made in the background (else null).
  PageWriter* writer_ = nullptr;
  std::shared_ptr<PageWriter::File> writes_;
  // Whole blocks go past the platform's cache (WillNotReread); read by the
  // page writer's threads.
  std::atomic<bool> direct_{false};
  // Evicted pages, one after another in the file, not yet handed over
  // (direct_ only): at most kGatherBytes, ending at gather_end_.
  PageWriter::Job gathered_;
  int64_t gather_end_ = 0;
};

// The cache of every page file made from now on, for tests and fuzzers
// whose files are small: pages of `page_bytes` (a power of two from one
// block to kPageSize), and at most `max_pages` of them in each file's
// cache (at least 2). Their pages are then written back, and handed to the
// page writer, as those of a large run are. Null: the program's own cache
// (kPageSize, as many pages as each file asks for). The bytes of every
// file stay the same; only when, and in how many calls, they are written.
struct PageCacheLimit {
  size_t page_bytes = PageFile::kPageSize;
  size_t max_pages = SIZE_MAX;
};
void LimitPageCaches(const PageCacheLimit* limit);

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_PAGE_FILE_H_
