#include "console/console_keys.h"

#include "console/screen_keys.h"

namespace lumbrak {

namespace {

// The Windows virtual-key codes of the keys with a meaning of their own.
constexpr uint16_t kVkBack = 0x08;
constexpr uint16_t kVkTab = 0x09;
constexpr uint16_t kVkReturn = 0x0D;
constexpr uint16_t kVkEscape = 0x1B;
constexpr uint16_t kVkPrior = 0x21;  // PgUp
constexpr uint16_t kVkNext = 0x22;   // PgDn
constexpr uint16_t kVkEnd = 0x23;
constexpr uint16_t kVkHome = 0x24;
constexpr uint16_t kVkLeft = 0x25;
constexpr uint16_t kVkUp = 0x26;
constexpr uint16_t kVkRight = 0x27;
constexpr uint16_t kVkDown = 0x28;
constexpr uint16_t kVkInsert = 0x2D;
constexpr uint16_t kVkDelete = 0x2E;
constexpr uint16_t kVkC = 0x43;
constexpr uint16_t kVkF1 = 0x70;

}  // namespace

int KeyFromConsoleEvent(const ConsoleKeyEvent& e) {
  // Alt alone, as a terminal's ESC prefix gives it; Ctrl+Alt is AltGr, which
  // types characters.
  const bool alt_only = e.alt && !e.ctrl;
  switch (e.virtual_key) {
    case kVkUp:
      return key::kUp;
    case kVkDown:
      return key::kDown;
    case kVkLeft:
      return e.ctrl ? key::kCtrlLeft : key::kLeft;
    case kVkRight:
      return e.ctrl ? key::kCtrlRight : key::kRight;
    case kVkHome:
      return e.ctrl ? key::kCtrlHome : key::kHome;
    case kVkEnd:
      return key::kEnd;
    case kVkPrior:
      return key::kPgUp;
    case kVkNext:
      return key::kPgDn;
    case kVkInsert:
      return key::kIns;
    case kVkDelete:
      return key::kDel;
    case kVkF1:
      return key::kF1;
    case kVkTab:
      return e.shift ? key::kShiftTab : key::kTab;
    case kVkBack:
      return e.ctrl || e.alt ? key::kCtrlBackspace : key::kBackspace;
    case kVkReturn:
      return key::kEnter;
    case kVkEscape:
      return key::kEsc;
    case kVkC:
      if (alt_only) return key::kCtrlC;  // Alt+C cancels like Ctrl+C
      break;
    default:
      break;
  }
  const char16_t c = e.character;
  switch (c) {
    case 0:
      return 0;
    case 0x0A:
    case 0x0D:
      return key::kEnter;
    case 0x08:  // Ctrl+H, as a terminal whose erase byte is DEL sends it
      return key::kCtrlBackspace;
    case 0x7F:
      return key::kBackspace;
    case 0x1B:
      return key::kEsc;
    default:
      break;
  }
  // Control characters (Ctrl+T, Ctrl+Y, ...) as they are; the screen's
  // character set holds ASCII and U+00A0..U+00FF as single bytes.
  if (c < 0x7F || (c >= 0xA0 && c <= 0xFF)) return c;
  return 0;
}

}  // namespace lumbrak
