// A file read and written at byte offsets through a small cache of fixed-size
// pages, so that walking or appending records costs one system call per page
// instead of one per record. Dirty pages are written back when they are
// evicted (least recently used first) and by Flush. The logical size is the
// end of the furthest byte written (or the file size); a page is never
// written beyond it, so the file on disk ends exactly where the writes end.
// Offsets are 64-bit throughout.
#ifndef LUMBRAK_COMMON_PAGE_FILE_H_
#define LUMBRAK_COMMON_PAGE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/file_system.h"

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

class PageFile {
 public:
  static constexpr size_t kPageSize = 64 * 1024;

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
  // Closes the file (pages not flushed are lost). A failing close after
  // writes is a failed write: what was written may not be on the disk.
  IoResult Close();

  // After a failed write nothing more is written: the failure has been
  // reported once, and what reached the disk before it stays as it was.
  bool write_failed() const { return write_failed_; }

 private:
  struct Slot {
    int64_t page = -1;
    uint64_t last_use = 0;
    bool dirty = false;
    std::unique_ptr<uint8_t[]> data;
  };

  // The slot holding `page`, loaded from disk unless `overwrite_all` says
  // the caller replaces every byte of it.
  IoResult GetPage(int64_t page, bool overwrite_all, Slot** out);
  IoResult WriteBack(Slot& slot);

  FileHandle handle_;
  size_t max_pages_;
  int64_t size_ = 0;       // logical size
  int64_t disk_size_ = 0;  // size of the file on disk
  uint64_t clock_ = 0;
  bool write_failed_ = false;
  bool written_ = false;  // anything written or cut through this handle
  std::vector<Slot> slots_;
  std::unordered_map<int64_t, size_t> where_;  // page -> slot
  size_t last_ = SIZE_MAX;  // slot of the last page asked for
};

}  // namespace lumbrak

#endif  // LUMBRAK_COMMON_PAGE_FILE_H_
