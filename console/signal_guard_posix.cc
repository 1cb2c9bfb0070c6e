/*
 * Turns signals into flags that the key-waiting code can poll, and puts the terminal back before a
 * signal ends or stops the process. Handlers set a flag and write a byte to a pipe, so a wait on
 * WakeFd wakes up; the waiting code then drains the pipe and takes the flags.
 */
#include "console/signal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace lumbrak::signal_guard {

namespace {

void (*g_restore)() = nullptr;
void (*g_resume)() = nullptr;
volatile sig_atomic_t g_waiting = 0;
volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_resumed = 0;
int g_wake[2] = {-1, -1};

void Wake() {
  if (g_wake[1] >= 0) {
    int saved = errno;
    char b = 1;
    // If the pipe is full the byte is lost, but the descriptor is readable already.
    ssize_t ignored = write(g_wake[1], &b, 1);
    (void)ignored;
    errno = saved;
  }
}

void SetHandler(int sig, void (*handler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read sees EINTR
  sigaction(sig, &sa, nullptr);
}

// Ends the process with the default action of `sig`, terminal put back.
void Terminate(int sig) {
  if (g_restore) g_restore();
  SetHandler(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // A signal is blocked while its own handler runs; without this, raise would leave it pending
  // until the handler returns.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void OnInterrupt(int sig) {
  if (g_waiting) {
    g_interrupted = 1;
    Wake();
    return;
  }
  Terminate(sig);
}

void OnTerminate(int sig) { Terminate(sig); }

void OnStop(int sig) {
  int saved = errno;
  Terminate(sig);  // stops here until SIGCONT
  // Terminate has set the default action, so the next stop needs the handler again.
  SetHandler(sig, OnStop);
  if (g_resume) g_resume();
  g_resumed = 1;
  Wake();
  errno = saved;
}

// A signal the process was started with ignored (nohup, a background job)
// stays ignored.
void Guard(int sig, void (*handler)(int)) {
  struct sigaction old = {};
  if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  SetHandler(sig, handler);
}

}  // namespace

void Install(void (*restore)(), void (*resume)(), bool handle_stop) {
  g_restore = restore;
  g_resume = resume;
  if (g_wake[0] < 0 && pipe(g_wake) == 0) {
    for (int fd : g_wake) {
      // Non-blocking, so that a handler cannot hang on a full pipe and DrainWake ends on an empty
      // one.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  Guard(SIGINT, OnInterrupt);
  Guard(SIGTERM, OnTerminate);
  Guard(SIGHUP, OnTerminate);
  Guard(SIGQUIT, OnTerminate);
  if (handle_stop) Guard(SIGTSTP, OnStop);
}

void SetWaiting(bool waiting) { g_waiting = waiting ? 1 : 0; }

int WakeFd() { return g_wake[0]; }

void DrainWake() {
  if (g_wake[0] < 0) return;
  char buf[64];
  while (read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

bool TakeInterrupt() {
  if (!g_interrupted) return false;
  g_interrupted = 0;
  return true;
}

bool TakeResumed() {
  if (!g_resumed) return false;
  g_resumed = 0;
  return true;
}

}  // namespace lumbrak::signal_guard
