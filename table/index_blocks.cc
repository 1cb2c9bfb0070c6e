#include "table/index_blocks.h"

#include <cerrno>

#include "base/error.h"

namespace lumbrak {

IndexBlocks::IndexBlocks(std::string index_path, size_t key_length,
                         size_t block_bytes, size_t max_resident,
                         ErrorPath* errors)
    : index_path_(std::move(index_path)),
      block_bytes_(block_bytes),
      max_resident_(max_resident < 4 ? 4 : max_resident),
      errors_(errors),
      codec_(key_length) {}

IndexBlocks::~IndexBlocks() {
  if (spill_ == kNoFile) return;
  FileSystem& fs = CurrentFileSystem();
  fs.Close(spill_);
  fs.Remove(spill_path_);
}

IndexBlocks::Id IndexBlocks::New() {
  Id id;
  if (!free_ids_.empty()) {
    id = free_ids_.back();
    free_ids_.pop_back();
  } else {
    id = static_cast<Id>(frames_.size());
    frames_.emplace_back();
  }
  // TakeBuffer may write another block out; frames_ does not grow there.
  std::unique_ptr<char[]> data = TakeBuffer();
  Frame& f = frames_[id];
  f.data = std::move(data);
  f.slot = -1;
  f.dirty = true;
  f.live = true;
  f.pins = 0;
  ++resident_;
  PushFront(id);
  return id;
}

void IndexBlocks::Free(Id id) {
  Frame& f = frames_[id];
  if (f.data) {
    Unlink(id);
    f.data.reset();
    --resident_;
  }
  if (f.slot >= 0) free_slots_.push_back(f.slot);
  f = Frame();
  free_ids_.push_back(id);
}

void IndexBlocks::Clear() {
  frames_.clear();
  free_ids_.clear();
  free_slots_.clear();
  next_slot_ = 0;
  resident_ = 0;
  head_ = tail_ = kNone;
}

char* IndexBlocks::Load(Id id) {
  if (frames_[id].data) {
    if (head_ != id) {
      Unlink(id);
      PushFront(id);
    }
    return frames_[id].data.get();
  }
  std::unique_ptr<char[]> data = TakeBuffer();
  ReadIn(frames_[id], data.get());
  Frame& f = frames_[id];
  f.data = std::move(data);
  f.dirty = false;
  ++resident_;
  PushFront(id);
  return f.data.get();
}

std::unique_ptr<char[]> IndexBlocks::TakeBuffer() {
  if (resident_ < max_resident_) {
    // Zeroed: the entries of a block past its count are written out too.
    return std::unique_ptr<char[]>(new char[block_bytes_]());
  }
  Id victim = tail_;
  while (victim != kNone && frames_[victim].pins > 0) {
    victim = frames_[victim].prev;
  }
  if (victim == kNone) {
    // Everything in memory is pinned: go over the budget rather than fail.
    return std::unique_ptr<char[]>(new char[block_bytes_]());
  }
  Frame& f = frames_[victim];
  if (f.dirty || f.slot < 0) WriteOut(f);
  Unlink(victim);
  --resident_;
  f.dirty = false;
  return std::move(f.data);
}

void IndexBlocks::Unlink(Id id) {
  Frame& f = frames_[id];
  if (f.prev != kNone) {
    frames_[f.prev].next = f.next;
  } else {
    head_ = f.next;
  }
  if (f.next != kNone) {
    frames_[f.next].prev = f.prev;
  } else {
    tail_ = f.prev;
  }
  f.prev = f.next = kNone;
}

void IndexBlocks::PushFront(Id id) {
  Frame& f = frames_[id];
  f.prev = kNone;
  f.next = head_;
  if (head_ != kNone) frames_[head_].prev = id;
  head_ = id;
  if (tail_ == kNone) tail_ = id;
}

void IndexBlocks::WriteOut(Frame& f) {
  FileSystem& fs = CurrentFileSystem();
  if (spill_ == kNoFile) {
    int e = fs.CreateTemporary(index_path_, &spill_path_, &spill_);
    if (e != 0) {
      spill_ = kNoFile;
      Fail(true, e);
    }
  }
  if (f.slot < 0) {
    if (!free_slots_.empty()) {
      f.slot = free_slots_.back();
      free_slots_.pop_back();
    } else {
      f.slot = next_slot_++;
    }
  }
  // The block goes out in the compact form when that is shorter than the
  // block (it nearly always is); each slot keeps a whole block's room.
  const size_t count = block_bytes_ / codec_.entry_size();
  packed_.resize(block_bytes_);
  const size_t packed =
      codec_.Encode(f.data.get(), count, packed_.data(), block_bytes_ - 1);
  const char* bytes = packed > 0 ? packed_.data() : f.data.get();
  f.stored = static_cast<uint32_t>(packed > 0 ? packed : block_bytes_);
  size_t done = 0;
  int e = fs.WriteAt(spill_, static_cast<uint64_t>(f.slot) * block_bytes_,
                     bytes, f.stored, &done);
  if (e != 0) Fail(true, e);
}

void IndexBlocks::ReadIn(const Frame& f, char* data) {
  const bool as_is = f.stored == block_bytes_;
  packed_.resize(block_bytes_);
  char* into = as_is ? data : packed_.data();
  size_t done = 0;
  int e = CurrentFileSystem().ReadAt(
      spill_, static_cast<uint64_t>(f.slot) * block_bytes_, into, f.stored,
      &done);
  if (e == 0 && done != f.stored) e = EIO;
  if (e == 0 && !as_is &&
      !codec_.Decode(into, f.stored, block_bytes_ / codec_.entry_size(),
                     data)) {
    e = EIO;  // the file was changed under us
  }
  if (e != 0) Fail(false, e);
}

void IndexBlocks::Fail(bool write, int os_error) {
  ErrorReport report = MakeReport(
      kTableSubsystem, write ? errc::kWrite : errc::kRead,
      write ? errc::kWriteError : errc::kReadError, index_path_, os_error);
  if (errors_ != nullptr) errors_->Report(report);
  // Quit is the only choice: the path has thrown. Without a path, end the
  // run the same way.
  throw QuitRun(report, {});
}

}  // namespace lumbrak
