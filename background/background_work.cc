#include "background/background_work.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace lumbrak {

namespace {

// Sorts of index runs at once: one a build has in the background at a time,
// and a table may build several indexes while it is written.
size_t TaskThreads() {
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 8);
}

}  // namespace

BackgroundWork::BackgroundWork(WorkOn on) : on_(on) {
  if (on_ == WorkOn::kWorkers) {
    tasks_ = std::make_unique<WorkQueue<Task>>(
        AtStop::kDrain, [](Task& task) { (*task)(); }, TaskThreads());
  }
}

// The writer first: its last writes may wait for nothing else.
BackgroundWork::~BackgroundWork() {
  writer_.reset();
  tasks_.reset();
}

PageWriter* BackgroundWork::PageWriterFor(size_t buffer_size) {
  if (on_ == WorkOn::kCaller) return nullptr;
  std::lock_guard<std::mutex> lock(mu_);
  if (writer_ == nullptr) {
    writer_ = std::make_unique<PageWriter>(
        buffer_size, PageWriter::DefaultWorkers(), kPagesInFlight);
  }
  return writer_->buffer_size() == buffer_size ? writer_.get() : nullptr;
}

std::future<void> BackgroundWork::Start(std::function<void()> task) {
  auto packaged = std::make_shared<std::packaged_task<void()>>(std::move(task));
  std::future<void> done = packaged->get_future();
  if (tasks_ == nullptr) {
    (*packaged)();
  } else {
    tasks_->Push(std::move(packaged));
  }
  return done;
}

}  // namespace lumbrak
