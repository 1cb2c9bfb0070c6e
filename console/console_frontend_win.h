// The front end for runs in a Windows console: the 25x80 screen drawn
// through the console API on a screen buffer of its own (the console's
// counterpart of a terminal's alternate screen), keys read as key events.
// The console is put back on every way out: the end of the run, an exit,
// Ctrl+C or Ctrl+Break outside a wait, the window closing.
//
// A long run's progress goes into the console's title (the title from
// before the run is put back on the same ways out) and, when the window is
// taller than the screen, into a status line right below it, written
// straight into the screen buffer so the cursor stays where it is.
#ifndef LUMBRAK_CONSOLE_CONSOLE_FRONTEND_WIN_H_
#define LUMBRAK_CONSOLE_CONSOLE_FRONTEND_WIN_H_

#include <array>
#include <deque>
#include <string>

#include "console/console.h"
#include "base/progress.h"

namespace lumbrak {

class WinConsoleFrontend : public Frontend, public ProgressView {
 public:
  // Takes the console at once (key events, own screen buffer, cleared).
  // `input` and `output` are the console's HANDLEs.
  WinConsoleFrontend(void* input, void* output);
  ~WinConsoleFrontend() override;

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

  void ShowProgress(const ProgressState& state) override;
  void ClearProgress() override;
  int Columns() override;

 private:
  void Draw(int row, int col, std::string_view text, Colour colour);
  // Copies rows first..last of the cells to the screen buffer.
  void Show(int first, int last);
  void PlaceCursor();
  // Writes `text` on the row below the screen, padded to `width` columns.
  void WriteStatusRow(std::string_view text, int width, bool bar);

  void* input_;
  void* screen_;
  std::array<std::array<Cell, kCols>, kRows> cells_{};
  std::deque<int> pending_;  // keys of one event with a repeat count
  int row_ = 0;
  int col_ = 0;
  bool restored_ = false;
  int status_width_ = 0;  // columns of the status line in sight, 0 if none
};

}  // namespace lumbrak

#endif  // LUMBRAK_CONSOLE_CONSOLE_FRONTEND_WIN_H_
