// The work a file system's callers may have done beside their own thread:
// the writes that page files hand over, and the sorts of index runs. Each
// file system owns one and hands it out (FileSystem::Background), so the
// threads end with the file system they write through, before it (a file
// system declares it as its last member), and never after.
//
// Where the work runs is the owner's choice, made once:
//   - kWorkers: on threads of its own. The writes of one file are made in
//     order, the files' writes in no order among each other; a file system
//     that chooses this takes calls from any thread.
//   - kCaller: on the thread that asks, at once. For a file system whose
//     calls are counted in one order (a sweep that fails the N-th call, a
//     fuzzer that must replay an input exactly); page files then write
//     themselves and sorts run before the call that starts them returns.
// Neither changes a byte of any file: only when, and on which thread, the
// same work is done.
#ifndef LUMBRAK_BACKGROUND_BACKGROUND_WORK_H_
#define LUMBRAK_BACKGROUND_BACKGROUND_WORK_H_

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "background/page_writer.h"
#include "background/work_queue.h"

namespace lumbrak {

enum class WorkOn {
  kWorkers,  // threads of the owner's own
  kCaller,   // the thread that asks, at once
};

class BackgroundWork {
 public:
  // Page buffers handed to the page writer and not yet written, at most:
  // 128 of a table's 64 KiB pages are 8 MiB in flight.
  static constexpr size_t kPagesInFlight = 128;

  explicit BackgroundWork(WorkOn on);
  // Makes every write handed over and ends every sort, then the threads.
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  WorkOn on() const { return on_; }

  // The writer of page files of `buffer_size` bytes (made when first asked
  // for); nullptr on kCaller, or for a size other than the first one asked
  // for. Page files without one write themselves.
  PageWriter* PageWriterFor(size_t buffer_size);

  // Starts `task`: on a worker, or on kCaller done before this returns.
  // The future is ready once it has run.
  std::future<void> Start(std::function<void()> task);

 private:
  using Task = std::shared_ptr<std::packaged_task<void()>>;

  const WorkOn on_;
  std::mutex mu_;  // guards the making of writer_
  std::unique_ptr<PageWriter> writer_;
  std::unique_ptr<WorkQueue<Task>> tasks_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_BACKGROUND_BACKGROUND_WORK_H_
