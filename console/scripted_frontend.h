// The front end for runs whose standard input or output is not a terminal:
// keys are the bytes of the input, and the output gets a plain transcript.
//
// Keys: CR or LF is Enter, and a CR LF pair is one Enter; 0x09 is Tab;
// 0x7F and 0x08 are Backspace; 0x03 is Ctrl+C (cancels the run); 0x1B is
// Esc unless it starts a CSI or SS3 sequence naming a key (ESC [ A is Up,
// ESC [ Z is Shift+Tab, ESC [ 5 ~ is PgUp, ESC [ 1 ; 5 C is Ctrl+Right, ESC
// O P is F1, ...); every other byte is the key it is. When the input ends,
// no more keys come: a read ends keeping its values, a wait returns, the
// error box quits.
//
// Transcript (no escape sequences):
//  - line output to the screen: its bytes as they are, so a new line output
//    gives CR LF and the text;
//  - positioned output and the display of input fields: CR LF, "@", row,
//    ",", column, one blank, then the text; the text of an input field
//    stands between "[" and "]" ("@16,43 [N]"). A positioned text that
//    continues the previous one directly on the same row (not a field) is
//    appended to its line. The error box thus shows as its rows, framed by
//    "+", "-" and "|";
//  - clearing the screen writes nothing; cells put back after the error box
//    write nothing; cursor moves, scrolling and beeps write nothing;
//  - at the end of the run, CR LF when anything was written.
// The transcript is written when a key is awaited, after each positioned
// text, and at the end; a reader that goes away does not stop the run.
#ifndef LUMBRAK_CONSOLE_SCRIPTED_FRONTEND_H_
#define LUMBRAK_CONSOLE_SCRIPTED_FRONTEND_H_

#include <memory>
#include <string>

#include "console/console.h"
#include "console/fd_byte_source.h"
#include "console/key_decoder.h"

namespace lumbrak {

class ScriptedFrontend : public Frontend {
 public:
  ScriptedFrontend(int in_fd, int out_fd);
  ~ScriptedFrontend() override;

  int NextKey() override;
  void Cleared() override {}
  void Wrote(int row, int col, std::string_view text, Colour colour,
             bool positioned) override;
  void Restored(int, int, std::string_view, Colour) override {}
  void LineOutput(std::string_view bytes) override;
  void Scrolled() override {}
  void CursorMoved(int, int) override {}
  void Beep() override {}
  void Restore() override;

 private:
  void Flush();

  FdByteSource source_;
  KeyDecoder decoder_;
  int out_fd_;
  std::string out_;
  bool wrote_ = false;   // anything written at all
  bool broken_ = false;  // the reader went away
  bool restored_ = false;
  int last_row_ = -1;  // where the last positioned text ended, for
  int last_end_ = -1;  // appending a continuation to its line
};

}  // namespace lumbrak

#endif  // LUMBRAK_CONSOLE_SCRIPTED_FRONTEND_H_
