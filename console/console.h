// The text layer: a 25x80 screen model with positioned and line output, the
// alternate and printer files that copy line output, single-character input
// fields with a read, the wait prompt and the error box. What the user sees
// and types goes through a Frontend: a terminal (raw mode, ANSI sequences) or
// a scripted one (keys from standard input, plain transcript on output).
#ifndef LUMBRAK_CONSOLE_CONSOLE_H_
#define LUMBRAK_CONSOLE_CONSOLE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "console/screen_keys.h"

namespace lumbrak {

struct ErrorBoxLayout;

enum class Colour : uint8_t {
  kStandard,   // white on black
  kField,      // black on white
  kErrorBox,   // bright white on red
  kErrorPick,  // bright white on blue
};

struct Cell {
  unsigned char ch = ' ';
  Colour colour = Colour::kStandard;
};

// What the user sees and types. The console tells the front end about every
// change of the screen model; the front end draws it and delivers keys.
class Frontend {
 public:
  virtual ~Frontend() = default;
  // Next key; key::kEndOfInput when no more input will come.
  virtual int NextKey() = 0;
  // The whole screen was cleared.
  virtual void Cleared() = 0;
  // Text was written at (row, col) in a colour (already in the model).
  // `positioned` is true for positioned output, false for line output.
  virtual void Wrote(int row, int col, std::string_view text, Colour colour,
                     bool positioned) = 0;
  // Line output to the screen, as the bytes were given (for transcripts).
  virtual void LineOutput(std::string_view bytes) = 0;
  // Cells put back as they were before something covered them (the error
  // box); not new output. Front ends that draw repaint them.
  virtual void Restored(int row, int col, std::string_view text,
                        Colour colour) {
    Wrote(row, col, text, colour, true);
  }
  // The screen scrolled up by one row.
  virtual void Scrolled() = 0;
  virtual void CursorMoved(int row, int col) = 0;
  virtual void Beep() = 0;
  // Restores the terminal (idempotent); called on every way out.
  virtual void Restore() = 0;
  // Where a long run's progress can be shown beside the screen; null when
  // nowhere (a transcript shows none).
  virtual ProgressView* progress_view() { return nullptr; }
};

// Terminal front end when both standard input and output are terminals,
// else the scripted one.
std::unique_ptr<Frontend> MakeFrontendForStdio();
std::unique_ptr<Frontend> MakeScriptedFrontend(int in_fd, int out_fd);

// A run variable edited by an input field.
struct InputField {
  std::string* var = nullptr;
  int row = 0;
  int col = 0;
  int width = 0;  // the length of the value when the field was placed
};

class Console {
 public:
  // The error path (SetErrorPath) receives the "Create error" and "Write
  // error" reports of the alternate and printer files (subsystem TERM).
  explicit Console(Frontend& frontend);
  ~Console();

  void SetErrorPath(ErrorPath* path) { error_path_ = path; }
  Frontend& frontend() { return frontend_; }

  // --- screen ---
  void ClearScreen();
  void ClearScreenAndFields();
  void Say(int row, int col, std::string_view text);  // positioned output
  const Cell& At(int row, int col) const { return cells_[row][col]; }
  int row() const { return row_; }
  int col() const { return col_; }
  std::string RowText(int row) const;  // 80 characters

  // --- line output ---
  void NewLine(std::string_view text);   // CR LF, then text
  void SameLine(std::string_view text);  // text only
  void SetConsoleOutput(bool on) { console_on_ = on; }
  bool console_output() const { return console_on_; }
  void SetAlternateOutput(bool on) { alternate_on_ = on; }
  void SetPrinterOutput(bool on) { printer_on_ = on; }
  // Closes the current file of that kind (the alternate file gets 0x1A);
  // an empty name opens none. Default extensions ".txt" / ".prn". Line
  // output to the files is gathered in memory and written in large pieces;
  // a file holds all its bytes once it is closed (by naming another, an
  // empty name, clear-all or the end of the run).
  void SetAlternateFile(std::string_view name);
  void SetPrinterFile(std::string_view name);
  bool alternate_file_open() const;

  // --- input ---
  // Places a field after the cursor (one column gap), shows its value.
  void PlaceField(std::string* var);
  // Edits the pending fields; assigns edited values; empties the list.
  void Read();
  // True once scripted input has run out (a read then behaves as Enter).
  bool input_exhausted() const { return input_exhausted_; }
  bool insert_mode() const { return insert_; }
  // New line output of the prompt, then one key (echoed when printable).
  void WaitPrompt(std::string_view prompt);
  // Waits for Enter (true) or Esc (false); other keys are passed over, with
  // a beep. At the end of scripted input, true: a read then behaves as
  // Enter.
  bool EnterOrEsc();
  void ClearFields() { fields_.clear(); }

  // The error box: message, optional second line, choices ("Quit", "Retry",
  // "Default"); returns the index of the picked choice. Scripted input at
  // its end picks "Quit" (index 0).
  int ErrorBox(std::string_view message, std::string_view second_line,
               const std::vector<std::string>& choices);

  // End of the run: alternate file gets 0x1A and is closed, printer file is
  // closed without it, the front end is restored.
  void EndOfRun();

  // Where the run stands, for "Cancelled at: " (set by the runtime).
  void SetWhere(const std::vector<ProcedureFrame>* stack) { where_ = stack; }

 private:
  struct Channel;
  int GetKey();  // handles Ctrl+C (cancel) and end of input
  void ScreenPut(std::string_view bytes);
  void ScrollUp();
  void MoveCursor(int row, int col);
  // Writes text into the cells from (row, col) in one colour, clipped at
  // the end of the row, and tells the front end.
  void PutCells(int row, int col, std::string_view text, Colour colour,
                bool positioned);
  // The whole error box, with choice `current` picked out.
  void DrawErrorBox(const ErrorBoxLayout& box, int current);
  // Only the box's choices row.
  void DrawErrorChoices(const ErrorBoxLayout& box, int current);
  // Rows from `top` as they were (`under`) in columns [left, left + width),
  // after the error box covered them.
  void PutBack(int top, int left, int width,
               const std::vector<std::array<Cell, kCols>>& under);
  void ShowField(const InputField& f, std::string_view text);
  void LineOut(std::string_view bytes);  // to every active destination
  void OpenChannel(std::unique_ptr<Channel>& slot, std::string_view name,
                   std::string_view ext, int code);
  void CloseChannel(std::unique_ptr<Channel>& slot, bool eof_byte);
  void WriteChannel(Channel& ch, std::string_view a, std::string_view b);
  [[noreturn]] void Cancel();  // throws CancelRun

  Frontend& frontend_;
  ErrorPath* error_path_ = nullptr;
  std::array<std::array<Cell, kCols>, kRows> cells_{};
  int row_ = 0;
  int col_ = 0;
  bool console_on_ = true;
  bool alternate_on_ = false;
  bool printer_on_ = false;
  bool insert_ = false;
  bool input_exhausted_ = false;
  std::unique_ptr<Channel> alternate_;
  std::unique_ptr<Channel> printer_;
  std::vector<InputField> fields_;
  const std::vector<ProcedureFrame>* where_ = nullptr;
};

}  // namespace lumbrak

#endif  // LUMBRAK_CONSOLE_CONSOLE_H_
