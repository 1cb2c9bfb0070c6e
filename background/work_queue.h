// A queue of items and the threads that work them off, beside the threads
// that hand them over. Every loop of the program's background work has this
// shape: write-behind's kicks, the closes of deleted files, a page writer's
// writes of one file, the sorts of index runs.
//
// The threads start when the first item comes, and take no signals. With
// one thread the items are worked in the order they came. A thread asleep
// is woken once `wake_batch` items wait (waking a thread can cost more than
// a small item's work), or at once after Hurry; awake, it works off all
// that waits before it sleeps again.
//
// What becomes of the items still waiting when the queue ends is the
// owner's choice, made at construction (AtStop): worked off (a close that
// releases blocks, a write that must reach the file) or dropped (a hint
// that no one needs any more). An item handed over once the end has begun
// is worked on the caller's thread, or dropped, by the same rule.
#ifndef LUMBRAK_BACKGROUND_WORK_QUEUE_H_
#define LUMBRAK_BACKGROUND_WORK_QUEUE_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "background/background_thread.h"

namespace lumbrak {

enum class AtStop {
  kDrain,  // the items waiting are worked off before the threads end
  kDrop,   // the items waiting are dropped
};

template <typename Item>
class WorkQueue {
 public:
  using Work = std::function<void(Item&)>;

  WorkQueue(AtStop at_stop, Work work, size_t threads = 1,
            size_t wake_batch = 1)
      : at_stop_(at_stop),
        work_(std::move(work)),
        max_threads_(std::max<size_t>(threads, 1)),
        wake_batch_(std::max<size_t>(wake_batch, 1)) {}

  // Drains or drops what waits (AtStop), then ends the threads.
  ~WorkQueue() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
      if (at_stop_ == AtStop::kDrop) queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Hands `item` over.
  void Push(Item item) { PushIf<false>(std::move(item)); }

  // Hands `item` over unless an equal one waits already (which the work
  // then takes for both); false when one did.
  bool PushUnlessQueued(Item item) { return PushIf<true>(std::move(item)); }

  // Wakes a thread for what waits now, however few.
  void Hurry() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (queue_.empty() || hurry_) return;
      hurry_ = true;
    }
    wake_.notify_all();
  }

  // Returns once nothing waits and nothing is being worked; true when
  // there was anything to wait for.
  bool WaitIdle() {
    std::unique_lock<std::mutex> lock(mu_);
    if (queue_.empty() && running_.empty()) return false;
    hurry_ = true;
    wake_.notify_all();
    idle_.wait(lock, [&] { return queue_.empty() && running_.empty(); });
    return true;
  }

  // Takes back every waiting item equal to `item`, and returns once no
  // thread works one.
  void Withdraw(const Item& item) {
    std::unique_lock<std::mutex> lock(mu_);
    queue_.erase(std::remove(queue_.begin(), queue_.end(), item),
                 queue_.end());
    idle_.wait(lock, [&] {
      return std::none_of(running_.begin(), running_.end(),
                          [&](const Item* r) { return *r == item; });
    });
  }

 private:
  template <bool kUnlessQueued>
  bool PushIf(Item item) {
    std::unique_lock<std::mutex> lock(mu_);
    if constexpr (kUnlessQueued) {
      if (std::find(queue_.begin(), queue_.end(), item) != queue_.end()) {
        return false;
      }
    }
    if (stop_) {
      lock.unlock();
      if (at_stop_ == AtStop::kDrain) work_(item);
      return true;
    }
    queue_.push_back(std::move(item));
    // A thread more while there are more items waiting than threads.
    if (threads_.size() < max_threads_ &&
        queue_.size() + running_.size() > threads_.size()) {
      threads_.push_back(StartBackgroundThread([this] { Run(); }));
    }
    const bool wake = queue_.size() >= wake_batch_;
    lock.unlock();
    if (wake) wake_.notify_one();
    return true;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      wake_.wait(lock, [&] {
        return stop_ || hurry_ || queue_.size() >= wake_batch_;
      });
      while (!queue_.empty()) {
        Item item = std::move(queue_.front());
        queue_.pop_front();
        running_.push_back(&item);
        lock.unlock();
        work_(item);
        lock.lock();
        running_.erase(std::find(running_.begin(), running_.end(), &item));
        idle_.notify_all();
      }
      hurry_ = false;
      if (stop_) return;
    }
  }

  const AtStop at_stop_;
  const Work work_;
  const size_t max_threads_;
  const size_t wake_batch_;
  std::mutex mu_;
  std::condition_variable wake_;  // items waiting, a hurry, or the end
  std::condition_variable idle_;  // an item worked off
  std::deque<Item> queue_;
  std::vector<const Item*> running_;  // the items being worked now
  std::vector<std::thread> threads_;
  bool hurry_ = false;
  bool stop_ = false;
};

}  // namespace lumbrak

#endif  // LUMBRAK_BACKGROUND_WORK_QUEUE_H_
