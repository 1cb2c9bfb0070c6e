#include "console/key_decoder.h"

#include <vector>

#include "console/screen_keys.h"

namespace lumbrak {

// --- decoding ---------------------------------------------------------------

namespace {

constexpr int kMaxSequence = 16;  // longer CSI sequences are no keys of ours

struct Csi {
  std::vector<int> params;
  char final = 0;
  int Param(size_t i, int fallback) const {
    return i < params.size() && params[i] > 0 ? params[i] : fallback;
  }
};

// The key a CSI sequence names, 0 when none.
int CsiKey(const Csi& s) {
  const int modifier = s.Param(1, 1);
  const bool ctrl = ((modifier - 1) & 4) != 0;
  switch (s.final) {
    case 'A':
      return key::kUp;
    case 'B':
      return key::kDown;
    case 'C':
      return ctrl ? key::kCtrlRight : key::kRight;
    case 'D':
      return ctrl ? key::kCtrlLeft : key::kLeft;
    case 'H':
      return ctrl ? key::kCtrlHome : key::kHome;
    case 'F':
      return key::kEnd;
    case 'Z':
      return key::kShiftTab;
    case 'P':
      return key::kF1;
    case '~':
    case '^': {  // '^': the rxvt form with Ctrl held
      const bool c = ctrl || s.final == '^';
      switch (s.Param(0, 0)) {
        case 1:
        case 7:
          return c ? key::kCtrlHome : key::kHome;
        case 4:
        case 8:
          return key::kEnd;
        case 2:
          return key::kIns;
        case 3:
          return key::kDel;
        case 5:
          return key::kPgUp;
        case 6:
          return key::kPgDn;
        case 11:
          return key::kF1;
        default:
          return 0;
      }
    }
    default:
      return 0;
  }
}

int Ss3Key(int b) {
  switch (b) {
    case 'A':
      return key::kUp;
    case 'B':
      return key::kDown;
    case 'C':
      return key::kRight;
    case 'D':
      return key::kLeft;
    case 'H':
      return key::kHome;
    case 'F':
      return key::kEnd;
    case 'P':
      return key::kF1;
    case 'M':
      return key::kEnter;  // keypad Enter
    case 'c':
      return key::kCtrlRight;  // rxvt
    case 'd':
      return key::kCtrlLeft;  // rxvt
    default:
      return 0;
  }
}

}  // namespace

int KeyDecoder::Byte(ByteSource& source, int timeout_ms) {
  if (!pending_.empty()) {
    int b = pending_.front();
    pending_.pop_front();
    return b;
  }
  return source.Next(timeout_ms);
}

int KeyDecoder::Escape(ByteSource& source) {
  const int t = options_.escape_timeout_ms;
  std::vector<int> seen;  // the bytes after ESC, to give back
  auto give_back = [&] {
    pending_.insert(pending_.begin(), seen.begin(), seen.end());
    return key::kEsc;
  };
  auto unknown = [&] { return options_.terminal ? 0 : give_back(); };

  int b = Byte(source, t);
  if (b == ByteSource::kInterrupted) return key::kCtrlC;
  if (b < 0) return key::kEsc;  // a lone ESC
  seen.push_back(b);
  if (b == '[') {
    b = Byte(source, t);
    if (b == ByteSource::kInterrupted) return key::kCtrlC;
    if (b < 0) return give_back();
    seen.push_back(b);
    if (b == '[') {  // the Linux console's function keys: ESC [ [ A is F1
      b = Byte(source, t);
      if (b == ByteSource::kInterrupted) return key::kCtrlC;
      if (b < 0) return give_back();
      seen.push_back(b);
      return b == 'A' ? key::kF1 : unknown();
    }
    Csi csi;
    int param = -1;
    while (static_cast<int>(seen.size()) <= kMaxSequence) {
      if (b >= '0' && b <= '9') {
        param = (param < 0 ? 0 : param) * 10 + (b - '0');
        if (param > 9999) param = 9999;
      } else if (b == ';') {
        csi.params.push_back(param);
        param = -1;
      } else if (b >= 0x20 && b <= 0x3F) {
        // other parameter or intermediate bytes: not a key of ours
      } else if (b >= 0x40 && b <= 0x7E) {
        csi.params.push_back(param);
        csi.final = static_cast<char>(b);
        int k = CsiKey(csi);
        return k != 0 ? k : unknown();
      } else {
        return give_back();  // not a sequence at all
      }
      b = Byte(source, t);
      if (b == ByteSource::kInterrupted) return key::kCtrlC;
      if (b < 0) return give_back();
      seen.push_back(b);
    }
    return unknown();
  }
  if (b == 'O') {
    b = Byte(source, t);
    if (b == ByteSource::kInterrupted) return key::kCtrlC;
    if (b < 0) return give_back();
    seen.push_back(b);
    int k = Ss3Key(b);
    return k != 0 ? k : unknown();
  }
  if (options_.terminal) {
    if (b == 'c' || b == 'C') return key::kCtrlC;            // Alt+C
    if (b == 0x7F || b == 0x08) return key::kCtrlBackspace;  // Alt+Backspace
  }
  return give_back();
}

int KeyDecoder::Utf8(ByteSource& source, int lead) {
  // The screen's character set holds U+00A0..U+00FF as single bytes (as
  // the terminal front end shows them); a typed character outside it is no
  // key of ours.
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  int code = lead & (0x3F >> (length - 1));
  for (int i = 1; i < length; ++i) {
    int b = Byte(source, options_.escape_timeout_ms);
    if (b == ByteSource::kInterrupted) return key::kCtrlC;
    if (b < 0x80 || b > 0xBF) {
      if (b >= 0) pending_.push_front(b);
      return i == 1 ? lead : 0;  // no UTF-8: the lead byte is the key
    }
    code = (code << 6) | (b & 0x3F);
  }
  return code >= 0xA0 && code <= 0xFF ? code : 0;
}

int KeyDecoder::Next(ByteSource& source) {
  for (;;) {
    int b = Byte(source, -1);
    if (b == ByteSource::kEnd) return key::kEndOfInput;
    if (b == ByteSource::kInterrupted) {
      after_cr_ = false;
      return key::kCtrlC;
    }
    if (b == ByteSource::kTimeout) continue;
    const bool after_cr = after_cr_;
    after_cr_ = b == 0x0D;
    switch (b) {
      case 0x0D:
        return key::kEnter;
      case 0x0A:
        if (after_cr) continue;  // CR LF is one Enter
        return key::kEnter;
      case 0x1B: {
        int k = Escape(source);
        if (k != 0) return k;
        continue;
      }
      case 0x7F:
        return key::kBackspace;
      case 0x08:
        return options_.terminal && options_.erase == 0x7F ? key::kCtrlBackspace
                                                           : key::kBackspace;
      default:
        if (options_.terminal && b >= 0xC0) {
          int k = Utf8(source, b);
          if (k != 0) return k;
          continue;
        }
        return b;  // printable bytes and the other control keys as they are
    }
  }
}

}  // namespace lumbrak
