#include "console/terminal_progress.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>


#include "base/write_all.h"
#include "console/screen_keys.h"

namespace lumbrak {

namespace {

// Sequences sent to the terminal.
constexpr char kPushTitle[] = "\x1b[22;2t";  // the window title onto its stack
constexpr char kTitleStart[] = "\x1b]2;";    // OSC 2: the window title ...
constexpr char kTitleEnd[] = "\x07";         // ... up to BEL
constexpr char kPutBackTitle[] =
    "\x1b]2;\x07"  // an empty title, where the terminal keeps no stack
    "\x1b[23;2t";  // the title from before the run, where it does
constexpr char kSaveCursor[] = "\0337";     // ESC 7, DECSC: position, colours
constexpr char kRestoreCursor[] = "\0338";  // ESC 8, DECRC
constexpr char kStatusColour[] = "\x1b[0;30;47m";    // black on white
constexpr char kStandardColour[] = "\x1b[0;37;40m";  // as the screen's blanks
constexpr char kEraseLine[] = "\x1b[2K";

// The title has been set and not yet put back, on this descriptor.
volatile sig_atomic_t g_title_set = 0;

void AppendRowStart(std::string& out, int row) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ";1H";
}

}  // namespace

TerminalSize TerminalSizeOf(int fd) {
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
  return TerminalSize{ws.ws_row, ws.ws_col};
}

TerminalProgress::TerminalProgress(SizeSource size) : size_(std::move(size)) {}

void TerminalProgress::AppendShow(const ProgressState& state,
                                  std::string& out) {
  if (!g_title_set) {
    out += kPushTitle;
    g_title_set = 1;
  }
  out += kTitleStart;
  // Only printable ASCII in the title: a control byte would end it early.
  for (char c : ProgressTitle(state)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  out += kTitleEnd;

  const TerminalSize size = size_();
  if (size.rows <= kRows || size.cols <= 0) {
    // No room below the screen (any more).
    status_.clear();
    return;
  }
  const int width = size.cols < kCols ? size.cols : kCols;
  status_ = ProgressStatusLine(state, width);
  status_.resize(static_cast<size_t>(width),
                 ' ');  // a bar as wide as the screen
  status_row_ = kRows;
  AppendStatus(out);
}

void TerminalProgress::AppendRedraw(std::string& out) {
  if (!status_.empty()) AppendStatus(out);
}

void TerminalProgress::AppendClear(std::string& out) {
  if (status_.empty()) return;
  out += kSaveCursor;
  AppendRowStart(out, status_row_);
  out += kStandardColour;
  out += kEraseLine;
  out += kRestoreCursor;
  status_.clear();
}

void TerminalProgress::AppendStatus(std::string& out) {
  out += kSaveCursor;
  AppendRowStart(out, status_row_);
  out += kStatusColour;
  out += status_;
  out += kRestoreCursor;
}

void PutBackTerminalTitle(int fd) {
  if (!g_title_set) return;
  g_title_set = 0;
  WriteAll(fd, kPutBackTitle, sizeof kPutBackTitle - 1);
}

}  // namespace lumbrak
