/*
 * Hands out a descriptor's bytes one at a time from a buffer that a single read refills once it
 * runs empty. Before reading, poll watches the descriptor and the signal wake descriptor together,
 * so that a signal can end or restart the wait. The end and read errors are remembered and
 * reported again on later calls.
 */
#include "console/fd_byte_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "console/signal_guard.h"

namespace lumbrak {

int FdByteSource::Next(int timeout_ms) {
  if (pos_ < len_) return static_cast<unsigned char>(buf_[pos_++]);
  if (end_) return kEnd;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  signal_guard::SetWaiting(true);
  struct Unmark {
    ~Unmark() { signal_guard::SetWaiting(false); }
  } unmark;
  for (;;) {
    if (signal_guard::TakeInterrupt()) return kInterrupted;
    int wait = -1;
    // Each pass works out the rest from the fixed deadline, so repeated wakes cannot stretch the
    // timeout.
    if (timeout_ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - Clock::now())
                      .count();
      if (left < 0) return kTimeout;
      wait = static_cast<int>(left);
    }
    struct pollfd fds[2] = {{fd_, POLLIN, 0},
                            {signal_guard::WakeFd(), POLLIN, 0}};
    int nfds = fds[1].fd >= 0 ? 2 : 1;
    int r = poll(fds, nfds, wait);
    if (r < 0) {
      // Going round again lets TakeInterrupt see the signal that broke off the poll.
      if (errno == EINTR) continue;
      end_ = true;
      return kEnd;
    }
    if (r == 0) return kTimeout;
    if (nfds == 2 && (fds[1].revents & POLLIN)) {
      signal_guard::DrainWake();
      if (signal_guard::TakeInterrupt()) return kInterrupted;
      if (signal_guard::TakeResumed() && on_wake_) on_wake_(wake_arg_);
      // Only the wake descriptor was ready; a read now could block past the timeout.
      if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      ssize_t n = read(fd_, buf_, sizeof buf_);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        end_ = true;
        return kEnd;
      }
      len_ = static_cast<int>(n);
      pos_ = 1;
      return static_cast<unsigned char>(buf_[0]);
    }
  }
}

}  // namespace lumbrak
