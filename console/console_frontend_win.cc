#include "console/console_frontend_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>

#include "console/console_keys.h"
#include "console/scripted_frontend.h"
#include "console/signal_guard.h"

namespace lumbrak {

namespace {

// Console character attributes of the screen's colours.
constexpr WORD kWhite = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr WORD kOnWhite = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;

WORD Attribute(Colour c) {
  switch (c) {
    case Colour::kStandard:
      return kWhite;  // white on black
    case Colour::kField:
      return kOnWhite;  // black on white
    case Colour::kErrorBox:
      return kWhite | FOREGROUND_INTENSITY | BACKGROUND_RED;
    case Colour::kErrorPick:
      return kWhite | FOREGROUND_INTENSITY | BACKGROUND_BLUE;
  }
  return kWhite;
}

// A byte of the screen's single-byte character set as the console shows it:
// ASCII as is, 0xA0..0xFF as the Latin-1 letters (the same code points in
// UTF-16), control bytes and 0x80..0x9F as "?".
WCHAR Shown(unsigned char c) {
  if ((c >= 0x20 && c < 0x7F) || c >= 0xA0) return c;
  return L'?';
}

// The console as it was before the run, for putting it back from anywhere:
// the exit, std::terminate, the control handler's thread.
HANDLE g_input = nullptr;
HANDLE g_original_screen = nullptr;
DWORD g_saved_mode = 0;
volatile LONG g_taken = 0;

// The console's title from before progress first set it; put back with the
// console. Titles longer than this are cut (far longer than any window).
constexpr DWORD kTitleChars = 4096;
WCHAR g_saved_title[kTitleChars];
volatile LONG g_title_set = 0;

void PutBack() {
  if (InterlockedExchange(&g_title_set, 0) != 0)
    SetConsoleTitleW(g_saved_title);
  if (InterlockedExchange(&g_taken, 0) == 0) return;
  SetConsoleActiveScreenBuffer(g_original_screen);
  SetConsoleMode(g_input, g_saved_mode);
}

void PutBackAtExit() { PutBack(); }

[[noreturn]] void PutBackAndAbort() {
  PutBack();
  std::abort();
}

}  // namespace

WinConsoleFrontend::WinConsoleFrontend(void* input, void* output)
    : input_(input), screen_(output) {
  g_input = static_cast<HANDLE>(input);
  g_original_screen = static_cast<HANDLE>(output);
  GetConsoleMode(g_input, &g_saved_mode);
  // Key events only (no line editing, no echo, no mouse); Ctrl+C and
  // Ctrl+Break reach the control handler as signals reach the terminal
  // front end on POSIX.
  SetConsoleMode(g_input, ENABLE_PROCESSED_INPUT);
  HANDLE own = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, CONSOLE_TEXTMODE_BUFFER,
                                         nullptr);
  if (own != INVALID_HANDLE_VALUE && SetConsoleActiveScreenBuffer(own)) {
    screen_ = own;
  } else if (own != INVALID_HANDLE_VALUE) {
    CloseHandle(own);
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(screen_, &info) &&
      (info.dwSize.X < kCols || info.dwSize.Y < kRows)) {
    COORD size = {static_cast<SHORT>(info.dwSize.X < kCols ? kCols
                                                           : info.dwSize.X),
                  static_cast<SHORT>(info.dwSize.Y < kRows ? kRows
                                                           : info.dwSize.Y)};
    SetConsoleScreenBufferSize(screen_, size);
  }
  InterlockedExchange(&g_taken, 1);
  static bool once = [] {
    std::atexit(PutBackAtExit);
    std::set_terminate(PutBackAndAbort);
    return true;
  }();
  (void)once;
  signal_guard::Install(PutBack, nullptr, false);
  Cleared();
}

WinConsoleFrontend::~WinConsoleFrontend() {
  Restore();
  if (screen_ != g_original_screen) CloseHandle(static_cast<HANDLE>(screen_));
}

void WinConsoleFrontend::Show(int first, int last) {
  CHAR_INFO block[kRows * kCols];
  for (int r = first; r <= last; ++r) {
    for (int c = 0; c < kCols; ++c) {
      CHAR_INFO& ci = block[(r - first) * kCols + c];
      ci.Char.UnicodeChar = Shown(cells_[r][c].ch);
      ci.Attributes = Attribute(cells_[r][c].colour);
    }
  }
  COORD size = {kCols, static_cast<SHORT>(last - first + 1)};
  COORD from = {0, 0};
  SMALL_RECT to = {0, static_cast<SHORT>(first), kCols - 1,
                   static_cast<SHORT>(last)};
  WriteConsoleOutputW(static_cast<HANDLE>(screen_), block, size, from, &to);
}

void WinConsoleFrontend::PlaceCursor() {
  if (restored_) return;
  COORD at = {static_cast<SHORT>(col_), static_cast<SHORT>(row_)};
  SetConsoleCursorPosition(static_cast<HANDLE>(screen_), at);
}

void WinConsoleFrontend::Draw(int row, int col, std::string_view text,
                              Colour colour) {
  if (restored_) return;
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  text = text.substr(0, static_cast<size_t>(kCols - col));
  for (size_t i = 0; i < text.size(); ++i)
    cells_[row][col + i] = Cell{static_cast<unsigned char>(text[i]), colour};
  Show(row, row);
  PlaceCursor();
}

void WinConsoleFrontend::Wrote(int row, int col, std::string_view text,
                               Colour colour, bool) {
  Draw(row, col, text, colour);
}

void WinConsoleFrontend::Restored(int row, int col, std::string_view text,
                                  Colour colour) {
  Draw(row, col, text, colour);
}

void WinConsoleFrontend::Cleared() {
  for (auto& r : cells_) r.fill(Cell{});
  row_ = col_ = 0;
  if (restored_) return;
  Show(0, kRows - 1);
  PlaceCursor();
}

void WinConsoleFrontend::Scrolled() {
  for (int r = 1; r < kRows; ++r) cells_[r - 1] = cells_[r];
  cells_[kRows - 1].fill(Cell{});
  if (restored_) return;
  Show(0, kRows - 1);
  PlaceCursor();
}

void WinConsoleFrontend::CursorMoved(int row, int col) {
  row_ = row;
  col_ = col;
}

void WinConsoleFrontend::Beep() {
  if (restored_) return;
  DWORD written = 0;
  WriteConsoleW(static_cast<HANDLE>(screen_), L"\a", 1, &written, nullptr);
}

int WinConsoleFrontend::NextKey() {
  PlaceCursor();
  const HANDLE in = static_cast<HANDLE>(input_);
  signal_guard::SetWaiting(true);
  struct Unmark {
    ~Unmark() { signal_guard::SetWaiting(false); }
  } unmark;
  while (pending_.empty()) {
    if (signal_guard::TakeInterrupt()) return key::kCtrlC;
    HANDLE events[2] = {in, static_cast<HANDLE>(signal_guard::WakeEvent())};
    const DWORD count = events[1] != nullptr ? 2 : 1;
    const DWORD r = WaitForMultipleObjects(count, events, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0 + 1) continue;  // the interrupt, taken above
    if (r != WAIT_OBJECT_0) return key::kEndOfInput;
    INPUT_RECORD records[16];
    DWORD n = 0;
    if (!ReadConsoleInputW(in, records, 16, &n)) return key::kEndOfInput;
    for (DWORD i = 0; i < n; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
      if (!k.bKeyDown) continue;
      ConsoleKeyEvent e;
      e.virtual_key = k.wVirtualKeyCode;
      e.character = static_cast<char16_t>(k.uChar.UnicodeChar);
      e.ctrl = (k.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED));
      e.alt = (k.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED));
      e.shift = (k.dwControlKeyState & SHIFT_PRESSED);
      const int code = KeyFromConsoleEvent(e);
      if (code == 0) continue;
      for (WORD rep = 0; rep < (k.wRepeatCount > 0 ? k.wRepeatCount : 1); ++rep)
        pending_.push_back(code);
    }
  }
  const int code = pending_.front();
  pending_.pop_front();
  return code;
}

void WinConsoleFrontend::ShowProgress(const ProgressState& state) {
  if (restored_) return;
  if (g_title_set == 0) {
    // A console without a title reads as an empty one (0 characters).
    const DWORD n = GetConsoleTitleW(g_saved_title, kTitleChars);
    g_saved_title[n < kTitleChars ? n : kTitleChars - 1] = L'\0';
    InterlockedExchange(&g_title_set, 1);
  }
  std::wstring title;
  for (char c : ProgressTitle(state))
    title += Shown(static_cast<unsigned char>(c));
  SetConsoleTitleW(title.c_str());

  // The status line only where the window shows a row below the screen.
  CONSOLE_SCREEN_BUFFER_INFO info;
  int width = 0;
  if (GetConsoleScreenBufferInfo(static_cast<HANDLE>(screen_), &info) &&
      info.dwSize.Y > kRows && info.srWindow.Top < kRows &&
      info.srWindow.Bottom >= kRows) {
    width = std::min({info.srWindow.Right - info.srWindow.Left + 1,
                      static_cast<int>(info.dwSize.X), kCols});
  }
  if (width <= 0) {
    ClearProgress();  // no room (any more): what stood there goes
    return;
  }
  if (width < status_width_) WriteStatusRow({}, status_width_, false);
  WriteStatusRow(ProgressStatusLine(state, width), width, true);
  status_width_ = width;
}

void WinConsoleFrontend::ClearProgress() {
  if (status_width_ == 0) return;
  if (!restored_) WriteStatusRow({}, status_width_, false);
  status_width_ = 0;
}

void WinConsoleFrontend::WriteStatusRow(std::string_view text, int width,
                                        bool bar) {
  CHAR_INFO line[kCols];
  const WORD attribute = bar ? kOnWhite : kWhite;  // the bar, or blanks
  for (int c = 0; c < width; ++c) {
    line[c].Char.UnicodeChar = static_cast<size_t>(c) < text.size()
                                   ? Shown(static_cast<unsigned char>(text[c]))
                                   : L' ';
    line[c].Attributes = attribute;
  }
  // Written into the buffer's cells: the cursor does not move.
  COORD size = {static_cast<SHORT>(width), 1};
  COORD from = {0, 0};
  SMALL_RECT to = {0, kRows, static_cast<SHORT>(width - 1), kRows};
  WriteConsoleOutputW(static_cast<HANDLE>(screen_), line, size, from, &to);
}

// The window of the console's own screen buffer, which the closing line is
// written to once the run's buffer is put away.
int WinConsoleFrontend::Columns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
    return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

void WinConsoleFrontend::Restore() {
  if (restored_) return;
  ClearProgress();
  restored_ = true;
  PutBack();
}

std::unique_ptr<Frontend> MakeFrontendForStdio() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(in, &mode) && GetConsoleMode(out, &mode))
    return std::make_unique<WinConsoleFrontend>(in, out);
  return MakeScriptedFrontend(0, 1);
}

}  // namespace lumbrak
