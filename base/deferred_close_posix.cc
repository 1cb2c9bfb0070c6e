#include "base/deferred_close.h"

#include <unistd.h>

#include "base/background_thread.h"

namespace lumbrak {

DeferredClose::~DeferredClose() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Left by a thread that never started: closed here.
  for (int fd : queue_) ::close(fd);
}

void DeferredClose::Close(int fd) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!stop_) {
      queue_.push_back(fd);
      if (!worker_.joinable()) {
        worker_ = StartBackgroundThread([this] { Run(); });
      }
      fd = -1;
    }
  }
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  wake_.notify_one();
}

bool DeferredClose::WaitAll() {
  std::unique_lock<std::mutex> lock(mu_);
  if (queue_.empty() && !busy_) return false;
  done_.wait(lock, [&] { return queue_.empty() && !busy_; });
  return true;
}

uint64_t DeferredClose::closed() const {
  std::lock_guard<std::mutex> lock(mu_);
  return closed_;
}

void DeferredClose::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left
    const int fd = queue_.front();
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    // The blocks are released here, however long the disk takes. Not
    // repeated after EINTR: the descriptor is released either way, and the
    // file's contents are gone with its name.
    ::close(fd);
    lock.lock();
    busy_ = false;
    ++closed_;
    if (queue_.empty()) done_.notify_all();
  }
}

}  // namespace lumbrak
