/*
 * Keeps a limited number of file pages in memory between callers and the file system. Read and
 * Write cut their range at page borders and get each page from GetPage, which loads it and, when
 * the slots are full, writes back and reuses the least recently used one. size_ is the length
 * callers have reached, disk_size_ how much of it the file holds; the gap lives in dirty pages.
 * Close writes no pages, so Flush has to come first. After one failed write no more data goes to
 * the file.
 */
#include "common/page_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumbrak {

namespace {

constexpr int64_t kPage = static_cast<int64_t>(PageFile::kPageSize);

}  // namespace

PageFile::PageFile(FileHandle handle, size_t max_pages)
    : handle_(handle), max_pages_(max_pages < 2 ? 2 : max_pages) {
  uint64_t size = 0;
  bool ordinary = false;
  if (CurrentFileSystem().Size(handle_, &size, &ordinary) == 0) {
    size_ = static_cast<int64_t>(size);
    disk_size_ = size_;
  }
  // Room for every slot up front, so adding one never moves the others.
  slots_.reserve(max_pages_);
}

PageFile::~PageFile() { Close(); }

IoResult PageFile::Close() {
  if (handle_ == kNoFile) return IoResult::Ok();
  int err = CurrentFileSystem().Close(handle_);
  handle_ = kNoFile;
  // A close error matters only if something was written, and is not reported on top of an earlier
  // write failure.
  if (err == 0 || !written_ || write_failed_) return IoResult::Ok();
  write_failed_ = true;
  return IoResult::WriteFailed(err);
}

IoResult PageFile::WriteBack(Slot& slot) {
  if (!slot.dirty) return IoResult::Ok();
  // Cleared before the write, so a page that fails is not tried again.
  slot.dirty = false;
  // The failure was reported when it happened; later pages are dropped and give Ok.
  if (write_failed_) return IoResult::Ok();
  int64_t start = slot.page * kPage;
  // The last page is cut at size_, so its zero filling does not lengthen the file: with size_ 10
  // bytes into the page, 10 bytes go out.
  int64_t end = std::min(start + kPage, size_);
  if (start >= end) return IoResult::Ok();
  written_ = true;
  size_t done = 0;
  int err = CurrentFileSystem().WriteAt(
      handle_, static_cast<uint64_t>(start), slot.data.get(),
      static_cast<size_t>(end - start), &done);
  if (err != 0 || done < static_cast<size_t>(end - start)) {
    write_failed_ = true;
    // A partial write may still have lengthened the file by the bytes that were taken.
    disk_size_ = std::max(disk_size_, start + static_cast<int64_t>(done));
    return IoResult::WriteFailed(err != 0 ? err : ENOSPC);
  }
  disk_size_ = std::max(disk_size_, end);
  return IoResult::Ok();
}

IoResult PageFile::GetPage(int64_t page, bool overwrite_all, Slot** out) {
  ++clock_;
  // Records are mostly read and written one after another: the page of the
  // last access is asked for again far more often than any other.
  if (last_ < slots_.size() && slots_[last_].page == page) {
    Slot& s = slots_[last_];
    s.last_use = clock_;
    *out = &s;
    return IoResult::Ok();
  }
  auto it = where_.find(page);
  if (it != where_.end()) {
    last_ = it->second;
    Slot& s = slots_[last_];
    s.last_use = clock_;
    *out = &s;
    return IoResult::Ok();
  }
  size_t index;
  if (slots_.size() < max_pages_) {
    slots_.emplace_back();
    index = slots_.size() - 1;
    // Every byte is either read from the file or cleared below.
    slots_[index].data = std::make_unique_for_overwrite<uint8_t[]>(kPageSize);
  } else {
    // Pages dropped by Truncate or a failed read have last_use 0, so their slots are reused before
    // those of live pages.
    index = 0;
    for (size_t i = 1; i < slots_.size(); ++i) {
      if (slots_[i].last_use < slots_[index].last_use) index = i;
    }
    Slot& victim = slots_[index];
    // The slot is emptied even when the write fails. The caller's pointer then stays null, and it
    // skips this page.
    IoResult r = WriteBack(victim);
    where_.erase(victim.page);
    victim.page = -1;
    if (!r.ok()) return r;
  }
  Slot& s = slots_[index];
  s.page = page;
  s.last_use = clock_;
  s.dirty = false;
  where_[page] = index;
  last_ = index;
  *out = &s;

  int64_t start = page * kPage;
  size_t have = 0;
  IoResult result = IoResult::Ok();
  // Only bytes below disk_size_ can be read; the rest of the page is zeros. A page about to be
  // overwritten whole needs no read at all.
  if (!overwrite_all && start < disk_size_) {
    size_t want = static_cast<size_t>(std::min(kPage, disk_size_ - start));
    int err = CurrentFileSystem().ReadAt(handle_, static_cast<uint64_t>(start),
                                         s.data.get(), want, &have);
    if (err != 0) {
      result = IoResult::ReadFailed(err);
    } else if (have < want) {
      // The file is shorter than it was: someone cut it behind our back.
      result = IoResult::ReadFailed(0);
    }
  }
  if (!overwrite_all && have < kPageSize) {
    std::memset(s.data.get() + have, 0, kPageSize - have);
  }
  if (!result.ok()) {
    // Keep nothing of a page that could not be read.
    where_.erase(page);
    // The caller already has the slot's address, so page -1 is its sign that the contents are not
    // usable.
    s.page = -1;
    s.last_use = 0;
  }
  return result;
}

// Goes on after an error, with zeros for the pages that failed, and returns the first error. 10
// bytes starting 4 before a page border are copied as 4 and then 6. Bytes past the end read as
// zeros without an error.
IoResult PageFile::Read(int64_t off, void* buf, size_t len) {
  auto* dst = static_cast<uint8_t*>(buf);
  IoResult result = IoResult::Ok();
  while (len > 0) {
    int64_t page = off / kPage;
    size_t in_page = static_cast<size_t>(off % kPage);
    size_t n = std::min(len, kPageSize - in_page);
    Slot* s = nullptr;
    IoResult r = GetPage(page, false, &s);
    if (!r.ok() && result.ok()) result = r;
    if (s != nullptr && s->page == page) {
      std::memcpy(dst, s->data.get() + in_page, n);
    } else {
      std::memset(dst, 0, n);
    }
    dst += n;
    off += static_cast<int64_t>(n);
    len -= n;
  }
  return result;
}

IoResult PageFile::Write(int64_t off, const void* data, size_t len) {
  const auto* src = static_cast<const uint8_t*>(data);
  IoResult result = IoResult::Ok();
  while (len > 0) {
    int64_t page = off / kPage;
    size_t in_page = static_cast<size_t>(off % kPage);
    size_t n = std::min(len, kPageSize - in_page);
    Slot* s = nullptr;
    IoResult r = GetPage(page, in_page == 0 && n == kPageSize, &s);
    if (!r.ok() && result.ok()) result = r;
    if (s != nullptr && s->page == page) {
      std::memcpy(s->data.get() + in_page, src, n);
      s->dirty = true;
    }
    src += n;
    off += static_cast<int64_t>(n);
    len -= n;
    // Raised after each piece, not once at the end: GetPage may evict a page written earlier in
    // this same call, and WriteBack would cut its bytes off at the old size_.
    size_ = std::max(size_, off);
  }
  return result;
}

IoResult PageFile::Truncate(int64_t len) {
  for (Slot& s : slots_) {
    if (s.page < 0) continue;
    int64_t start = s.page * kPage;
    if (start >= len) {
      where_.erase(s.page);
      s.page = -1;
      // Changes beyond the new end are discarded unwritten.
      s.dirty = false;
      s.last_use = 0;
    } else if (start + kPage > len) {
      size_t keep = static_cast<size_t>(len - start);
      // Clears the cut-off bytes, so that they do not reappear when the file grows again.
      std::memset(s.data.get() + keep, 0, kPageSize - keep);
    }
  }
  size_ = len;
  if (write_failed_) return IoResult::Ok();
  written_ = true;
  int err = CurrentFileSystem().Truncate(handle_, static_cast<uint64_t>(len));
  if (err != 0) {
    write_failed_ = true;
    return IoResult::WriteFailed(err);
  }
  disk_size_ = len;
  return IoResult::Ok();
}

IoResult PageFile::Flush() {
  std::vector<size_t> dirty;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].page >= 0 && slots_[i].dirty) dirty.push_back(i);
  }
  // Ascending page order makes the file grow from front to back. The indexes are sorted, not the
  // slots, because where_ refers to slots by position.
  std::sort(dirty.begin(), dirty.end(), [this](size_t a, size_t b) {
    return slots_[a].page < slots_[b].page;
  });
  IoResult result = IoResult::Ok();
  for (size_t i : dirty) {
    IoResult r = WriteBack(slots_[i]);
    if (!r.ok() && result.ok()) result = r;
  }
  return result;
}

}  // namespace lumbrak
