#include "console/terminal_frontend.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

#include "base/write_all.h"
#include "console/scripted_frontend.h"
#include "console/signal_guard.h"
#include "console/terminal_progress.h"

namespace lumbrak {

namespace {

// Sequences sent to the terminal.
constexpr char kEnterScreen[] =
    "\x1b[?1049h"  // alternate screen
    "\x1b[?7l";    // no automatic wrap at the right margin
constexpr char kLeaveScreen[] =
    "\x1b[0m"       // default colours
    "\x1b[?7h"      // automatic wrap again
    "\x1b[?25h"     // cursor visible
    "\x1b[?1049l";  // the normal screen as it was
constexpr char kClear[] = "\x1b[2J";
constexpr char kBell[] = "\a";

const char* ColourSequence(Colour c) {
  switch (c) {
    case Colour::kStandard:
      return "\x1b[0;37;40m";  // white on black
    case Colour::kField:
      return "\x1b[0;30;47m";  // black on white
    case Colour::kErrorBox:
      return "\x1b[0;1;37;41m";  // bright white on red
    case Colour::kErrorPick:
      return "\x1b[0;1;37;44m";  // bright white on blue
  }
  return "\x1b[0m";
}

// The terminal as it was before the run, for putting it back from
// anywhere, signal handlers included.
struct termios g_saved;
struct termios g_raw;
int g_fd = -1;      // the terminal's input side, for its modes
int g_out_fd = -1;  // its output side, for the sequences
volatile sig_atomic_t g_taken = 0;

// Async-signal-safe.
void PutBack() {
  if (!g_taken || g_fd < 0) return;
  g_taken = 0;
  PutBackTerminalTitle(g_out_fd);
  WriteAll(g_out_fd, kLeaveScreen, sizeof kLeaveScreen - 1);
  tcsetattr(g_fd, TCSADRAIN, &g_saved);
}

// Async-signal-safe: after a stop, the terminal is ours again.
void TakeAgain() {
  if (g_fd < 0) return;
  tcsetattr(g_fd, TCSADRAIN, &g_raw);
  WriteAll(g_out_fd, kEnterScreen, sizeof kEnterScreen - 1);
  g_taken = 1;
}

void PutBackAtExit() { PutBack(); }

[[noreturn]] void PutBackAndAbort() {
  PutBack();
  std::abort();
}

void RepaintOnWake(void* frontend) {
  static_cast<TerminalFrontend*>(frontend)->Repaint();
}

// Bytes of the screen's single-byte character set as the terminal (UTF-8)
// shows them: ASCII as is, 0xA0..0xFF as the Latin-1 letters, control
// bytes and 0x80..0x9F as "?".
void AppendShown(std::string& out, std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else if (c >= 0xA0) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back('?');
    }
  }
}

void AppendPosition(std::string& out, int row, int col) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(col + 1);
  out += 'H';
}

KeyDecoderOptions TerminalKeys() {
  KeyDecoderOptions o;
  o.terminal = true;
  o.erase = g_saved.c_cc[VERASE] == 0x08 ? 0x08 : 0x7F;
  return o;
}

}  // namespace

TerminalFrontend::TerminalFrontend(int in_fd, int out_fd)
    : source_(in_fd, RepaintOnWake, this),
      out_fd_(out_fd),
      progress_([out_fd] { return TerminalSizeOf(out_fd); }) {
  g_fd = in_fd;
  g_out_fd = out_fd;
  if (tcgetattr(in_fd, &g_saved) == 0) {
    g_raw = g_saved;
    // Keys one by one, unechoed, bytes unchanged; the signal keys (Ctrl+C,
    // Ctrl+Z, Ctrl+\) keep working.
    g_raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    g_raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    g_raw.c_oflag &= ~OPOST;
    g_raw.c_cc[VMIN] = 1;
    g_raw.c_cc[VTIME] = 0;
    tcsetattr(in_fd, TCSADRAIN, &g_raw);
    g_taken = 1;
  }
  decoder_ = KeyDecoder(TerminalKeys());
  static bool once = [] {
    std::atexit(PutBackAtExit);
    std::set_terminate(PutBackAndAbort);
    return true;
  }();
  (void)once;
  signal_guard::Install(PutBack, TakeAgain, true);
  out_ += kEnterScreen;
  Repaint();
}

TerminalFrontend::~TerminalFrontend() { Restore(); }

void TerminalFrontend::CheckResumed() {
  if (signal_guard::TakeResumed()) Repaint();
}

void TerminalFrontend::Repaint() {
  out_ += ColourSequence(Colour::kStandard);
  out_ += kClear;
  progress_.AppendRedraw(out_);
  for (int r = 0; r < kRows; ++r) {
    int c = 0;
    while (c < kCols) {
      int e = c;
      std::string run;
      while (e < kCols && cells_[r][e].colour == cells_[r][c].colour) {
        run.push_back(static_cast<char>(cells_[r][e].ch));
        ++e;
      }
      AppendPosition(out_, r, c);
      out_ += ColourSequence(cells_[r][c].colour);
      AppendShown(out_, run);
      c = e;
    }
  }
  Flush();
}

void TerminalFrontend::Draw(int row, int col, std::string_view text,
                            Colour colour) {
  CheckResumed();
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  text = text.substr(0, static_cast<size_t>(kCols - col));
  for (size_t i = 0; i < text.size(); ++i)
    cells_[row][col + i] = Cell{static_cast<unsigned char>(text[i]), colour};
  AppendPosition(out_, row, col);
  out_ += ColourSequence(colour);
  AppendShown(out_, text);
  Flush();
}

void TerminalFrontend::Wrote(int row, int col, std::string_view text,
                             Colour colour, bool) {
  Draw(row, col, text, colour);
}

void TerminalFrontend::Restored(int row, int col, std::string_view text,
                                Colour colour) {
  Draw(row, col, text, colour);
}

void TerminalFrontend::Cleared() {
  CheckResumed();
  for (auto& r : cells_) r.fill(Cell{});
  row_ = col_ = 0;
  out_ += ColourSequence(Colour::kStandard);
  out_ += kClear;
  progress_.AppendRedraw(out_);
  Flush();
}

void TerminalFrontend::Scrolled() {
  for (int r = 1; r < kRows; ++r) cells_[r - 1] = cells_[r];
  cells_[kRows - 1].fill(Cell{});
  Repaint();
}

void TerminalFrontend::CursorMoved(int row, int col) {
  row_ = row;
  col_ = col;
}

void TerminalFrontend::Beep() {
  out_ += kBell;
  Flush();
}

int TerminalFrontend::NextKey() {
  CheckResumed();
  Flush();
  return decoder_.Next(source_);
}

void TerminalFrontend::Flush() {
  if (restored_) {
    out_.clear();
    return;
  }
  AppendPosition(out_, row_, col_);
  WriteAll(out_fd_, out_.data(), out_.size());
  out_.clear();
}

void TerminalFrontend::ShowProgress(const ProgressState& state) {
  CheckResumed();  // a long stage draws nothing else after a stop
  progress_.AppendShow(state, out_);
  Flush();
}

void TerminalFrontend::ClearProgress() {
  progress_.AppendClear(out_);
  Flush();
}

void TerminalFrontend::Restore() {
  if (restored_) return;
  Flush();
  restored_ = true;
  PutBack();
}

std::unique_ptr<Frontend> MakeFrontendForStdio() {
  if (isatty(0) && isatty(1)) return std::make_unique<TerminalFrontend>(0, 1);
  return MakeScriptedFrontend(0, 1);
}

}  // namespace lumbrak
