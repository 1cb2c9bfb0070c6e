#include "runtime/run_vars.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace lumbrak {

namespace {

// Memory file entry: a 32-byte header, then the value.
constexpr size_t kEntryHeaderSize = 32;
constexpr size_t kNameOffset = 0;  // 11 bytes: name in capitals, NUL padded
constexpr size_t kNameBytes = 11;  // byte 10 is always NUL
constexpr size_t kMaxNameLength = 10;
constexpr size_t kTypeOffset = 11;    // 1 byte: type letter with bit 7 set
constexpr size_t kLengthOffset = 16;  // C: length + 1, 16-bit little-endian;
                                      // N: byte 16 width, byte 17 decimals;
                                      // D/L/T: 1, 0
constexpr unsigned char kTypeCharacter = 0xC3;  // 'C' | 0x80
constexpr unsigned char kTypeNumeric = 0xCE;    // 'N' | 0x80
constexpr unsigned char kTypeDate = 0xC4;       // 'D' | 0x80
constexpr unsigned char kTypeLogical = 0xCC;    // 'L' | 0x80
constexpr unsigned char kTypeBit = 0x80;
constexpr size_t kMaxStoredText = 65534;  // longer texts are cut to this
constexpr size_t kDoubleSize = 8;
constexpr char kEndOfFile = 0x1A;

void PutDouble(std::string& out, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

double GetDouble(std::string_view b) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i)
    bits |= static_cast<uint64_t>(static_cast<unsigned char>(b[i])) << (8 * i);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Total width of a number in the memory file: its display width including
// the point and the decimal places.
int TotalWidth(const Number& n) {
  if (!n.is_integer && n.decimals > 0) return n.width + 1 + n.decimals;
  return n.width;
}

}  // namespace

void RunVars::Set(std::string_view name, RunValue value) {
  vars_[Upper(name)] = std::move(value);
}

void RunVars::SetText(std::string_view name, std::string_view text) {
  RunValue v;
  v.kind = RunValue::Kind::kCharacter;
  v.text = std::string(text);
  std::string key = Upper(name);
  auto it = vars_.find(key);
  if (it != vars_.end()) {
    // Keep the node: input fields may point at its text.
    it->second = std::move(v);
  } else {
    vars_.emplace(std::move(key), std::move(v));
  }
}

std::string* RunVars::Text(std::string_view name) {
  auto it = vars_.find(Upper(name));
  if (it == vars_.end() || it->second.kind != RunValue::Kind::kCharacter)
    return nullptr;
  return &it->second.text;
}

const RunValue* RunVars::Get(std::string_view name) const {
  auto it = vars_.find(Upper(name));
  return it == vars_.end() ? nullptr : &it->second;
}

std::string RunVars::Serialize() const {
  std::string out;
  // std::map orders by unsigned bytes; walk it backwards for descending order.
  for (auto it = vars_.rbegin(); it != vars_.rend(); ++it) {
    const std::string& name = it->first;
    const RunValue& v = it->second;
    char header[kEntryHeaderSize] = {};
    std::memcpy(header + kNameOffset, name.data(),
                std::min(name.size(), kMaxNameLength));
    std::string value;
    switch (v.kind) {
      case RunValue::Kind::kCharacter: {
        size_t len = std::min(v.text.size(), kMaxStoredText);
        size_t stored = v.text.size() + 1;
        uint16_t field =
            stored > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(stored);
        header[kTypeOffset] = static_cast<char>(kTypeCharacter);
        header[kLengthOffset] = static_cast<char>(field & 0xFF);
        header[kLengthOffset + 1] = static_cast<char>(field >> 8);
        value.assign(v.text, 0, len);
        value.push_back('\0');
        break;
      }
      case RunValue::Kind::kNumeric: {
        header[kTypeOffset] = static_cast<char>(kTypeNumeric);
        int width = std::min(TotalWidth(v.number), 255);
        int decimals =
            v.number.is_integer ? 0 : std::min(v.number.decimals, 255);
        header[kLengthOffset] = static_cast<char>(width);
        header[kLengthOffset + 1] = static_cast<char>(decimals);
        PutDouble(value, v.number.AsDouble());
        break;
      }
      case RunValue::Kind::kDate:
        header[kTypeOffset] = static_cast<char>(kTypeDate);
        header[kLengthOffset] = 1;
        PutDouble(value, v.date);
        break;
      case RunValue::Kind::kLogical:
        header[kTypeOffset] = static_cast<char>(kTypeLogical);
        header[kLengthOffset] = 1;
        value.push_back(v.logical ? 1 : 0);
        break;
    }
    out.append(header, kEntryHeaderSize);
    out += value;
  }
  out.push_back(kEndOfFile);
  return out;
}

RunVars RunVars::Parse(std::string_view bytes) {
  RunVars vars;
  size_t pos = 0;
  while (bytes.size() - pos >= kEntryHeaderSize) {
    std::string_view header = bytes.substr(pos, kEntryHeaderSize);
    pos += kEntryHeaderSize;
    std::string_view name_bytes = header.substr(kNameOffset, kNameBytes);
    std::string name(name_bytes.substr(0, name_bytes.find('\0')));
    unsigned char type = static_cast<unsigned char>(header[kTypeOffset]);
    unsigned char lo = static_cast<unsigned char>(header[kLengthOffset]);
    unsigned char hi = static_cast<unsigned char>(header[kLengthOffset + 1]);
    size_t rest = bytes.size() - pos;
    RunValue v;
    switch (static_cast<char>(type & ~kTypeBit)) {
      case 'C': {
        size_t len = static_cast<size_t>(lo) | (static_cast<size_t>(hi) << 8);
        if (len > rest) return vars;  // cut short: the entry is incomplete
        v.kind = RunValue::Kind::kCharacter;
        // The stored length counts the closing NUL, which is dropped.
        v.text.assign(bytes.substr(pos, len > 0 ? len - 1 : 0));
        pos += len;
        break;
      }
      case 'N': {
        if (rest < kDoubleSize) return vars;
        double d = GetDouble(bytes.substr(pos, kDoubleSize));
        pos += kDoubleSize;
        v.kind = RunValue::Kind::kNumeric;
        int width = lo, decimals = hi;
        if (decimals == 0 && std::isfinite(d) && d == std::trunc(d) &&
            std::fabs(d) < 9.2e18) {
          v.number = Number::OfWidth(static_cast<int64_t>(d), width);
        } else {
          v.number.is_integer = false;
          v.number.d = d;
          v.number.decimals = decimals;
          v.number.width =
              decimals > 0 ? std::max(width - 1 - decimals, 1) : width;
        }
        break;
      }
      case 'D':
      case 'T':
        if (rest < kDoubleSize) return vars;
        v.kind = RunValue::Kind::kDate;
        v.date = GetDouble(bytes.substr(pos, kDoubleSize));
        pos += kDoubleSize;
        break;
      case 'L':
        if (rest < 1) return vars;
        v.kind = RunValue::Kind::kLogical;
        v.logical = bytes[pos] != 0;
        pos += 1;
        break;
      default:
        continue;  // another type: its header is skipped
    }
    vars.Set(name, std::move(v));
  }
  return vars;
}

}  // namespace lumbrak
