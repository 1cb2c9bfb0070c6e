// What the process does on signals while it owns the terminal: SIGINT while
// a key is awaited interrupts the wait (the run is then cancelled in order,
// as with Ctrl+C typed as a key); at any other time SIGINT, SIGTERM, SIGHUP
// and SIGQUIT end the process as they normally would, after the terminal
// has been put back. SIGTSTP puts the terminal back before the process
// stops and takes it again when it continues.
//
// On Windows, Ctrl+C and Ctrl+Break play the part of SIGINT (a console
// control handler): while a key is awaited they interrupt the wait, at any
// other time they end the process with the status of a run ended by SIGINT
// (130) after the console has been put back; closing the console window
// puts it back too. There is no stop.
#ifndef LUMBRAK_CONSOLE_SIGNAL_GUARD_H_
#define LUMBRAK_CONSOLE_SIGNAL_GUARD_H_

namespace lumbrak::signal_guard {

// Both functions must be async-signal-safe; either may be null. `restore`
// puts the terminal back, `resume` takes it again after a stop. Calling
// Install again replaces them. `handle_stop` installs the SIGTSTP handling.
void Install(void (*restore)(), void (*resume)(), bool handle_stop);

// Marks the time a key is awaited.
void SetWaiting(bool waiting);

#ifdef _WIN32
// An event (a HANDLE) set when Ctrl+C or Ctrl+Break wants the waiting code
// to look at TakeInterrupt; null before Install. It resets itself when a
// wait returns for it.
void* WakeEvent();
#else
// A descriptor that becomes readable when a signal wants the waiting code
// to look at TakeInterrupt / TakeResumed; -1 before Install.
int WakeFd();
// Empties the wake descriptor.
void DrainWake();
#endif

// True once after SIGINT arrived during a wait.
bool TakeInterrupt();
// True once after the process was continued from a stop.
bool TakeResumed();

}  // namespace lumbrak::signal_guard

#endif  // LUMBRAK_CONSOLE_SIGNAL_GUARD_H_
