#include "background/page_writer.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include <thread>

namespace lumbrak {

namespace {
constexpr size_t kFreeBuffers = 16;
// A worker is woken when this many jobs are queued for it (or when someone
// waits for them, or a job holds this many buffers), not for each one:
// waking a thread costs more than a page's write, on a virtual machine
// most of all.
constexpr size_t kWakeBatch = 8;
}  // namespace

class PageWriter::File {
 public:
  File(WriteAt write, size_t lane, int64_t disk_size)
      : write(std::move(write)), lane(lane), disk_size(disk_size) {}

  const WriteAt write;
  const size_t lane;
  // The rest under the writer's lock; `error` and `disk_size` are changed
  // by the file's worker alone.
  size_t pending = 0;  // jobs handed over and not yet written
  // The bytes the pending jobs cover lie within [pending_first, pending_end).
  int64_t pending_first = std::numeric_limits<int64_t>::max();
  int64_t pending_end = 0;
  int error = 0;
  bool error_collected = false;
  int64_t disk_size;  // the end of the furthest byte on disk
};

size_t PageWriter::DefaultWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<size_t>(cores, 1, 4);
}

PageWriter::PageWriter(size_t buffer_size, size_t workers, size_t max_buffers)
    : buffer_size_(buffer_size), max_buffers_(std::max<size_t>(max_buffers, 1)) {
  for (size_t i = 0; i < std::max<size_t>(workers, 1); ++i) {
    lanes_.push_back(std::make_unique<Lane>(
        AtStop::kDrain, [this](Job& job) { Work(job); }, 1, kWakeBatch));
  }
}

// Each lane makes every write queued on it before its thread ends.
PageWriter::~PageWriter() { lanes_.clear(); }

std::shared_ptr<PageWriter::File> PageWriter::Open(WriteAt write,
                                                   int64_t disk_size) {
  std::lock_guard<std::mutex> lock(mu_);
  const size_t lane = next_lane_;
  next_lane_ = (next_lane_ + 1) % lanes_.size();
  return std::make_shared<File>(std::move(write), lane, disk_size);
}

PageBuffer PageWriter::TakeBuffer() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!free_.empty()) {
      auto buffer = std::move(free_.back());
      free_.pop_back();
      return buffer;
    }
  }
  return NewPageBuffer(buffer_size_);
}

void PageWriter::Submit(Job job) {
  if (job.runs.empty()) return;
  File& file = *job.file;
  const size_t buffers = job.buffers.size();
  std::unique_lock<std::mutex> lock(mu_);
  auto room = [&] {
    return in_flight_ == 0 || in_flight_ + buffers <= max_buffers_;
  };
  if (!room()) {
    for (auto& lane : lanes_) lane->Hurry();
    WaitFor(lock, room);
  }
  in_flight_ += buffers;
  ++file.pending;
  file.pending_first =
      std::min(file.pending_first,
               job.base + static_cast<int64_t>(job.runs.front().first));
  file.pending_end =
      std::max(file.pending_end,
               job.base + static_cast<int64_t>(job.runs.back().second));
  // Queued under the lock, so that a Hurry of the lanes, made under it,
  // reaches every job counted in flight.
  lanes_[file.lane]->Push(std::move(job));
  // A job of as many buffers as a wake's batch is worth the wake alone:
  // waiting for a batch of such jobs would have the caller fill the
  // buffers in flight while the worker sleeps, and then wait for it.
  if (buffers >= kWakeBatch) lanes_[file.lane]->Hurry();
}

template <typename Done>
void PageWriter::WaitFor(std::unique_lock<std::mutex>& lock, Done done) {
  ++waiting_;
  done_.wait(lock, done);
  --waiting_;
}

bool PageWriter::Pending(const File& file, int64_t start, int64_t end) {
  std::lock_guard<std::mutex> lock(mu_);
  // A read beyond what is on disk so far would stop short: a write still
  // on its way may put the file's end further (across a gap before it).
  return file.pending != 0 &&
         ((start < file.pending_end && file.pending_first < end) ||
          end > file.disk_size);
}

void PageWriter::Wait(const File& file) {
  std::unique_lock<std::mutex> lock(mu_);
  if (file.pending == 0) return;
  lanes_[file.lane]->Hurry();
  WaitFor(lock, [&] { return file.pending == 0; });
}

void PageWriter::Cut(File& file, int64_t len) {
  std::lock_guard<std::mutex> lock(mu_);
  file.disk_size = len;
}

int PageWriter::Collect(File& file, int64_t* disk_size) {
  std::lock_guard<std::mutex> lock(mu_);
  if (file.error == 0 || file.error_collected) return 0;
  file.error_collected = true;
  *disk_size = file.disk_size;
  return file.error;
}

void PageWriter::Work(Job& job) {
  Write(job);
  std::lock_guard<std::mutex> lock(mu_);
  File& file = *job.file;
  if (--file.pending == 0) {
    file.pending_first = std::numeric_limits<int64_t>::max();
    file.pending_end = 0;
  }
  in_flight_ -= job.buffers.size();
  // A few written buffers are kept for the next pages evicted; the rest
  // go back, so that a burst of writes does not hold memory for good.
  for (PageBuffer& buffer : job.buffers) {
    if (free_.size() >= kFreeBuffers) break;
    free_.push_back(std::move(buffer));
  }
  job.file.reset();
  if (waiting_ != 0) done_.notify_all();
}

void PageWriter::Write(Job& job) {
  File& file = *job.file;
  // After a failed write nothing more of the file is written.
  if (file.error != 0) return;
  std::vector<Piece> pieces;
  for (const auto& [first, end] : job.runs) {
    const int64_t start = job.base + static_cast<int64_t>(first);
    const size_t len = end - first;
    // The run's bytes in each buffer it crosses.
    pieces.clear();
    for (size_t at = first; at < end;) {
      const size_t in_buffer = at % buffer_size_;
      const size_t n = std::min(end - at, buffer_size_ - in_buffer);
      pieces.push_back({job.buffers[at / buffer_size_].get() + in_buffer, n});
      at += n;
    }
    size_t done = 0;
    const int err = file.write(static_cast<uint64_t>(start), pieces.data(),
                               pieces.size(), &done);
    const int64_t reached = start + static_cast<int64_t>(done);
    std::lock_guard<std::mutex> lock(mu_);
    file.disk_size = std::max(file.disk_size, reached);
    if (err != 0 || done < len) {
      file.error = err != 0 ? err : ENOSPC;
      return;
    }
  }
}

}  // namespace lumbrak
