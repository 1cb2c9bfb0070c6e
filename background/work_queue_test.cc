#include "background/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace lumbrak {
namespace {

using namespace std::chrono_literals;

// A gate the work waits at until the test opens it.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

TEST(WorkQueueTest, OneThreadWorksTheItemsInTheirOrderOffTheCallersThread) {
  std::vector<int> seen;
  std::atomic<bool> on_caller{false};
  const auto caller = std::this_thread::get_id();
  {
    WorkQueue<int> queue(AtStop::kDrain, [&](int& n) {
      if (std::this_thread::get_id() == caller) on_caller = true;
      seen.push_back(n);
    });
    for (int i = 0; i < 1000; ++i) queue.Push(i);
    EXPECT_TRUE(queue.WaitIdle());
    EXPECT_FALSE(queue.WaitIdle());  // nothing left to wait for
    EXPECT_EQ(seen.size(), 1000u);
  }
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], i);
  EXPECT_FALSE(on_caller);
}

TEST(WorkQueueTest, TheEndDrainsOrDropsWhatWaitsAsChosen) {
  struct Case {
    AtStop at_stop;
    int worked;  // of the 10 handed over, the first held at the gate
  };
  for (const Case c : {Case{AtStop::kDrain, 10}, Case{AtStop::kDrop, 1}}) {
    SCOPED_TRACE(c.at_stop == AtStop::kDrain ? "drain" : "drop");
    std::atomic<int> worked{0};
    Gate gate;
    std::promise<void> first_taken;
    std::thread opener;
    {
      WorkQueue<int> queue(c.at_stop, [&](int& n) {
        if (n == 0) {
          first_taken.set_value();
          gate.Pass();
        }
        ++worked;
      });
      for (int i = 0; i < 10; ++i) queue.Push(i);
      first_taken.get_future().wait();
      // The end begins while the first item is being worked and nine wait.
      opener = std::thread([&] {
        std::this_thread::sleep_for(20ms);
        gate.Open();
      });
    }
    opener.join();
    EXPECT_EQ(worked, c.worked);
  }
}

TEST(WorkQueueTest, AThreadWaitsForABatchUnlessHurried) {
  std::atomic<int> worked{0};
  WorkQueue<int> queue(AtStop::kDrop, [&](int&) { ++worked; }, 1,
                       /*wake_batch=*/4);
  for (int i = 0; i < 3; ++i) queue.Push(i);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(worked, 0);  // three wait for a fourth
  queue.Hurry();
  while (worked < 3) std::this_thread::yield();
  for (int i = 0; i < 4; ++i) queue.Push(i);  // a batch: no hurry needed
  while (worked < 7) std::this_thread::yield();
}

TEST(WorkQueueTest, WithdrawTakesBackWaitingItemsAndWaitsForTheOneAtWork) {
  Gate gate;
  std::promise<void> one_taken;
  std::vector<int> seen;
  std::mutex mu;
  WorkQueue<int> queue(AtStop::kDrain, [&](int& n) {
    if (n == 1) {
      one_taken.set_value();
      gate.Pass();
    }
    std::lock_guard<std::mutex> lock(mu);
    seen.push_back(n);
  });
  queue.Push(1);
  one_taken.get_future().wait();
  EXPECT_TRUE(queue.PushUnlessQueued(2));
  EXPECT_FALSE(queue.PushUnlessQueued(2));  // one waits already
  queue.Push(1);
  queue.Push(3);
  std::atomic<bool> withdrawn{false};
  std::thread withdrawer([&] {
    queue.Withdraw(1);
    withdrawn = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(withdrawn);  // the first 1 is still at work
  gate.Open();
  withdrawer.join();
  queue.WaitIdle();
  std::lock_guard<std::mutex> lock(mu);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));  // the second 1 taken back
}

TEST(WorkQueueTest, SeveralThreadsShareTheItems) {
  Gate gate;
  std::atomic<int> at_gate{0};
  WorkQueue<int> queue(AtStop::kDrain, [&](int&) {
    ++at_gate;
    gate.Pass();
  }, /*threads=*/3);
  for (int i = 0; i < 3; ++i) queue.Push(i);
  // All three are at the gate at once: each on a thread of its own.
  while (at_gate < 3) std::this_thread::yield();
  gate.Open();
  queue.WaitIdle();
}

}  // namespace
}  // namespace lumbrak
