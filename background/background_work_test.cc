#include "background/background_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace lumbrak {
namespace {

TEST(BackgroundWorkTest, OnTheCallerTasksRunAtOnceAndPageFilesWriteThemselves) {
  BackgroundWork work(WorkOn::kCaller);
  EXPECT_EQ(work.PageWriterFor(4096), nullptr);
  std::thread::id ran_on;
  std::future<void> done =
      work.Start([&] { ran_on = std::this_thread::get_id(); });
  // Done before Start returned: the order of the caller's calls holds.
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

TEST(BackgroundWorkTest, OnWorkersTasksRunBesideTheCallerAndTheEndWaitsForThem) {
  std::atomic<int> ran{0};
  std::atomic<bool> on_caller{false};
  const auto caller = std::this_thread::get_id();
  {
    BackgroundWork work(WorkOn::kWorkers);
    for (int i = 0; i < 20; ++i) {
      work.Start([&] {
        if (std::this_thread::get_id() == caller) on_caller = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++ran;
      });
    }
  }
  EXPECT_EQ(ran, 20);
  EXPECT_FALSE(on_caller);
}

// The end makes every page write handed over, through the file's own
// write, before it returns.
TEST(BackgroundWorkTest, OnWorkersTheEndMakesEveryPageWriteHandedOver) {
  std::string file;
  std::mutex mu;
  {
    BackgroundWork work(WorkOn::kWorkers);
    PageWriter* writer = work.PageWriterFor(8);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(work.PageWriterFor(8), writer);  // one writer, asked again
    EXPECT_EQ(work.PageWriterFor(16), nullptr);  // of another size: none
    auto f = writer->Open(
        [&](uint64_t offset, const void* data, size_t len, size_t* done) {
          std::lock_guard<std::mutex> lock(mu);
          if (file.size() < offset + len) file.resize(offset + len, '?');
          std::memcpy(file.data() + offset, data, len);
          *done = len;
          return 0;
        },
        0);
    for (int page = 0; page < 3; ++page) {  // fewer than a wake's batch
      PageWriter::Job job;
      job.file = f;
      job.base = page * 8;
      job.buffer = writer->TakeBuffer();
      std::memset(job.buffer.get(), 'a' + page, 8);
      job.runs = {{0, 8}};
      writer->Submit(std::move(job));
    }
  }
  EXPECT_EQ(file, "aaaaaaaabbbbbbbbcccccccc");
}

}  // namespace
}  // namespace lumbrak
