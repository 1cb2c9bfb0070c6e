#include <windows.h>

#include "base/error.h"
#include "console/signal_guard.h"

namespace lumbrak::signal_guard {

namespace {

// The handler runs on a thread the system starts for it, so the flags are
// shared across threads.
void (*volatile g_restore)() = nullptr;
volatile LONG g_waiting = 0;
volatile LONG g_interrupted = 0;
HANDLE g_wake = nullptr;

BOOL WINAPI OnControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (InterlockedCompareExchange(&g_waiting, 0, 0) != 0) {
        InterlockedExchange(&g_interrupted, 1);
        SetEvent(g_wake);
        return TRUE;
      }
      if (g_restore) g_restore();
      ExitProcess(kCancelExitStatus);
    default:  // the window closes, the user logs off, the system stops
      if (g_restore) g_restore();
      return FALSE;
  }
}

}  // namespace

void Install(void (*restore)(), void (*)(), bool) {
  g_restore = restore;
  if (g_wake == nullptr) {
    g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnControl, TRUE);
  }
}

void SetWaiting(bool waiting) {
  InterlockedExchange(&g_waiting, waiting ? 1 : 0);
}

void* WakeEvent() { return g_wake; }

bool TakeInterrupt() { return InterlockedExchange(&g_interrupted, 0) != 0; }

bool TakeResumed() { return false; }

}  // namespace lumbrak::signal_guard
