// The progress of a run as a terminal shows it without touching the 25x80
// screen: in the terminal's title, and on a terminal taller than the screen
// in a status line right below it. The title is set with OSC 2 after the
// terminal's own title was pushed on its title stack, and put back when the
// terminal is given back (popped, and cleared where the terminal keeps no
// stack). The status line is drawn with the cursor saved and restored
// around it, so the cursor stays where the screen has it.
#ifndef LUMBRAK_CONSOLE_TERMINAL_PROGRESS_H_
#define LUMBRAK_CONSOLE_TERMINAL_PROGRESS_H_

#include <functional>
#include <string>

#include "base/progress.h"

namespace lumbrak {

struct TerminalSize {
  int rows = 0;  // 0 when unknown
  int cols = 0;
};

// The size of the terminal on `fd` (TIOCGWINSZ); zeros when it is none.
TerminalSize TerminalSizeOf(int fd);

class TerminalProgress {
 public:
  using SizeSource = std::function<TerminalSize()>;

  explicit TerminalProgress(SizeSource size);

  // The title, and the status line when there is room for it.
  void AppendShow(const ProgressState& state, std::string& out);
  // The status line once more, after the whole terminal was cleared.
  void AppendRedraw(std::string& out);
  // The status line erased: nothing of the progress stays on the screen.
  void AppendClear(std::string& out);

 private:
  void AppendStatus(std::string& out);

  SizeSource size_;
  std::string status_;  // the status line in sight, empty when none
  int status_row_ = 0;  // 0-based row it stands on
};

// Puts the terminal's title back when progress has set it: pops the title
// stack, after clearing the title for terminals without one. For the code
// that gives the terminal back, signal handlers included:
// async-signal-safe.
void PutBackTerminalTitle(int fd);

}  // namespace lumbrak

#endif  // LUMBRAK_CONSOLE_TERMINAL_PROGRESS_H_
