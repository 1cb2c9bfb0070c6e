// The front end of a run that reads no key: it shows everything through
// another front end (a terminal, a console window or a transcript), and its
// keys are a fixed list typed at once (the answers given as options), after
// which no more come. The run then goes on as a scripted run does at the
// end of its input: a read keeps its values, a wait for a key returns, the
// disk-space warning goes on and an error box picks "Quit".
#ifndef LUMBRAK_CONSOLE_UNATTENDED_FRONTEND_H_
#define LUMBRAK_CONSOLE_UNATTENDED_FRONTEND_H_

#include <memory>
#include <vector>

#include "console/console.h"

namespace lumbrak {

class UnattendedFrontend : public Frontend {
 public:
  UnattendedFrontend(std::unique_ptr<Frontend> shown, std::vector<int> keys);

  int NextKey() override;
  void Cleared() override { shown_->Cleared(); }
  void Wrote(int row, int col, std::string_view text, Colour colour,
             bool positioned) override {
    shown_->Wrote(row, col, text, colour, positioned);
  }
  void LineOutput(std::string_view bytes) override {
    shown_->LineOutput(bytes);
  }
  void Restored(int row, int col, std::string_view text,
                Colour colour) override {
    shown_->Restored(row, col, text, colour);
  }
  void Scrolled() override { shown_->Scrolled(); }
  void CursorMoved(int row, int col) override { shown_->CursorMoved(row, col); }
  void Beep() override { shown_->Beep(); }
  void Restore() override { shown_->Restore(); }
  ProgressView* progress_view() override { return shown_->progress_view(); }

 private:
  std::unique_ptr<Frontend> shown_;
  std::vector<int> keys_;
  size_t next_ = 0;
};

}  // namespace lumbrak

#endif  // LUMBRAK_CONSOLE_UNATTENDED_FRONTEND_H_
