// What every piece of the console shares: the size of the screen and the
// codes of the keys, as the front ends deliver them and the console, the
// input fields and the error box read them.
#ifndef LUMBRAK_CONSOLE_SCREEN_KEYS_H_
#define LUMBRAK_CONSOLE_SCREEN_KEYS_H_

namespace lumbrak {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// Keys: printable bytes 32..255 are themselves; the rest are these codes.
namespace key {
inline constexpr int kEndOfInput = -1;  // scripted input ran out
inline constexpr int kEnter = 0x0D;
inline constexpr int kEsc = 0x1B;
inline constexpr int kTab = 0x09;
inline constexpr int kBackspace = 0x08;
inline constexpr int kCtrlC = 0x03;  // also Ctrl+Break: cancels the run
inline constexpr int kCtrlT = 0x14;
inline constexpr int kCtrlU = 0x15;
inline constexpr int kCtrlW = 0x17;
inline constexpr int kCtrlY = 0x19;
inline constexpr int kShiftTab = 0x100;
inline constexpr int kUp = 0x101;
inline constexpr int kDown = 0x102;
inline constexpr int kLeft = 0x103;
inline constexpr int kRight = 0x104;
inline constexpr int kHome = 0x105;
inline constexpr int kEnd = 0x106;
inline constexpr int kPgUp = 0x107;
inline constexpr int kPgDn = 0x108;
inline constexpr int kIns = 0x109;
inline constexpr int kDel = 0x10A;
inline constexpr int kCtrlHome = 0x10B;
inline constexpr int kCtrlLeft = 0x10C;
inline constexpr int kCtrlRight = 0x10D;
inline constexpr int kCtrlBackspace = 0x10E;
inline constexpr int kF1 = 0x10F;

inline constexpr bool IsPrintable(int k) { return k >= 32 && k <= 255; }
}  // namespace key

}  // namespace lumbrak

#endif  // LUMBRAK_CONSOLE_SCREEN_KEYS_H_
