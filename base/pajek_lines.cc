#include "base/pajek_lines.h"

#include <cstddef>

namespace lumbrak::pajek {

namespace {

std::string Digits(int64_t value) {
  return NumberDigits(Number::Integer(value));
}

}  // namespace

std::string VerticesLine(int64_t vertices) {
  std::string line(kVerticesHeading);
  line += Digits(vertices);
  return line;
}

std::string VerticesLine(int64_t vertices, int64_t first_mode) {
  std::string line = VerticesLine(vertices);
  line += kModesGap;
  line += Digits(first_mode);
  return line;
}

std::string VertexLine(int64_t vertex, std::string_view label) {
  std::string line = Digits(vertex);
  line += kLabelGap;
  line += '"';
  line += RTrimView(label);
  line += '"';
  return line;
}

void AppendNumberText(std::string& line, const Number& x) {
  constexpr int kMaxDisplayWidth = 99;  // NumberText's own bound
  if (x.is_integer && x.i >= 0 && x.width >= 1 && x.width <= kMaxDisplayWidth) {
    char digits[20];
    char* const end = digits + sizeof digits;
    char* p = end;
    uint64_t v = static_cast<uint64_t>(x.i);
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    const size_t length = static_cast<size_t>(end - p);
    const size_t width = static_cast<size_t>(x.width);
    if (length <= width) {
      line.append(width - length, ' ');
      line.append(p, length);
      return;
    }
  }
  line += NumberText(x);
}

void AppendArcLine(std::string& line, const Number& row, const Number& column,
                   const Number& weight) {
  line += kArcLead;
  AppendNumberText(line, row);
  line += kArcGap;
  AppendNumberText(line, column);
  line += kWeightGap;
  AppendNumberText(line, weight);
}

}  // namespace lumbrak::pajek
