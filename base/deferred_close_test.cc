#include "base/deferred_close.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace lumbrak {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(DeferredCloseTest, ClosesWhatItIsHandedAndTellsWhetherItWaited) {
  DeferredClose closer;
  EXPECT_FALSE(closer.WaitAll());  // nothing handed over yet
  std::vector<int> fds;
  for (int i = 0; i < 8; ++i) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ::close(p[1]);
    fds.push_back(p[0]);
    closer.Close(p[0]);
  }
  closer.WaitAll();
  EXPECT_EQ(closer.closed(), 8u);
  for (int fd : fds) EXPECT_FALSE(IsOpen(fd)) << fd;
  EXPECT_FALSE(closer.WaitAll());
}

TEST(DeferredCloseTest, TheEndClosesEverythingStillQueued) {
  std::vector<int> fds;
  {
    DeferredClose closer;
    for (int i = 0; i < 64; ++i) {
      int p[2];
      ASSERT_EQ(::pipe(p), 0);
      ::close(p[1]);
      fds.push_back(p[0]);
      closer.Close(p[0]);
    }
  }
  for (int fd : fds) EXPECT_FALSE(IsOpen(fd)) << fd;
}

}  // namespace
}  // namespace lumbrak
