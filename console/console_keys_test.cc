/*
 * Checks the turning of Windows key events into key codes with two tables: presses that must give
 * a key, and presses that must give 0. A row fills its event in field order (virtual key,
 * character, Ctrl, Alt, Shift) and leaves the rest at their defaults. The loop below each table
 * passes the rows to KeyFromConsoleEvent one by one.
 */
#include "console/console_keys.h"

#include <gtest/gtest.h>

#include "console/console.h"

namespace lumbrak {
namespace {

struct Case {
  // Printed when the row fails; it plays no part in the check.
  const char* what;
  ConsoleKeyEvent event;
  int key;
};

// Virtual keys as Windows numbers them.
constexpr uint16_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;

TEST(ConsoleKeysTest, KeysAsTheTerminalDecoderGivesThem) {
  // The modifiers decide as much as the key. Virtual key 0x43 gives kCtrlC with Ctrl or with Alt,
  // but 'C' with Shift. Ctrl and Alt together mean AltGr, so the typed '@' must come through and
  // not be taken for a Ctrl or Alt combination.
  const Case cases[] = {
      {"Up", {0x26}, key::kUp},
      {"Down", {0x28}, key::kDown},
      {"Left", {0x25}, key::kLeft},
      {"Ctrl+Left", {0x25, 0, true}, key::kCtrlLeft},
      {"Right", {0x27}, key::kRight},
      {"Ctrl+Right", {0x27, 0, true}, key::kCtrlRight},
      {"Home", {0x24}, key::kHome},
      {"Ctrl+Home", {0x24, 0, true}, key::kCtrlHome},
      {"End", {0x23}, key::kEnd},
      {"PgUp", {0x21}, key::kPgUp},
      {"PgDn", {0x22}, key::kPgDn},
      {"Ins", {0x2D}, key::kIns},
      {"Del", {0x2E, 0x7F}, key::kDel},
      {"F1", {0x70}, key::kF1},
      {"Tab", {0x09, u'\t'}, key::kTab},
      {"Shift+Tab", {0x09, 0, false, false, true}, key::kShiftTab},
      {"Backspace", {0x08, 0x08}, key::kBackspace},
      {"Ctrl+Backspace", {0x08, 0x7F, true}, key::kCtrlBackspace},
      {"Alt+Backspace", {0x08, 0x08, false, true}, key::kCtrlBackspace},
      {"Enter", {0x0D, u'\r'}, key::kEnter},
      {"Ctrl+Enter", {0x0D, u'\n', true}, key::kEnter},
      {"Esc", {0x1B, 0x1B}, key::kEsc},
      {"Ctrl+C typed as a key", {0x43, 0x03, true}, key::kCtrlC},
      {"Alt+C cancels", {0x43, u'c', false, true}, key::kCtrlC},
      {"Ctrl+T", {0x54, 0x14, true}, key::kCtrlT},
      {"Ctrl+U", {0x55, 0x15, true}, key::kCtrlU},
      {"Ctrl+W", {0x57, 0x17, true}, key::kCtrlW},
      {"Ctrl+Y", {0x59, 0x19, true}, key::kCtrlY},
      {"Ctrl+H", {0x48, 0x08, true}, key::kCtrlBackspace},
      {"letter", {0x41, u'a'}, 'a'},
      {"capital", {0x41, u'A', false, false, true}, 'A'},
      {"C typed", {0x43, u'C', false, false, true}, 'C'},
      {"blank", {0x20, u' '}, ' '},
      {"Latin-1 letter", {0xDE, u'\u00e4'}, 0xE4},
      {"AltGr character", {0x51, u'@', true, true}, '@'},
      {"no-break space", {0x20, u'\u00a0'}, 0xA0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyFromConsoleEvent(c.event), c.key) << c.what;
  }
}

TEST(ConsoleKeysTest, PressesThatAreNoKey) {
  // A virtual key of 0 leaves the character alone to decide. 0x85 gives no key, while 0xA0 in the
  // table above does.
  const Case cases[] = {
      {"Shift alone", {kVkShift, 0, false, false, true}, 0},
      {"Ctrl alone", {kVkControl, 0, true}, 0},
      {"Alt alone", {kVkMenu, 0, false, true}, 0},
      {"Euro sign (outside the character set)", {0x45, u'\u20ac', true, true},
       0},
      {"C1 control", {0, u'\u0085'}, 0},
      {"CJK character", {0, u'\u4e2d'}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyFromConsoleEvent(c.event), c.key) << c.what;
  }
}

}  // namespace
}  // namespace lumbrak
