#include "background/background_thread.h"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace lumbrak {

std::thread StartBackgroundThread(std::function<void()> body) {
  // A new thread inherits the signal mask of the one that starts it.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::thread t(std::move(body));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return t;
}

}  // namespace lumbrak
