// Closes descriptors of deleted files on a thread of its own.
//
// The blocks of a deleted file go back to the file system when its last
// descriptor closes (or at the delete, when none is open). On a file system
// that discards freed blocks at once (a `discard` mount) that costs a wait
// for the disk, a quarter of a second for a large index's temporary file,
// and on the caller's thread it holds up the run. The name is gone at the
// delete either way; only the release of the blocks is moved here, where
// it overlaps the program's own work.
//
// Space still to be released may be what a write needs: WaitAll lets a
// caller that ran out of space wait for it and try again, so a disk is
// never full here where it would not have been without this.
#ifndef LUMBRAK_BACKGROUND_DEFERRED_CLOSE_H_
#define LUMBRAK_BACKGROUND_DEFERRED_CLOSE_H_

#include <atomic>
#include <cstdint>

#include "background/work_queue.h"

namespace lumbrak {

class DeferredClose {
 public:
  DeferredClose();
  // Closes every descriptor handed over, then ends the thread.
  ~DeferredClose() = default;
  DeferredClose(const DeferredClose&) = delete;
  DeferredClose& operator=(const DeferredClose&) = delete;

  // Takes `fd` (of a file whose last name is gone) and closes it soon.
  void Close(int fd);
  // Returns once every descriptor handed over so far is closed; true when
  // there was any to wait for.
  bool WaitAll();

  // Descriptors closed so far (for tests).
  uint64_t closed() const;

 private:
  std::atomic<uint64_t> closed_{0};
  // Last: its end closes what waits while closed_ still stands.
  WorkQueue<int> queue_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_BACKGROUND_DEFERRED_CLOSE_H_
