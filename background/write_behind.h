// Write-behind: hands the pages a program has written to the disk while it
// goes on working, instead of leaving them all for the kernel to write at
// the end (or when its share of dirty memory runs out, with the writer
// held up). The outputs are written once either way; started early, the
// disk's work overlaps the program's and a final sync has little left.
//
// A file the program will not read back (an output streamed out) can also
// be let go of as it goes: once a part of it is on the disk, its pages
// leave the cache. A big output then does not fill the memory with pages
// nobody reads, and its later pages take the memory of its earlier ones,
// which on a virtual machine costs far less than memory newly given to the
// cache.
//
// Only a hint to the kernel: it changes no byte of any file and reports
// nothing. A write error the disk meets later shows where it showed before,
// at an fsync or not at all.
#ifndef LUMBRAK_BACKGROUND_WRITE_BEHIND_H_
#define LUMBRAK_BACKGROUND_WRITE_BEHIND_H_

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "background/work_queue.h"

namespace lumbrak {

class WriteBehind {
 public:
  // Every `kick_bytes` written to one descriptor start the writing of its
  // dirty pages.
  static constexpr uint64_t kDefaultKickBytes = 8u << 20;

  explicit WriteBehind(uint64_t kick_bytes = kDefaultKickBytes);
  // Kicks still waiting are dropped: the kernel writes those pages anyway.
  ~WriteBehind() = default;
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // `len` bytes were written to `fd`.
  void Wrote(int fd, size_t len);
  // The program reads no more of what it writes to `fd` (a read of it is
  // only slower): what is on the disk is let go of at each kick.
  void LetGoWhenWritten(int fd);
  // `fd` is about to be closed: forgets it, and returns once the writer
  // thread no longer uses it (so the descriptor, and any lock held through
  // it, ends when the caller closes it).
  void Forget(int fd);

  // Descriptors handed to the kernel so far (for tests).
  uint64_t kicks() const;

 private:
  // How far a file let go of had reached at its last two kicks, and where
  // the part not yet let go of begins.
  struct LetGo {
    uint64_t from = 0;
    uint64_t reached_before_last = 0;
    uint64_t reached_last = 0;
  };

  // Starts the writing of `fd`'s dirty pages (on the queue's thread).
  void Kick(int fd);
  // After a kick of a file let go of: drops its pages whose writing began
  // at an earlier kick.
  static void DropWritten(int fd, LetGo& let_go);

  const uint64_t kick_bytes_;
  mutable std::mutex mu_;
  // Bytes written since the last kick, by descriptor (writes may come from
  // more than one thread).
  std::unordered_map<int, uint64_t> unkicked_;
  std::unordered_map<int, LetGo> let_go_;
  uint64_t kicks_ = 0;
  // Last: it ends first, while what its thread uses still stands.
  WorkQueue<int> queue_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_BACKGROUND_WRITE_BEHIND_H_
