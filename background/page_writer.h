// Writes that page files hand over, made by other threads while the caller
// goes on. Copying written bytes into the platform's cache is a large share
// of a big run's time; done on another core it overlaps the program's own
// work instead of adding to it.
//
// The writes of one file are made in the order they were handed over, one
// after another, by the one worker the file belongs to (files are shared
// out among the workers, as many as the machine's cores, at most four).
// After a failed write nothing more of that file is written, as when the
// caller writes itself; the failure is kept for the file's owner to collect
// (Collect, Settle) and report.
//
// Owned by the background work of a file system (BackgroundWork); one whose
// work runs on the caller's thread has none, and its page files write
// themselves.
#ifndef LUMBRAK_BACKGROUND_PAGE_WRITER_H_
#define LUMBRAK_BACKGROUND_PAGE_WRITER_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "background/page_buffer.h"
#include "background/work_queue.h"

namespace lumbrak {

class PageWriter {
 public:
  // One file's writes in flight; owned by its page file and the jobs that
  // write it.
  class File;

  // One piece of a write: `len` bytes at `data`.
  struct Piece {
    const uint8_t* data;
    size_t len;
  };
  // Writes the pieces one after another at `offset` of one file, as
  // FileSystem::WriteAt does: 0 or an errno-style error, *done the bytes
  // placed.
  using WriteAt = std::function<int(uint64_t offset, const Piece* pieces,
                                    size_t count, size_t* done)>;

  // Buffers of `buffer_size` bytes, one after another from `base` on in
  // the file (a page, or a run of whole pages gathered into one write), and
  // the byte runs [first, end) of them, counted from the first buffer's
  // start, that go to the file at `base` + first.
  struct Job {
    std::shared_ptr<File> file;
    int64_t base = 0;
    std::vector<PageBuffer> buffers;
    std::vector<std::pair<size_t, size_t>> runs;
  };

  // A number of workers for this machine: as many as its cores, at most
  // four. The caller is often waiting for them (a pack hands over pages
  // faster than the kernel takes them in), and a core left idle then is
  // lost; when every thread has work, the cores are shared.
  static size_t DefaultWorkers();

  // `workers` threads (started when first needed); at most
  // `max_buffers` buffers handed over and not yet written (a job counts
  // its buffers), after which Submit waits.
  PageWriter(size_t buffer_size, size_t workers, size_t max_buffers);
  // Makes every write handed over, then ends the workers.
  ~PageWriter();
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  size_t buffer_size() const { return buffer_size_; }

  // Starts the record of a file, written through `write`, whose size on
  // disk is `disk_size`.
  std::shared_ptr<File> Open(WriteAt write, int64_t disk_size);

  // A buffer of buffer_size bytes to fill, from those written and free
  // again when there are any.
  PageBuffer TakeBuffer();
  // Hands the job over; waits while too many buffers are in flight (a job
  // of more buffers than that waits until none is).
  void Submit(Job job);

  // True when the bytes [start, end) of the file may not be there yet: a
  // write in flight touches them, or the file does not reach `end` yet.
  bool Pending(const File& file, int64_t start, int64_t end);
  // Waits until the file has nothing in flight.
  void Wait(const File& file);
  // The file, with nothing in flight, was cut to `len` bytes.
  void Cut(File& file, int64_t len);
  // The error of the file's first failed write (0 when none), and how far
  // the file reaches on disk; the error is given out once.
  int Collect(File& file, int64_t* disk_size);

 private:
  // The writes of the files of one lane, in the order they came.
  using Lane = WorkQueue<Job>;

  // Makes the job's writes and settles its account (on a lane's thread).
  void Work(Job& job);
  void Write(Job& job);
  // Waits (under the lock) until `done` holds, woken by written jobs.
  template <typename Done>
  void WaitFor(std::unique_lock<std::mutex>& lock, Done done);

  const size_t buffer_size_;
  std::mutex mu_;
  std::condition_variable done_;  // a job written, while someone waits
  size_t waiting_ = 0;            // threads waiting on done_
  size_t next_lane_ = 0;
  const size_t max_buffers_;
  size_t in_flight_ = 0;
  std::vector<PageBuffer> free_;
  // Last: the lanes end first, making every write handed over while all
  // that their threads use still stands.
  std::vector<std::unique_ptr<Lane>> lanes_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_BACKGROUND_PAGE_WRITER_H_
