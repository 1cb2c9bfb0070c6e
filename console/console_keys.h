// Keys from the Windows console's key events: the virtual key, the
// character it typed and the modifiers held, turned into the key codes of
// screen_keys.h, the same ones the key decoder gives for a terminal's bytes.
// Plain data in and out, so it builds and is tested on every platform.
#ifndef LUMBRAK_CONSOLE_CONSOLE_KEYS_H_
#define LUMBRAK_CONSOLE_CONSOLE_KEYS_H_

#include <cstdint>

namespace lumbrak {

struct ConsoleKeyEvent {
  uint16_t virtual_key = 0;  // VK_... of the key pressed
  char16_t character = 0;    // what it typed (UTF-16), 0 for none
  bool ctrl = false;         // either Ctrl key
  bool alt = false;          // either Alt key (AltGr shows as Ctrl+Alt)
  bool shift = false;
};

// The key code for a key press; 0 when the press is no key of ours (a
// modifier alone, a character outside the screen's character set).
int KeyFromConsoleEvent(const ConsoleKeyEvent& event);

}  // namespace lumbrak

#endif  // LUMBRAK_CONSOLE_CONSOLE_KEYS_H_
