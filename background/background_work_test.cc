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
        [&](uint64_t offset, const PageWriter::Piece* pieces, size_t count,
            size_t* done) {
          std::lock_guard<std::mutex> lock(mu);
          *done = 0;
          for (size_t i = 0; i < count; ++i) {
            const size_t at = offset + *done;
            if (file.size() < at + pieces[i].len) {
              file.resize(at + pieces[i].len, '?');
            }
            std::memcpy(file.data() + at, pieces[i].data, pieces[i].len);
            *done += pieces[i].len;
          }
          return 0;
        },
        0);
    for (int page = 0; page < 3; ++page) {  // fewer than a wake's batch
      PageWriter::Job job;
      job.file = f;
      job.base = page * 8;
      job.buffers.push_back(writer->TakeBuffer());
      std::memset(job.buffers[0].get(), 'a' + page, 8);
      job.runs = {{0, 8}};
      writer->Submit(std::move(job));
    }
    // Two pages gathered into one job, a run crossing from one to the
    // other, and one within the second.
    PageWriter::Job job;
    job.file = f;
    job.base = 24;
    for (char c : {'d', 'e'}) {
      job.buffers.push_back(writer->TakeBuffer());
      std::memset(job.buffers.back().get(), c, 8);
    }
    job.runs = {{2, 10}, {12, 16}};
    writer->Submit(std::move(job));
  }
  EXPECT_EQ(file, "aaaaaaaabbbbbbbbcccccccc??ddddddee??eeee");
}

}  // namespace
}  // namespace lumbrak
