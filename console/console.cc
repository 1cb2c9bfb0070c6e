/*
 * Keeps a grid of character cells and a cursor as the image of the screen, and passes each change
 * on to the front end. Line output goes to up to three places, the screen, the alternate file and
 * the printer file, each with its own switch. Keys come in through GetKey, which feeds the input
 * fields, the prompts and the error box. PlaceField collects fields and Read then edits them in
 * one go. The error box saves the cells it covers so that the run can continue on the same screen.
 * EndOfRun closes the files before it gives the screen back.
 */
#include "console/console.h"

#include <algorithm>
#include <string>
#include <utility>

#include "console/error_box.h"
#include "console/field_editor.h"
#include "base/file_name.h"
#include "base/file_writer.h"

namespace lumbrak {

namespace {

// Ends the alternate file when it is closed; the printer file gets no such byte.
constexpr char kEndOfFileByte = 0x1A;
// Line output to the alternate and printer files is gathered and written in
// pieces of this size; a close writes the rest.
constexpr size_t kChannelBuffer = 256 * 1024;
constexpr const char* kTermSubsystem = "TERM";

}  // namespace

// An open alternate or printer file. Both offer Retry and Default when
// they cannot be created or written.
struct Console::Channel {
  // The create code is what tells the two files apart in a report about a failed creation.
  Channel(ErrorPath* errors, int create_code)
      : out(errors,
            FileReports{kTermSubsystem, create_code, Choices::kRetryOrDefault,
                        Choices::kRetryOrDefault},
            kChannelBuffer) {}
  FileWriter out;
};

Console::Console(Frontend& frontend) : frontend_(frontend) {}

Console::~Console() {
  // Normally EndOfRun has closed both files. On any other way out write
  // what is pending, but report nothing: there is no one left to ask.
  error_path_ = nullptr;
  // Each open channel was given its own error path when it was made, so clearing error_path_ does
  // not reach it.
  if (alternate_) alternate_->out.set_errors(nullptr);
  if (printer_) printer_->out.set_errors(nullptr);
  // An exception must not leave a destructor, as that would terminate the program. After EndOfRun
  // both slots are empty and the calls return at once.
  try {
    CloseChannel(alternate_, true);
    CloseChannel(printer_, false);
  } catch (...) {
  }
}

// --- screen ---------------------------------------------------------------

void Console::MoveCursor(int row, int col) {
  // The cursor is kept inside the grid, because other methods index cells_ with it unchecked.
  row_ = std::clamp(row, 0, kRows - 1);
  col_ = std::clamp(col, 0, kCols - 1);
  frontend_.CursorMoved(row_, col_);
}

void Console::ClearScreen() {
  for (auto& r : cells_) r.fill(Cell{});
  row_ = 0;
  col_ = 0;
  frontend_.Cleared();
  frontend_.CursorMoved(0, 0);
}

// Placed fields are forgotten too, so a following Read returns at once.
void Console::ClearScreenAndFields() {
  ClearScreen();
  fields_.clear();
}

// Draws within one row: text past the right edge is cut, not wrapped, and a start outside the grid
// draws nothing. Callers that wrap split the text first. The cursor stays where it is.
void Console::PutCells(int row, int col, std::string_view text, Colour colour,
                       bool positioned) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  text = text.substr(0, static_cast<size_t>(kCols - col));
  for (size_t i = 0; i < text.size(); ++i) {
    // Through unsigned char, so that bytes above 0x7F do not turn negative.
    cells_[row][col + i] = Cell{static_cast<unsigned char>(text[i]), colour};
  }
  if (!text.empty()) frontend_.Wrote(row, col, text, colour, positioned);
}

void Console::Say(int row, int col, std::string_view text) {
  row = std::clamp(row, 0, kRows - 1);
  col = std::clamp(col, 0, kCols - 1);
  // The text runs on into the next rows; what would fall below the last
  // row is cut off.
  while (!text.empty() && row < kRows) {
    size_t n = std::min(text.size(), static_cast<size_t>(kCols - col));
    PutCells(row, col, text.substr(0, n), Colour::kStandard, true);
    text.remove_prefix(n);
    col += static_cast<int>(n);
    // A row filled exactly to its edge also moves on, so the cursor ends at column 0 of the next
    // row.
    if (col == kCols) {
      col = 0;
      ++row;
    }
  }
  if (row >= kRows) {
    // Text that reached or passed the last cell leaves the cursor on that cell; Say never scrolls.
    row = kRows - 1;
    col = kCols - 1;
  }
  MoveCursor(row, col);
}

// The result has kCols characters in any case, all blanks for a row outside the grid.
std::string Console::RowText(int row) const {
  std::string s(kCols, ' ');
  if (row < 0 || row >= kRows) return s;
  for (int c = 0; c < kCols; ++c) s[c] = static_cast<char>(cells_[row][c].ch);
  return s;
}

// Moves only the cells; the caller sets the cursor row.
void Console::ScrollUp() {
  for (int r = 1; r < kRows; ++r) cells_[r - 1] = cells_[r];
  cells_[kRows - 1].fill(Cell{});
  frontend_.Scrolled();
}

// Terminal-style output at the cursor. CR, LF, BEL and BS act as controls, anything else is drawn
// in runs, and passing the last row scrolls. LF also returns to column 0.
void Console::ScreenPut(std::string_view bytes) {
  auto next_row = [this] {
    col_ = 0;
    if (++row_ >= kRows) {
      ScrollUp();
      row_ = kRows - 1;
    }
  };
  size_t i = 0;
  while (i < bytes.size()) {
    char c = bytes[i];
    if (c == '\r') {
      col_ = 0;
      ++i;
    } else if (c == '\n') {
      next_row();
      ++i;
    } else if (c == '\a') {
      frontend_.Beep();
      ++i;
    } else if (c == '\b') {
      // Steps back one cell, from column 0 to the end of the row above, and blanks the cell
      // reached. In the top left corner the cursor stays and that cell is blanked.
      if (col_ > 0) {
        --col_;
      } else if (row_ > 0) {
        --row_;
        col_ = kCols - 1;
      }
      PutCells(row_, col_, " ", Colour::kStandard, false);
      ++i;
    } else {
      size_t j = i;
      // At least 1, since a full row is left at once below; each run therefore takes at least one
      // byte and the loop ends.
      size_t room = static_cast<size_t>(kCols - col_);
      while (j < bytes.size() && j - i < room && bytes[j] != '\r' &&
             bytes[j] != '\n' && bytes[j] != '\a' && bytes[j] != '\b') {
        ++j;
      }
      PutCells(row_, col_, bytes.substr(i, j - i), Colour::kStandard, false);
      col_ += static_cast<int>(j - i);
      // The wrap happens as soon as the row is full, so CR LF after exactly kCols bytes from
      // column 0 leaves an empty row.
      if (col_ >= kCols) next_row();
      i = j;
    }
  }
  frontend_.CursorMoved(row_, col_);
}

// --- line output ----------------------------------------------------------

void Console::LineOut(std::string_view bytes) {
  // The three switches are independent: with the console off, the files still get the text.
  if (console_on_) {
    frontend_.LineOutput(bytes);
    ScreenPut(bytes);
  }
  if (alternate_on_ && alternate_) WriteChannel(*alternate_, bytes, {});
  // Without a printer file (its creation failed and was given up) the
  // output to it is dropped.
  if (printer_on_ && printer_) WriteChannel(*printer_, bytes, {});
}

// The line break comes before the text, so the cursor stays at the end of the new line and
// SameLine can continue it.
void Console::NewLine(std::string_view text) {
  if (console_on_) {
    std::string bytes = "\r\n";
    bytes += text;
    frontend_.LineOutput(bytes);
    ScreenPut(bytes);
  }
  if (alternate_on_ && alternate_) WriteChannel(*alternate_, "\r\n", text);
  if (printer_on_ && printer_) WriteChannel(*printer_, "\r\n", text);
}

void Console::SameLine(std::string_view text) { LineOut(text); }

void Console::WriteChannel(Channel& ch, std::string_view a,
                           std::string_view b) {
  ch.out.Write(a);
  ch.out.Write(b);
}

void Console::CloseChannel(std::unique_ptr<Channel>& slot, bool eof_byte) {
  if (!slot) return;
  // The slot is emptied before the last writes, so if one of them reports an error or throws, the
  // channel already counts as closed and is not closed twice.
  std::unique_ptr<Channel> ch = std::move(slot);
  if (eof_byte) ch->out.Write(std::string_view(&kEndOfFileByte, 1));
  ch->out.Close();
}

void Console::OpenChannel(std::unique_ptr<Channel>& slot, std::string_view name,
                          std::string_view ext, int code) {
  // An empty name opens nothing, so setting one just closes the current file.
  if (name.empty()) return;
  auto ch = std::make_unique<Channel>(error_path_, code);
  // After "Default" no file is open and line output to it is dropped.
  if (ch->out.Create(WithDefaultExtension(name, ext))) slot = std::move(ch);
}

void Console::SetAlternateFile(std::string_view name) {
  // The old file is finished first, with its pending output written, even when the new name is the
  // same.
  CloseChannel(alternate_, true);
  OpenChannel(alternate_, name, ".txt", errc::kAltCreate);
}

void Console::SetPrinterFile(std::string_view name) {
  CloseChannel(printer_, false);
  OpenChannel(printer_, name, ".prn", errc::kPrnCreate);
}

bool Console::alternate_file_open() const { return alternate_ != nullptr; }

void Console::EndOfRun() {
  // A failing last write can be reported here while the front end still holds the screen.
  CloseChannel(alternate_, true);
  CloseChannel(printer_, false);
  frontend_.Restore();
}

// --- keys -----------------------------------------------------------------

int Console::GetKey() {
  // The end of input is remembered: once seen, the front end is not asked again and each later
  // call returns it at once.
  if (input_exhausted_) return key::kEndOfInput;
  int k = frontend_.NextKey();
  if (k == key::kEndOfInput) {
    input_exhausted_ = true;
    return k;
  }
  // Cancel throws, so callers never receive Ctrl-C as a key.
  if (k == key::kCtrlC) Cancel();
  return k;
}

void Console::Cancel() {
  // Carries a copy of the active procedure frames, or an empty list when none were attached.
  throw CancelRun(where_ ? *where_ : std::vector<ProcedureFrame>{});
}

// --- input fields ---------------------------------------------------------

void Console::ShowField(const InputField& f, std::string_view text) {
  PutCells(f.row, f.col, text, Colour::kField, true);
}

// Only records and draws the field; editing waits for Read. The pointer is kept, so the variable
// must live until Read is done.
void Console::PlaceField(std::string* var) {
  if (!var) return;
  InputField f;
  f.var = var;
  f.row = row_;
  // One blank column separates the field from what stands before it. With the cursor at column 10
  // and a variable of five characters, the field covers 11 to 15 and the cursor goes to 16.
  f.col = col_ + 1;
  f.width = static_cast<int>(var->size());
  fields_.push_back(f);
  ShowField(f, *var);
  MoveCursor(f.row, std::min(f.col + f.width, kCols - 1));
}

void Console::Read() {
  if (fields_.empty()) return;
  // Taken out of the member first, so the list is empty afterwards however Read ends, including by
  // the exception from Ctrl-C.
  std::vector<InputField> fields = std::move(fields_);
  fields_.clear();
  const int last = static_cast<int>(fields.size()) - 1;

  int active = 0;
  FieldEditor edit;
  auto activate = [&](int i) {
    active = i;
    std::string text = *fields[i].var;
    // The variable may have changed length since it was placed; the edited text always has the
    // width of the field.
    text.resize(static_cast<size_t>(fields[i].width), ' ');
    edit.Start(std::move(text));
  };
  // Leaving a field (other than with Esc) assigns a changed text at once.
  auto commit = [&] {
    // An untouched field leaves its variable alone, so padding added above does not reach it.
    if (edit.changed()) *fields[active].var = edit.text();
  };
  // Each field shows what it holds; it is drawn again only when that changed.
  std::vector<std::string> shown;
  for (const auto& f : fields) shown.push_back(*f.var);
  auto show = [&] {
    if (edit.text() != shown[active]) {
      shown[active] = edit.text();
      ShowField(fields[active], edit.text());
    }
    MoveCursor(fields[active].row,
               std::min(fields[active].col + edit.pos(), kCols - 1));
  };
  auto go_to = [&](int i) {
    // Must come before activate, which replaces both the active index and the edited text that
    // commit uses.
    commit();
    activate(i);
  };

  activate(0);
  show();
  for (;;) {
    switch (edit.Apply(GetKey(), &insert_)) {
      case FieldMove::kNone:
        break;
      case FieldMove::kStay:
        show();
        break;
      case FieldMove::kFilled:
        show();  // the typed character, before the field is left
        [[fallthrough]];
      case FieldMove::kForward:
        // Moving forward out of the last field ends the whole Read.
        if (active == last) {
          commit();
          return;
        }
        go_to(active + 1);
        show();
        break;
      case FieldMove::kNext:
        // On the last field this move does nothing but place the cursor; unlike kForward it does
        // not end Read.
        if (active < last) go_to(active + 1);
        show();
        break;
      case FieldMove::kPrevious:
        if (active > 0) go_to(active - 1);
        show();
        break;
      case FieldMove::kFirst:
        // Also when the first field is already active: its text is then assigned and its editing
        // starts afresh.
        go_to(0);
        show();
        break;
      case FieldMove::kEnd:
        commit();
        return;
      case FieldMove::kTakenBack:
        // Returns without commit, so this field's variable keeps its value; fields left earlier
        // keep what was assigned to them.
        show();
        return;
    }
  }
}

void Console::WaitPrompt(std::string_view prompt) {
  NewLine(prompt);
  for (;;) {
    int k = GetKey();
    // F1 does not end the wait. Any other key does, and a printable one is echoed through line
    // output, so it also reaches the files that are switched on.
    if (k == key::kF1) continue;
    if (key::IsPrintable(k)) SameLine(std::string(1, static_cast<char>(k)));
    return;
  }
}

bool Console::EnterOrEsc() {
  for (;;) {
    const int k = GetKey();
    // The end of input counts as Enter; otherwise the loop would never end, since GetKey keeps
    // returning it.
    if (k == key::kEnter || k == key::kEndOfInput) return true;
    if (k == key::kEsc) return false;
    frontend_.Beep();
  }
}

// --- error box ------------------------------------------------------------

int Console::ErrorBox(std::string_view message, std::string_view second_line,
                      const std::vector<std::string>& choices) {
  const ErrorBoxLayout box = LayOutErrorBox(message, second_line, choices);
  // What the box covers, to put back after Retry or Default.
  const std::vector<std::array<Cell, kCols>> under(
      cells_.begin() + box.top, cells_.begin() + box.top + box.height());
  // Drawing the box moves the cursor, so its place is kept along with the cells.
  const int saved_row = row_, saved_col = col_;

  ErrorBoxChoice choice(choices);
  DrawErrorBox(box, choice.current());
  while (choice.picked() < 0) {
    // With nothing to choose no key is awaited: the box quits.
    int k = choices.empty() ? key::kEndOfInput : GetKey();
    switch (choice.Apply(k)) {
      case BoxStep::kMoved:
        DrawErrorChoices(box, choice.current());
        break;
      case BoxStep::kShowAgain:
        DrawErrorBox(box, choice.current());
        break;
      case BoxStep::kNothing:
      case BoxStep::kPicked:
        break;
    }
  }

  // Choice 0 leaves the box on the screen. A box without choices is taken away again.
  if (choice.picked() != 0 || choices.empty()) {
    // Retry and Default go on with the run: put the screen back.
    PutBack(box.top, box.left, box.width, under);
    MoveCursor(saved_row, saved_col);
  }
  return choice.picked();
}

void Console::DrawErrorBox(const ErrorBoxLayout& box, int current) {
  for (int i = 0; i < box.height(); ++i) {
    if (box.top + i == box.choice_row()) {
      // The choice row has more than one colour and is drawn in parts.
      DrawErrorChoices(box, current);
    } else {
      PutCells(box.top + i, box.left, box.rows[i], Colour::kErrorBox, true);
    }
  }
  MoveCursor(box.choice_row(), box.CursorCol(current));
}

void Console::DrawErrorChoices(const ErrorBoxLayout& box, int current) {
  // Left to right in runs of one colour: the frame and the blanks before
  // the first choice, each choice, the blanks between, the rest.
  const std::string_view row = box.rows[box.height() - 2];
  // The next column to draw, counted from the left edge of the box. With choices starting at 3 and
  // 10, lengths 4 and 5 and a width of 20, the runs end at 3, 7, 10, 15 and 20.
  int c = 0;
  auto put_to = [&](int end, Colour colour) {
    PutCells(box.choice_row(), box.left + c, row.substr(c, end - c), colour,
             true);
    c = end;
  };
  for (size_t i = 0; i < box.choice_start.size(); ++i) {
    put_to(box.choice_start[i], Colour::kErrorBox);
    put_to(box.choice_start[i] + box.choice_length[i],
           static_cast<int>(i) == current ? Colour::kErrorPick
                                          : Colour::kErrorBox);
  }
  put_to(box.width, Colour::kErrorBox);
  MoveCursor(box.choice_row(), box.CursorCol(current));
}

void Console::PutBack(int top, int left, int width,
                      const std::vector<std::array<Cell, kCols>>& under) {
  for (size_t r = 0; r < under.size(); ++r) {
    const int screen_row = top + static_cast<int>(r);
    // The saved rows are full screen rows, but only the columns of the box are repainted.
    cells_[screen_row] = under[r];
    const auto& row = cells_[screen_row];
    // The front end repaints them in runs of one colour.
    int c = left;
    while (c < left + width) {
      // The first cell always matches its own colour, so each run has at least one cell. Five
      // cells from column 10 with two in one colour and three in another give runs at 10 and 12.
      int e = c;
      std::string run;
      while (e < left + width && row[e].colour == row[c].colour) {
        run.push_back(static_cast<char>(row[e].ch));
        ++e;
      }
      frontend_.Restored(screen_row, c, run, row[c].colour);
      c = e;
    }
  }
}

}  // namespace lumbrak
