#include "base/values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace lumbrak {

int CompareText(std::string_view a, std::string_view b) {
  const size_t la = a.size();
  const size_t lb = b.size();
  const size_t m = la < lb ? la : lb;
  if (m == 0) {
    if (la == lb || lb == 0) return 0;
    return -1;  // a is empty, b is not
  }
  int c = std::memcmp(a.data(), b.data(), m);  // unsigned byte order
  if (c != 0) return c < 0 ? -1 : 1;
  if (la == lb) return 0;
  return lb > la ? -1 : 0;  // a longer text equals its beginning
}

bool PrefixMatch(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0;
}

bool ExactMatch(std::string_view a, std::string_view b) { return a == b; }

bool LessThan(std::string_view a, std::string_view b) {
  return CompareText(a, b) < 0;
}

bool GreaterThan(std::string_view a, std::string_view b) {
  return CompareText(a, b) > 0;
}

bool Contains(std::string_view needle, std::string_view hay) {
  if (needle.empty() || needle.size() > hay.size()) return false;
  return hay.find(needle) != std::string_view::npos;
}

bool IsFilled(std::string_view v) {
  return !v.empty() && static_cast<unsigned char>(v[0]) > 0x20;
}

bool IsBlank(std::string_view v) {
  std::string_view t = RTrimView(v);
  return t.empty() || static_cast<unsigned char>(t[0]) < 0x20;
}

std::string_view RTrimView(std::string_view v) {
  // Fields are mostly blank at their end: skip the blanks eight at a time.
  constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;
  const char* p = v.data();
  size_t n = v.size();
  while (n >= sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, p + n - sizeof word, sizeof word);
    if (word != kEightBlanks) break;
    n -= sizeof word;
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return v.substr(0, n);
}

std::string_view LTrimView(std::string_view v) {
  size_t i = 0;
  while (i < v.size() &&
         (v[i] == ' ' || v[i] == '\t' || v[i] == '\n' || v[i] == '\r'))
    ++i;
  return v.substr(i);
}

std::string RTrim(std::string_view v) { return std::string(RTrimView(v)); }
std::string LTrim(std::string_view v) { return std::string(LTrimView(v)); }
std::string AllTrim(std::string_view v) {
  return std::string(LTrimView(RTrimView(v)));
}

std::string Upper(std::string_view v) {
  std::string s(v);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Lower(std::string_view v) {
  std::string s(v);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

namespace {

// 0-based start index of a 1-based (or negative) start position.
int64_t StartIndex(std::string_view v, int64_t start) {
  const int64_t len = static_cast<int64_t>(v.size());
  if (start < 0) {
    int64_t i = len + start;
    return i < 0 ? 0 : i;
  }
  if (start <= 1) return 0;
  return start - 1;
}

}  // namespace

std::string_view SubstrView(std::string_view v, int64_t start) {
  int64_t i = StartIndex(v, start);
  if (i >= static_cast<int64_t>(v.size())) return {};
  return v.substr(static_cast<size_t>(i));
}

std::string_view SubstrView(std::string_view v, int64_t start,
                            int64_t count) {
  if (count <= 0) return {};
  int64_t i = StartIndex(v, start);
  if (i >= static_cast<int64_t>(v.size())) return {};
  return v.substr(static_cast<size_t>(i), static_cast<size_t>(count));
}

std::string_view LeftView(std::string_view v, int64_t n) {
  if (n <= 0) return {};
  return v.substr(0, static_cast<size_t>(n));
}

std::string_view RightView(std::string_view v, int64_t n) {
  if (n <= 0) return {};
  if (static_cast<size_t>(n) >= v.size()) return v;
  return v.substr(v.size() - static_cast<size_t>(n));
}

std::string Substr(std::string_view v, int64_t start) {
  return std::string(SubstrView(v, start));
}

std::string Substr(std::string_view v, int64_t start, int64_t count) {
  return std::string(SubstrView(v, start, count));
}

std::string Left(std::string_view v, int64_t n) {
  return std::string(LeftView(v, n));
}

std::string Right(std::string_view v, int64_t n) {
  return std::string(RightView(v, n));
}

int64_t FirstPos(std::string_view needle, std::string_view v) {
  if (needle.empty() || needle.size() > v.size()) return 0;
  size_t p = v.find(needle);
  return p == std::string_view::npos ? 0 : static_cast<int64_t>(p) + 1;
}

namespace {

// The last byte `c` among the first `n` bytes of `p`; memrchr where the C
// library has it (glibc), a plain loop elsewhere (Windows).
const void* LastByte(const char* p, char c, size_t n) {
#ifdef __GLIBC__
  return memrchr(p, c, n);
#else
  while (n > 0) {
    if (p[--n] == c) return p + n;
  }
  return nullptr;
#endif
}

}  // namespace

int64_t LastPos(std::string_view needle, std::string_view v) {
  if (needle.empty() || needle.size() > v.size()) return 0;
  // Backwards from the last place the needle fits, to each byte equal to
  // its first, then the rest compared.
  const char first = needle.front();
  const size_t rest = needle.size() - 1;
  size_t span = v.size() - needle.size() + 1;  // candidate starts [0, span)
  while (span > 0) {
    const void* hit = LastByte(v.data(), first, span);
    if (hit == nullptr) return 0;
    const size_t at =
        static_cast<size_t>(static_cast<const char*>(hit) - v.data());
    if (std::memcmp(v.data() + at + 1, needle.data() + 1, rest) == 0)
      return static_cast<int64_t>(at) + 1;
    span = at;
  }
  return 0;
}

std::string ReplaceAll(std::string_view v, std::string_view search,
                       std::string_view repl) {
  if (search.empty() || search.size() > v.size()) return std::string(v);
  std::string out;
  out.reserve(v.size());
  size_t pos = 0;
  for (;;) {
    size_t hit = v.find(search, pos);
    if (hit == std::string_view::npos) break;
    out.append(v.substr(pos, hit - pos));
    out.append(repl);
    pos = hit + search.size();
  }
  out.append(v.substr(pos));
  return out;
}

std::string Blanks(int64_t n) {
  return n <= 0 ? std::string() : std::string(static_cast<size_t>(n), ' ');
}

int DefaultWidth(int64_t v) {
  return (v >= -999999999LL && v <= 999999999LL) ? 10 : 20;
}

Number Number::Integer(int64_t v) {
  Number n;
  n.i = v;
  n.width = DefaultWidth(v);
  return n;
}

Number Number::OfWidth(int64_t v, int w) {
  Number n;
  n.i = v;
  n.width = w;
  return n;
}

Number ReadNumber(std::string_view text) {
  const size_t len = text.size();
  size_t p = 0;
  while (p < len && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' ||
                     text[p] == '\r'))
    ++p;
  bool negative = false;
  if (p < len && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  std::string digits;    // integer part
  std::string fraction;  // after the point
  bool point = false;
  for (; p < len; ++p) {
    char c = text[p];
    if (c >= '0' && c <= '9') {
      (point ? fraction : digits).push_back(c);
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }

  Number n;
  if (digits.empty() && fraction.empty()) {
    // No digit: 0, width by the whole text (the empty text: default width).
    n = Number::Integer(0);
    if (!text.empty() && !point && len <= 10) n.width = static_cast<int>(len);
    if (point) {
      n.is_integer = false;
      n.d = 0.0;
      n.decimals = static_cast<int>(fraction.size());
      n.width = 1;
    }
    return n;
  }

  if (!point) {
    // Integer unless it overflows 64 bits.
    bool overflow = false;
    uint64_t acc = 0;
    for (char c : digits) {
      uint64_t d = static_cast<uint64_t>(c - '0');
      if (acc > (std::numeric_limits<uint64_t>::max() - d) / 10) {
        overflow = true;
        break;
      }
      acc = acc * 10 + d;
    }
    const uint64_t limit =
        negative
            ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
            : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (!overflow && acc <= limit) {
      n.is_integer = true;
      n.i =
          negative ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
      n.width = len <= 10 ? static_cast<int>(len) : DefaultWidth(n.i);
      if (n.width == 0 || n.width > 99) n.width = DefaultWidth(n.i);
      return n;
    }
    n.is_integer = false;
    n.d = std::strtod(digits.c_str(), nullptr) * (negative ? -1.0 : 1.0);
    n.decimals = 0;
    n.width = 20;
    return n;
  }

  n.is_integer = false;
  std::string all = digits.empty() ? "0" : digits;
  all += '.';
  all += fraction;
  n.d = std::strtod(all.c_str(), nullptr) * (negative ? -1.0 : 1.0);
  // Characters before the point, sign included.
  int before = 0;
  {
    size_t q = text.find('.');
    before = static_cast<int>(q);
  }
  if (before < 1) before = 1;
  n.width = before > 10 ? 20 : before;
  n.decimals = static_cast<int>(fraction.size());
  return n;
}

namespace {

std::string Stars(int w) { return std::string(static_cast<size_t>(w), '*'); }

// Decimal text of |x| rounded half away from zero to d places.
std::string DecimalDigits(double x, int d) {
  double ax = std::fabs(x);
  double scale = std::pow(10.0, d);
  double r = std::floor(ax * scale + 0.5);
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", r);
  std::string digits = buf;
  if (d <= 0) return digits;
  const size_t places = static_cast<size_t>(d);
  std::string s;
  if (digits.size() <= places) s.append(places + 1 - digits.size(), '0');
  s.append(digits);
  const size_t split = s.size() - places;
  std::string out(s, 0, split);
  out.push_back('.');
  out.append(s, split, places);
  return out;
}

std::string FormatInWidth(const Number& x, int w, int d) {
  std::string body;
  bool negative = false;
  if (x.is_integer && d == 0) {
    negative = x.i < 0;
    uint64_t mag =
        negative ? 0 - static_cast<uint64_t>(x.i) : static_cast<uint64_t>(x.i);
    body = std::to_string(mag);
  } else if (x.is_integer) {
    negative = x.i < 0;
    uint64_t mag =
        negative ? 0 - static_cast<uint64_t>(x.i) : static_cast<uint64_t>(x.i);
    body = std::to_string(mag);
    body.push_back('.');
    body.append(static_cast<size_t>(d), '0');
  } else {
    double v = x.d;
    body = DecimalDigits(v, d);
    // A value that rounds to zero shows no sign.
    bool all_zero = body.find_first_not_of("0.") == std::string::npos;
    negative = v < 0 && !all_zero;
  }
  const size_t length = body.size() + (negative ? 1 : 0);
  if (static_cast<int>(length) > w) return Stars(w);
  std::string out(static_cast<size_t>(w) - length, ' ');
  if (negative) out.push_back('-');
  out.append(body);
  return out;
}

}  // namespace

std::string NumberText(const Number& x) {
  int w = x.width;
  if (w <= 0 || w > 99) w = x.is_integer ? DefaultWidth(x.i) : 20;
  if (x.is_integer) return FormatInWidth(x, w, 0);
  int d = x.decimals;
  int total = d > 0 ? w + 1 + d : w;
  return FormatInWidth(x, total, d);
}

std::string NumberDigits(const Number& x) { return LTrim(NumberText(x)); }

int CompareNumbers(const Number& a, const Number& b) {
  if (a.is_integer && b.is_integer) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
  double x = a.AsDouble(), y = b.AsDouble();
  return x < y ? -1 : (x > y ? 1 : 0);
}

Number Add(const Number& a, const Number& b) {
  if (a.is_integer && b.is_integer) {
    int64_t r;
    if (!__builtin_add_overflow(a.i, b.i, &r)) return Number::Integer(r);
  }
  Number n;
  n.is_integer = false;
  n.d = a.AsDouble() + b.AsDouble();
  n.width = 20;
  n.decimals =
      std::max(a.is_integer ? 0 : a.decimals, b.is_integer ? 0 : b.decimals);
  return n;
}

Number Subtract(const Number& a, const Number& b) {
  if (a.is_integer && b.is_integer) {
    int64_t r;
    if (!__builtin_sub_overflow(a.i, b.i, &r)) return Number::Integer(r);
  }
  Number n;
  n.is_integer = false;
  n.d = a.AsDouble() - b.AsDouble();
  n.width = 20;
  n.decimals =
      std::max(a.is_integer ? 0 : a.decimals, b.is_integer ? 0 : b.decimals);
  return n;
}

bool FormatNumericField(const Number& x, int width, int decimals, char* out) {
  if (x.is_integer && decimals == 0 && width >= 0) {
    // The common store of a whole number, without building a string: the
    // digits right-aligned behind blanks, the sign before them.
    const bool negative = x.i < 0;
    uint64_t mag =
        negative ? 0 - static_cast<uint64_t>(x.i) : static_cast<uint64_t>(x.i);
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
      *--p = static_cast<char>('0' + mag % 10);
      mag /= 10;
    } while (mag != 0);
    if (negative) *--p = '-';
    const size_t length = static_cast<size_t>(end - p);
    const size_t w = static_cast<size_t>(width);
    if (length > w) {
      std::memset(out, '*', w);
      return width == 0;
    }
    std::memset(out, ' ', w - length);
    std::memcpy(out + (w - length), p, length);
    return true;
  }
  std::string s = FormatInWidth(x, width, decimals);
  std::memcpy(out, s.data(), static_cast<size_t>(width));
  // A value that fits always shows a digit; asterisks only mean overflow.
  return width == 0 || s[0] != '*';
}

}  // namespace lumbrak
