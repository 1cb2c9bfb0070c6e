#include "base/write_all.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::DrainFd;

TEST(WriteAllTest, WritesEveryByteThroughAPipeThatTakesThemInParts) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // More than a pipe holds: the writes go out in parts as the reader
  // empties it.
  const std::string bytes(1 << 20, 'x');
  std::string got;
  std::thread reader([&] { got = DrainFd(fds[0]); });
  size_t written = 0;
  EXPECT_EQ(WriteAll(fds[1], bytes.data(), bytes.size(), &written), 0);
  EXPECT_EQ(written, bytes.size());
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(got, bytes);
}

void Ignore(int) {}

// A signal that arrives while a write waits for room must not end it: the
// bytes that are left go out once the reader makes room.
TEST(WriteAllTest, AWriteInterruptedByASignalGoesOn) {
  struct sigaction sa = {};
  sa.sa_handler = Ignore;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: the blocked write sees EINTR
  struct sigaction old = {};
  ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string bytes(1 << 20, 'y');
  std::string got;
  // The alarm goes to this thread alone: the reader starts with it blocked.
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
  std::thread reader([&] {
    usleep(200 * 1000);  // the writer fills the pipe and waits meanwhile
    got = DrainFd(fds[0]);
  });
  pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
  itimerval timer = {};
  timer.it_value.tv_usec = 50 * 1000;
  setitimer(ITIMER_REAL, &timer, nullptr);
  EXPECT_EQ(WriteAll(fds[1], bytes), 0);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(got, bytes);
}

TEST(WriteAllTest, AFailureGivesTheErrorAndWhatWentOut) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // nobody reads
  struct sigaction sa = {};
  sa.sa_handler = SIG_IGN;
  struct sigaction old = {};
  ASSERT_EQ(sigaction(SIGPIPE, &sa, &old), 0);
  size_t written = 99;
  EXPECT_EQ(WriteAll(fds[1], "abc", 3, &written), EPIPE);
  EXPECT_EQ(written, 0u);
  sigaction(SIGPIPE, &old, nullptr);
  close(fds[1]);
  EXPECT_EQ(WriteAll(-1, "abc"), EBADF);
}

}  // namespace
}  // namespace lumbrak
