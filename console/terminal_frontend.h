// The front end for runs on a terminal: raw keyboard mode, the 25x80 screen
// drawn with ANSI/VT sequences on the terminal's alternate screen, keys
// decoded from the terminal's escape sequences. The terminal is put back on
// every way out: the end of the run, an exit, a fatal signal, a stop.
#ifndef LUMBRAK_CONSOLE_TERMINAL_FRONTEND_H_
#define LUMBRAK_CONSOLE_TERMINAL_FRONTEND_H_

#include <array>
#include <string>

#include "console/console.h"
#include "console/fd_byte_source.h"
#include "console/key_decoder.h"
#include "base/progress.h"
#include "console/terminal_progress.h"

namespace lumbrak {

class TerminalFrontend : public Frontend, public ProgressView {
 public:
  // Takes the terminal at once (raw mode, alternate screen, cleared).
  TerminalFrontend(int in_fd, int out_fd);
  ~TerminalFrontend() override;

  int NextKey() override;
  void Cleared() override;
  void Wrote(int row, int col, std::string_view text, Colour colour,
             bool positioned) override;
  void Restored(int row, int col, std::string_view text,
                Colour colour) override;
  void LineOutput(std::string_view) override {}
  void Scrolled() override;
  void CursorMoved(int row, int col) override;
  void Beep() override;
  void Restore() override;
  ProgressView* progress_view() override { return this; }

  // Progress in the title and below the screen (terminal_progress.h).
  void ShowProgress(const ProgressState& state) override;
  void ClearProgress() override;
  int Columns() override { return TerminalSizeOf(out_fd_).cols; }

  // Draws the whole screen again from its copy (after a stop, a scroll).
  void Repaint();

 private:
  void Draw(int row, int col, std::string_view text, Colour colour);
  void Flush();
  void CheckResumed();

  FdByteSource source_;
  KeyDecoder decoder_;
  int out_fd_;
  TerminalProgress progress_;
  std::string out_;
  std::array<std::array<Cell, kCols>, kRows> cells_{};
  int row_ = 0;
  int col_ = 0;
  bool restored_ = false;
};

}  // namespace lumbrak

#endif  // LUMBRAK_CONSOLE_TERMINAL_FRONTEND_H_
