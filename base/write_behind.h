// Write-behind: hands the pages a program has written to the disk while it
// goes on working, instead of leaving them all for the kernel to write at
// the end (or when its share of dirty memory runs out, with the writer
// held up). The outputs are written once either way; started early, the
// disk's work overlaps the program's and a final sync has little left.
//
// Only a hint to the kernel: it changes no byte of any file and reports
// nothing. A write error the disk meets later shows where it showed before,
// at an fsync or not at all.
#ifndef LUMBRAK_BASE_WRITE_BEHIND_H_
#define LUMBRAK_BASE_WRITE_BEHIND_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace lumbrak {

class WriteBehind {
 public:
  // Every `kick_bytes` written to one descriptor start the writing of its
  // dirty pages.
  static constexpr uint64_t kDefaultKickBytes = 8u << 20;

  explicit WriteBehind(uint64_t kick_bytes = kDefaultKickBytes)
      : kick_bytes_(kick_bytes) {}
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // `len` bytes were written to `fd`.
  void Wrote(int fd, size_t len);
  // `fd` is about to be closed: forgets it, and returns once the writer
  // thread no longer uses it (so the descriptor, and any lock held through
  // it, ends when the caller closes it).
  void Forget(int fd);

  // Descriptors handed to the kernel so far (for tests).
  uint64_t kicks() const;

 private:
  void Run();

  const uint64_t kick_bytes_;
  mutable std::mutex mu_;
  // Bytes written since the last kick, by descriptor (writes may come from
  // more than one thread).
  std::unordered_map<int, uint64_t> unkicked_;
  std::condition_variable wake_;     // work queued, or stop
  std::condition_variable settled_;  // the writer finished a descriptor
  std::deque<int> queue_;
  int busy_fd_ = -1;
  bool stop_ = false;
  uint64_t kicks_ = 0;
  std::thread worker_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_WRITE_BEHIND_H_
