// Keys from bytes: what a terminal or a key script delivers (plain bytes,
// CSI and SS3 escape sequences) turned into the key codes of screen_keys.h.
#ifndef LUMBRAK_CONSOLE_KEY_DECODER_H_
#define LUMBRAK_CONSOLE_KEY_DECODER_H_

#include <deque>
#include <string>

namespace lumbrak {

class ByteSource {
 public:
  static constexpr int kEnd = -1;          // no byte will ever come
  static constexpr int kTimeout = -2;      // none came within the time
  static constexpr int kInterrupted = -3;  // the wait was interrupted (SIGINT)

  virtual ~ByteSource() = default;
  // The next byte (0..255) or one of the codes above; timeout_ms < 0 waits
  // as long as it takes. Once kEnd was returned, it is returned again.
  virtual int Next(int timeout_ms) = 0;
};

struct KeyDecoderOptions {
  // A terminal (rather than a key script): ESC c (Alt+C) cancels like
  // Ctrl+C, ESC DEL and the byte that is not the erase byte give
  // Ctrl+Backspace, sequences that name no known key are swallowed, and
  // typed characters arrive in UTF-8 (U+00A0..U+00FF become their byte).
  bool terminal = false;
  // The terminal's erase byte (Backspace): 0x7F or 0x08.
  unsigned char erase = 0x7F;
  // How long to wait for the rest of an escape sequence before a lone ESC
  // counts as the Esc key.
  int escape_timeout_ms = 100;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderOptions options = {}) : options_(options) {}
  // The next key: a byte 32..255, a code of namespace key, key::kCtrlC when
  // the wait was interrupted, key::kEndOfInput at the end.
  int Next(ByteSource& source);

 private:
  int Byte(ByteSource& source, int timeout_ms);
  // After ESC: a key, or 0 when the bytes named no key and were swallowed.
  int Escape(ByteSource& source);
  // After a UTF-8 lead byte on a terminal: the character as a byte of the
  // screen's character set, or 0 when it has none there.
  int Utf8(ByteSource& source, int lead);

  KeyDecoderOptions options_;
  std::deque<int> pending_;  // bytes read ahead and given back
  bool after_cr_ =
      false;  // the last byte was CR (a following LF is part of it)
};

}  // namespace lumbrak

#endif  // LUMBRAK_CONSOLE_KEY_DECODER_H_
