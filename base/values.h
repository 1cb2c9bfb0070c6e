// Value rules: comparing, trimming, cutting, searching and formatting byte
// strings and numbers exactly as every procedure of lumbrak expects.
//
// Texts are byte strings (std::string / std::string_view) in one single-byte
// character set. Nothing here uses a locale: ordering is unsigned byte order
// and case mapping touches only the ASCII letters.
#ifndef LUMBRAK_BASE_VALUES_H_
#define LUMBRAK_BASE_VALUES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrak {

// -1, 0 or +1. A longer text that begins with a shorter one compares equal to
// it (comparison stops at the end of the right operand), and anything compares
// equal to the empty text when the left side is not empty.
int CompareText(std::string_view a, std::string_view b);

// a = b with exactness off: b is empty, or a begins with b. Not symmetric.
bool PrefixMatch(std::string_view a, std::string_view b);
// Same length and same bytes; nothing trimmed.
bool ExactMatch(std::string_view a, std::string_view b);
bool LessThan(std::string_view a, std::string_view b);
bool GreaterThan(std::string_view a, std::string_view b);
// True when needle is not empty and occurs in hay.
bool Contains(std::string_view needle, std::string_view hay);

// Filled: the first byte is above 0x20. Blank: empty after a right trim, or
// the first byte below 0x20. A value beginning with a blank followed by other
// text is neither.
bool IsFilled(std::string_view v);
bool IsBlank(std::string_view v);

// Right trim removes trailing 0x20 only; left trim removes leading 0x20,
// 0x09, 0x0A and 0x0D.
std::string_view RTrimView(std::string_view v);
std::string_view LTrimView(std::string_view v);
std::string RTrim(std::string_view v);
std::string LTrim(std::string_view v);
std::string AllTrim(std::string_view v);  // left trim of the right trim

std::string Upper(std::string_view v);
std::string Lower(std::string_view v);

// Substring with 1-based start (negative counts from the end, 0 acts as 1).
std::string Substr(std::string_view v, int64_t start);
std::string Substr(std::string_view v, int64_t start, int64_t count);
// First n bytes (empty for n <= 0); last n bytes.
std::string Left(std::string_view v, int64_t n);
std::string Right(std::string_view v, int64_t n);
// The same cuts as views into v, for walks that copy nothing.
std::string_view SubstrView(std::string_view v, int64_t start);
std::string_view SubstrView(std::string_view v, int64_t start, int64_t count);
std::string_view LeftView(std::string_view v, int64_t n);
std::string_view RightView(std::string_view v, int64_t n);

// 1-based position of the leftmost / rightmost occurrence, 0 when absent,
// when the needle is empty or longer than v.
int64_t FirstPos(std::string_view needle, std::string_view v);
int64_t LastPos(std::string_view needle, std::string_view v);

// Left-to-right, non-overlapping; inserted text is not scanned again.
std::string ReplaceAll(std::string_view v, std::string_view search,
                       std::string_view repl);
std::string Blanks(int64_t n);

// A number with its display width (and decimal places for decimals).
struct Number {
  bool is_integer = true;
  int64_t i = 0;     // value when is_integer
  double d = 0.0;    // value when !is_integer
  int width = 10;    // display width
  int decimals = 0;  // decimal places (decimal numbers only)

  // An integer with the default width rule (literals, sums, record numbers).
  static Number Integer(int64_t v);
  // An integer read from a numeric field of width w.
  static Number OfWidth(int64_t v, int w);
  double AsDouble() const { return is_integer ? static_cast<double>(i) : d; }
};

// 10 for values within +-999,999,999, else 20.
int DefaultWidth(int64_t v);

// Number reading: leading blank/tab/CR/LF skipped, optional sign, digits with
// at most one point; anything else ends the number. No digit: 0.
Number ReadNumber(std::string_view text);

// Right-aligned in the display width; asterisks when it does not fit.
std::string NumberText(const Number& x);
// NumberText after a left trim: the plain decimal form of most outputs.
std::string NumberDigits(const Number& x);

int CompareNumbers(const Number& a, const Number& b);  // -1, 0, +1
Number Add(const Number& a, const Number& b);
Number Subtract(const Number& a, const Number& b);

// Formats x into exactly `width` bytes for a numeric field with `decimals`
// places. Returns false (and fills out with asterisks) when it does not fit.
bool FormatNumericField(const Number& x, int width, int decimals, char* out);

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_VALUES_H_
