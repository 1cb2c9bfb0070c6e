#include "background/write_behind.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>


namespace lumbrak {

WriteBehind::WriteBehind(uint64_t kick_bytes)
    : kick_bytes_(kick_bytes),
      queue_(AtStop::kDrop, [this](int& fd) { Kick(fd); }) {}

void WriteBehind::Wrote(int fd, size_t len) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    uint64_t& n = unkicked_[fd];
    n += len;
    if (n < kick_bytes_) return;
    n = 0;
  }
  // A descriptor already waiting is written from its start to its end
  // when its turn comes, which takes in this write too.
  queue_.PushUnlessQueued(fd);
}

void WriteBehind::LetGoWhenWritten(int fd) {
  std::lock_guard<std::mutex> lock(mu_);
  let_go_.emplace(fd, LetGo{});
}

void WriteBehind::Forget(int fd) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    let_go_.erase(fd);
    if (unkicked_.erase(fd) == 0) return;  // never written to: never queued
  }
  queue_.Withdraw(fd);
}

uint64_t WriteBehind::kicks() const {
  std::lock_guard<std::mutex> lock(mu_);
  return kicks_;
}

void WriteBehind::Kick(int fd) {
  LetGo let_go;
  bool letting_go = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++kicks_;
    const auto found = let_go_.find(fd);
    letting_go = found != let_go_.end();
    if (letting_go) let_go = found->second;
  }
  // Starts the writing of the file's dirty pages, all of them (offset 0,
  // length 0: to the end), and does not wait for it. Pages already being
  // written are left alone. An error means only that the kernel writes
  // them later, as it would have anyway.
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  if (!letting_go) return;
  DropWritten(fd, let_go);
  std::lock_guard<std::mutex> lock(mu_);
  // Forget, which waits for this kick to end, may have dropped the file.
  const auto still = let_go_.find(fd);
  if (still != let_go_.end()) still->second = let_go;
}

void WriteBehind::DropWritten(int fd, LetGo& let_go) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  const auto reached = static_cast<uint64_t>(st.st_size);
  // A file cut shorter starts over.
  if (reached < let_go.reached_last) let_go = LetGo{};
  // The writing of the pages below reached_last began at the last kick, a
  // kick's worth of writes ago: most are on the disk by now. The kernel
  // drops only those; pages still dirty or being written stay, and are
  // asked for again at the next kick.
  if (let_go.reached_last > let_go.from) {
    ::posix_fadvise(fd, static_cast<off_t>(let_go.from),
                    static_cast<off_t>(let_go.reached_last - let_go.from),
                    POSIX_FADV_DONTNEED);
  }
  let_go.from = let_go.reached_before_last;
  let_go.reached_before_last = let_go.reached_last;
  let_go.reached_last = reached;
}

}  // namespace lumbrak
