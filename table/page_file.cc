#include "table/page_file.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>

namespace lumbrak {

void ReportIo(ErrorPath& errors, const IoResult& r, const std::string& target) {
  if (r.ok()) return;
  if (r.kind == IoResult::Kind::kRead) {
    errors.Report(MakeReport(kTableSubsystem, errc::kRead, errc::kReadError,
                             target, r.os_error));
  } else {
    errors.Report(MakeReport(kTableSubsystem, errc::kWrite, errc::kWriteError,
                             target, r.os_error));
  }
}

namespace {

constexpr size_t kBlock = PageFile::kBlockSize;
static_assert(kBlock % kDirectAlignment == 0, "a block is written straight to the disk whole");

using Mask = uint32_t;

// Blocks [first, end) of a page.
Mask Blocks(int first, int end) {
  auto below = [](int n) { return n >= 32 ? ~Mask{0} : (Mask{1} << n) - 1; };
  return below(end) & ~below(first);
}

// The first run of set bits of a non-zero mask: [*first, *end).
void FirstRun(Mask m, int* first, int* end) {
  *first = std::countr_zero(m);
  *end = *first + std::countr_one(m >> *first);
}

using Piece = PageWriter::Piece;

bool Aligned(const void* p) {
  return reinterpret_cast<uintptr_t>(p) % kDirectAlignment == 0;
}

// Writes the pieces one after another at `offset`, as FileSystem::WriteAt
// does. For a file the program will not read back soon (`direct`), the
// whole blocks go straight to the disk where the file system takes them,
// in one transfer: the program caches the file's pages itself, and a second
// copy in the platform's cache would only cost the copying. What is left (a
// file's last, partial block), all of it where direct writes are refused,
// and every file read back soon go the ordinary way.
int WritePieces(FileSystem& fs, FileHandle handle, bool direct,
                uint64_t offset, const Piece* pieces, size_t count,
                size_t* done) {
  *done = 0;
  if (direct && offset % kDirectAlignment == 0) {
    FileSystem::DirectPiece whole[PageFile::kGatherBytes / kBlock + 1];
    size_t n = 0;
    for (size_t i = 0; i < count && n < std::size(whole); ++i) {
      const size_t len = pieces[i].len / kDirectAlignment * kDirectAlignment;
      if (len == 0 || !Aligned(pieces[i].data)) break;
      whole[n++] = {pieces[i].data, len};
      if (len != pieces[i].len) break;
    }
    if (n > 0) {
      const int err = fs.WriteAtDirectPieces(handle, offset, whole, n, done);
      if (err != 0 && err != kDirectRefused) return err;
    }
  }
  // The rest, from the first byte not placed.
  size_t skip = *done;
  for (size_t i = 0; i < count; ++i) {
    if (skip >= pieces[i].len) {
      skip -= pieces[i].len;
      continue;
    }
    size_t placed = 0;
    const int err = fs.WriteAt(handle, offset + *done, pieces[i].data + skip,
                               pieces[i].len - skip, &placed);
    *done += placed;
    if (err != 0) return err;
    if (placed < pieces[i].len - skip) return ENOSPC;
    skip = 0;
  }
  return 0;
}

}  // namespace

namespace {

// The cache of the page files made from now on (LimitPageCaches).
std::atomic<int> page_shift_limit{std::countr_zero(PageFile::kPageSize)};
std::atomic<size_t> max_pages_limit{SIZE_MAX};

}  // namespace

void LimitPageCaches(const PageCacheLimit* limit) {
  PageCacheLimit l = limit != nullptr ? *limit : PageCacheLimit{};
  l.page_bytes = std::clamp(std::bit_floor(l.page_bytes), PageFile::kBlockSize,
                            PageFile::kPageSize);
  page_shift_limit = std::countr_zero(l.page_bytes);
  max_pages_limit = l.max_pages;
}

PageFile::PageFile(FileHandle handle, size_t max_pages)
    : handle_(handle),
      page_shift_(page_shift_limit),
      page_bytes_(size_t{1} << page_shift_),
      blocks_per_page_(static_cast<int>(page_bytes_ / kBlockSize)),
      max_pages_(std::max<size_t>(2, std::min<size_t>(max_pages, max_pages_limit))),
      hot_switches_(std::max<size_t>(2, max_pages_ / 8)) {
  uint64_t size = 0;
  bool ordinary = false;
  if (CurrentFileSystem().Size(handle_, &size, &ordinary) == 0) {
    size_ = static_cast<int64_t>(size);
    disk_size_ = size_;
  }
  slots_.reserve(max_pages_);
  FileSystem& fs = CurrentFileSystem();
  writer_ = fs.Background().PageWriterFor(page_bytes_);
  if (writer_ != nullptr) {
    // The page file's writes, and so its flag, end before it does (Close).
    const std::atomic<bool>* direct = &direct_;
    writes_ = writer_->Open(
        [&fs, handle, direct](uint64_t offset, const Piece* pieces,
                              size_t count, size_t* done) {
          return WritePieces(fs, handle, direct->load(std::memory_order_relaxed),
                             offset, pieces, count, done);
        },
        disk_size_);
  }
}

PageFile::~PageFile() { Close(); }

IoResult PageFile::Close() {
  if (handle_ == kNoFile) return IoResult::Ok();
  const IoResult settled = Settle();
  int err = CurrentFileSystem().Close(handle_);
  handle_ = kNoFile;
  if (!settled.ok()) return settled;
  if (err == 0 || !written_ || write_failed_) return IoResult::Ok();
  write_failed_ = true;
  return IoResult::WriteFailed(err);
}

IoResult PageFile::Collected() {
  if (writes_ == nullptr || write_failed_) return IoResult::Ok();
  int64_t reached = disk_size_;
  const int err = writer_->Collect(*writes_, &reached);
  if (err == 0) return IoResult::Ok();
  write_failed_ = true;
  disk_size_ = reached;
  return IoResult::WriteFailed(err);
}

void PageFile::WillNotReread() {
  CurrentFileSystem().WillNotReread(handle_);
  direct_.store(true, std::memory_order_relaxed);
}

bool PageFile::Gather(Slot& slot, bool whole) {
  const int64_t page_start = slot.page << page_shift_;
  const int64_t page_end = page_start + static_cast<int64_t>(page_bytes_);
  if (!whole || (!gathered_.buffers.empty() && page_start != gather_end_)) {
    SubmitGathered();
    if (!whole) return false;
  }
  if (gathered_.buffers.empty()) {
    gathered_.file = writes_;
    gathered_.base = page_start;
  }
  gathered_.buffers.push_back(std::move(slot.data));
  gather_end_ = page_end;
  if (gathered_.buffers.size() * page_bytes_ >= kGatherBytes) SubmitGathered();
  return true;
}

void PageFile::SubmitGathered() {
  if (gathered_.buffers.empty()) return;
  gathered_.runs = {{0, static_cast<size_t>(gather_end_ - gathered_.base)}};
  writer_->Submit(std::move(gathered_));
  gathered_ = PageWriter::Job();
}

IoResult PageFile::Settle() {
  if (writes_ == nullptr) return IoResult::Ok();
  SubmitGathered();
  writer_->Wait(*writes_);
  return Collected();
}

IoResult PageFile::WriteBack(Slot& slot, bool evicting) {
  Mask dirty = slot.dirty;
  slot.dirty = 0;
  if (dirty == 0 || write_failed_) return IoResult::Ok();
  const int64_t page_start = (slot.page << page_shift_);
  // Each run of dirty blocks in one call, in file order, none beyond the
  // logical end.
  PageWriter::Job job;
  while (dirty != 0) {
    int first;
    int end_block;
    FirstRun(dirty, &first, &end_block);
    dirty &= ~Blocks(first, end_block);
    const int64_t start = page_start + first * static_cast<int64_t>(kBlock);
    const int64_t end =
        std::min(page_start + end_block * static_cast<int64_t>(kBlock), size_);
    if (start >= end) break;
    job.runs.emplace_back(static_cast<size_t>(start - page_start),
                          static_cast<size_t>(end - page_start));
  }
  if (job.runs.empty()) return IoResult::Ok();
  written_ = true;
  if (writer_ != nullptr && evicting) {
    if (IoResult r = Collected(); !r.ok()) return r;
    disk_size_ = std::max(
        disk_size_, page_start + static_cast<int64_t>(job.runs.back().second));
    // The page's bytes go with the job: the slot is being emptied.
    const bool whole = job.runs.size() == 1 && job.runs[0].first == 0 &&
                       job.runs[0].second == page_bytes_;
    if (direct_.load(std::memory_order_relaxed) && Gather(slot, whole)) {
      slot.data = writer_->TakeBuffer();
      return IoResult::Ok();
    }
    SubmitGathered();
    job.file = writes_;
    job.base = page_start;
    job.buffers.push_back(std::move(slot.data));
    slot.data = writer_->TakeBuffer();
    writer_->Submit(std::move(job));
    return IoResult::Ok();
  }
  // Pages gathered before this one are older writes: they go first.
  if (writer_ != nullptr) SubmitGathered();
  for (const auto& [from, to] : job.runs) {
    const int64_t start = page_start + static_cast<int64_t>(from);
    size_t done = 0;
    const Piece piece{slot.data.get() + from, to - from};
    int err = WritePieces(CurrentFileSystem(), handle_,
                          direct_.load(std::memory_order_relaxed),
                          static_cast<uint64_t>(start), &piece, 1, &done);
    if (err != 0 || done < to - from) {
      write_failed_ = true;
      disk_size_ = std::max(disk_size_, start + static_cast<int64_t>(done));
      return IoResult::WriteFailed(err != 0 ? err : ENOSPC);
    }
    disk_size_ = std::max(disk_size_, page_start + static_cast<int64_t>(to));
  }
  return IoResult::Ok();
}

IoResult PageFile::TakeSlot(int64_t page, size_t* index) {
  if (slots_.size() < max_pages_) {
    slots_.emplace_back();
    // A block's bytes are either read from the file or cleared before it
    // counts as valid.
    slots_.back().data = NewPageBuffer(page_bytes_);
    *index = slots_.size() - 1;
  } else {
    size_t victim = 0;
    for (size_t i = 1; i < slots_.size(); ++i) {
      if (slots_[i].last_use < slots_[victim].last_use) victim = i;
    }
    Slot& v = slots_[victim];
    IoResult r = WriteBack(v, /*evicting=*/true);
    where_.erase(v.page);
    v.page = -1;
    v.valid = 0;
    if (!r.ok()) return r;
    *index = victim;
  }
  Slot& s = slots_[*index];
  s.page = page;
  s.valid = 0;
  s.dirty = 0;
  where_[page] = *index;
  return IoResult::Ok();
}

IoResult PageFile::LoadBlocks(Slot& slot, int first, int end) {
  const int64_t start = (slot.page << page_shift_) + first * static_cast<int64_t>(kBlock);
  const size_t len = static_cast<size_t>(end - first) * kBlock;
  uint8_t* dst = slot.data.get() + first * kBlock;
  size_t have = 0;
  // Gathered pages not yet handed over may hold these bytes, or reach the
  // file's end beyond them: handed over, they count as bytes on their way.
  if (writes_ != nullptr && start < disk_size_) SubmitGathered();
  if (writes_ != nullptr && start < disk_size_ &&
      writer_->Pending(*writes_, start,
                       std::min(start + static_cast<int64_t>(len), disk_size_))) {
    // Bytes on their way to the file: read them once they are there. A
    // read that needs a write that failed fails as that write.
    IoResult r = Settle();
    if (!r.ok()) return r;
  }
  if (start < disk_size_) {
    size_t want = static_cast<size_t>(
        std::min(static_cast<int64_t>(len), disk_size_ - start));
    int err = CurrentFileSystem().ReadAt(handle_, static_cast<uint64_t>(start),
                                         dst, want, &have);
    // A short read: the file is shorter than it was, someone cut it behind
    // our back. Blocks that could not be read stay invalid.
    if (err != 0) return IoResult::ReadFailed(err);
    if (have < want) return IoResult::ReadFailed(0);
  }
  if (have < len) std::memset(dst + have, 0, len - have);
  slot.valid |= Blocks(first, end);
  return IoResult::Ok();
}

IoResult PageFile::GetPage(int64_t page, size_t from, size_t to,
                           bool for_write, Slot** out) {
  ++clock_;
  size_t index;
  // Records are mostly read and written one after another: the page of the
  // last access is asked for again far more often than any other.
  if (last_ < slots_.size() && slots_[last_].page == page) {
    index = last_;
  } else if (auto it = where_.find(page); it != where_.end()) {
    index = it->second;
  } else {
    IoResult r = TakeSlot(page, &index);
    if (!r.ok()) return r;
  }
  if (index != last_) ++switches_;
  Slot& s = slots_[index];
  const uint64_t last_switch = s.last_switch;
  s.last_use = clock_;
  s.last_switch = switches_;
  last_ = index;
  *out = &s;

  const int first = static_cast<int>(from / kBlock);
  const int end = static_cast<int>((to + kBlock - 1) / kBlock);
  Mask need = Blocks(first, end);
  if (for_write) {
    // A block the write replaces whole is not read.
    need &= ~Blocks(static_cast<int>((from + kBlock - 1) / kBlock),
                    static_cast<int>(to / kBlock));
  }
  Mask missing = need & ~s.valid;
  if (missing == 0) return IoResult::Ok();
  // Read ahead as a walk in file order goes on: a read that starts where
  // the last one ended doubles the blocks read at once, up to the rest of
  // the page; any other starts again from one block. A walk in file order
  // costs a call a page, a walk in index order over a large table only the
  // blocks it touches.
  const int lowest = std::countr_zero(missing);
  const int64_t at = page * blocks_per_page_ + lowest;
  read_ahead_ =
      at == next_block_ ? std::min(read_ahead_ * 2, blocks_per_page_) : 1;
  missing |= Blocks(lowest, std::min(lowest + read_ahead_, blocks_per_page_)) &
             ~s.valid;
  if (s.valid != 0 && switches_ - last_switch < hot_switches_) {
    // The page is visited again soon after its last visit: records near
    // each other are reached out of order (the rows of one article in the
    // order of a key within it). Read the blocks between those already
    // here and those asked for as well (in a call for each run of them):
    // they are likely to be asked for next, while the page is still
    // cached. A page visited again after a long while (a walk in index
    // order over a table larger than the cache, which may not come back
    // before the page is evicted) reads only what is asked for.
    const int have_first = std::countr_zero(s.valid);
    const int have_end = blocks_per_page_ - std::countl_zero(s.valid) +
                         (32 - blocks_per_page_);
    const int want_end = blocks_per_page_ - std::countl_zero(missing) +
                         (32 - blocks_per_page_);
    missing |= Blocks(std::min(have_first, lowest),
                      std::max(have_end, want_end)) &
               ~s.valid;
  }
  IoResult result = IoResult::Ok();
  while (missing != 0) {
    int run_first;
    int run_end;
    FirstRun(missing, &run_first, &run_end);
    const Mask run = Blocks(run_first, run_end);
    missing &= ~run;
    IoResult r = LoadBlocks(s, run_first, run_end);
    // Only a block the caller needs makes the access fail; a block read
    // ahead that failed is read again when it is needed.
    if (!r.ok() && (run & need) != 0 && result.ok()) result = r;
    next_block_ = page * blocks_per_page_ + run_end;
  }
  return result;
}

IoResult PageFile::Read(int64_t off, void* buf, size_t len) {
  auto* dst = static_cast<uint8_t*>(buf);
  IoResult result = IoResult::Ok();
  while (len > 0) {
    int64_t page = off >> page_shift_;
    size_t in_page = static_cast<size_t>(off) & (page_bytes_ - 1);
    size_t n = std::min(len, page_bytes_ - in_page);
    Slot* s = nullptr;
    IoResult r = GetPage(page, in_page, in_page + n, false, &s);
    if (r.ok()) {
      std::memcpy(dst, s->data.get() + in_page, n);
    } else {
      if (result.ok()) result = r;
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
    int64_t page = off >> page_shift_;
    size_t in_page = static_cast<size_t>(off) & (page_bytes_ - 1);
    size_t n = std::min(len, page_bytes_ - in_page);
    Slot* s = nullptr;
    IoResult r = GetPage(page, in_page, in_page + n, true, &s);
    if (r.ok()) {
      std::memcpy(s->data.get() + in_page, src, n);
      const Mask written = Blocks(static_cast<int>(in_page / kBlock),
                                  static_cast<int>((in_page + n - 1) / kBlock) + 1);
      s->valid |= written;
      s->dirty |= written;
    } else if (result.ok()) {
      result = r;
    }
    src += n;
    off += static_cast<int64_t>(n);
    len -= n;
    size_ = std::max(size_, off);
  }
  return result;
}

IoResult PageFile::Truncate(int64_t len) {
  for (Slot& s : slots_) {
    if (s.page < 0) continue;
    int64_t start = (s.page << page_shift_);
    if (start >= len) {
      where_.erase(s.page);
      s.page = -1;
      s.valid = 0;
      s.dirty = 0;
      s.last_use = 0;
    } else if (start + static_cast<int64_t>(page_bytes_) > len) {
      size_t keep = static_cast<size_t>(len - start);
      std::memset(s.data.get() + keep, 0, page_bytes_ - keep);
    }
  }
  size_ = len;
  // Writes still on their way would land after the cut.
  if (IoResult r = Settle(); !r.ok()) return r;
  if (write_failed_) return IoResult::Ok();
  written_ = true;
  int err = CurrentFileSystem().Truncate(handle_, static_cast<uint64_t>(len));
  if (err != 0) {
    write_failed_ = true;
    return IoResult::WriteFailed(err);
  }
  disk_size_ = len;
  if (writes_ != nullptr) writer_->Cut(*writes_, len);
  return IoResult::Ok();
}

IoResult PageFile::Flush() {
  // The caller waits for the pages written here, so they are written on
  // this thread; after those already on their way, which may be older
  // bytes of the same pages.
  IoResult result = Settle();
  std::vector<size_t> dirty;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].page >= 0 && slots_[i].dirty != 0) dirty.push_back(i);
  }
  std::sort(dirty.begin(), dirty.end(), [this](size_t a, size_t b) {
    return slots_[a].page < slots_[b].page;
  });
  for (size_t i : dirty) {
    IoResult r = WriteBack(slots_[i], /*evicting=*/false);
    if (!r.ok() && result.ok()) result = r;
  }
  return result;
}

}  // namespace lumbrak
