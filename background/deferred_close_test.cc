#include "background/deferred_close.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace lumbrak {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Hands `n` descriptors (read ends of pipes) to `closer`; returns them.
std::vector<int> HandOver(DeferredClose& closer, int n) {
  std::vector<int> fds;
  for (int i = 0; i < n; ++i) {
    int p[2];
    if (::pipe(p) != 0) {
      ADD_FAILURE() << "no pipe";
      break;
    }
    ::close(p[1]);
    fds.push_back(p[0]);
    closer.Close(p[0]);
  }
  return fds;
}

TEST(DeferredCloseTest, ClosesWhatItIsHandedAndTellsWhetherItWaited) {
  DeferredClose closer;
  EXPECT_FALSE(closer.WaitAll());  // nothing handed over yet
  const std::vector<int> fds = HandOver(closer, 8);
  closer.WaitAll();
  EXPECT_EQ(closer.closed(), 8u);
  for (int fd : fds) EXPECT_FALSE(IsOpen(fd)) << fd;
  EXPECT_FALSE(closer.WaitAll());
}

TEST(DeferredCloseTest, TheEndClosesEverythingStillQueued) {
  std::vector<int> fds;
  {
    DeferredClose closer;
    fds = HandOver(closer, 64);
  }
  for (int fd : fds) EXPECT_FALSE(IsOpen(fd)) << fd;
}

}  // namespace
}  // namespace lumbrak
