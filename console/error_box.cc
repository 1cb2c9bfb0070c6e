#include "console/error_box.h"

#include <algorithm>

#include "console/screen_keys.h"

namespace lumbrak {

namespace {

constexpr int kMaxText = kCols - 4;  // frame and one blank on each side
// Rule, blank row, choices row and rule: the rows besides the text.
constexpr int kFrameRows = 4;

// The message cut into rows of the frame's width, then the second line;
// together never more than the screen leaves for them.
std::vector<std::string> TextRows(std::string_view message,
                                  std::string_view second_line) {
  std::vector<std::string> lines;
  for (std::string_view m = message; !m.empty();) {
    size_t n = std::min(m.size(), static_cast<size_t>(kMaxText));
    lines.emplace_back(m.substr(0, n));
    m.remove_prefix(n);
  }
  if (lines.empty()) lines.emplace_back();
  const size_t max_lines =
      static_cast<size_t>(kRows - kFrameRows - (second_line.empty() ? 0 : 1));
  if (lines.size() > max_lines) lines.resize(max_lines);
  if (!second_line.empty())
    lines.emplace_back(second_line.substr(0, static_cast<size_t>(kMaxText)));
  return lines;
}

// first, then a, then b: the pieces of the box's rows.
std::string Framed(char first, std::string_view a, std::string_view b) {
  std::string s(1, first);
  s += a;
  s += b;
  return s;
}

}  // namespace

int ErrorBoxLayout::CursorCol(int choice) const {
  if (choice_start.empty()) return left + 1;
  return left + choice_start[static_cast<size_t>(choice)] + 1;
}

ErrorBoxLayout LayOutErrorBox(std::string_view message,
                              std::string_view second_line,
                              const std::vector<std::string>& choices) {
  const std::vector<std::string> lines = TextRows(message, second_line);

  // The choices line: each choice with a blank on either side, two blanks
  // between them.
  std::vector<int> choice_at;
  std::string choice_line;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) choice_line += "  ";
    choice_at.push_back(static_cast<int>(choice_line.size()));
    choice_line += ' ';
    choice_line += choices[i];
    choice_line += ' ';
  }
  int inner = static_cast<int>(choice_line.size());
  for (const auto& l : lines)
    inner = std::max(inner, static_cast<int>(l.size()));
  inner = std::min(inner + 2, kCols - 2);

  ErrorBoxLayout box;
  box.width = inner + 2;
  const int height = static_cast<int>(lines.size()) + kFrameRows;
  box.top = std::max((kRows - height) / 2, 0);
  box.left = (kCols - box.width) / 2;
  // Where the choices line starts inside the box, counted from the frame.
  const int choice_off = 1 + (inner - static_cast<int>(choice_line.size())) / 2;

  const std::string rule = Framed('+', std::string(inner, '-'), "+");
  box.rows.push_back(rule);
  for (const auto& l : lines) {
    std::string row = Framed('|', " ", l);
    row.resize(static_cast<size_t>(inner) + 1, ' ');
    row += "|";
    box.rows.push_back(row);
  }
  box.rows.push_back(Framed('|', std::string(inner, ' '), "|"));
  std::string choices_row =
      Framed('|', std::string(choice_off - 1, ' '), choice_line);
  choices_row += std::string(box.width - 1 - choices_row.size(), ' ');
  choices_row += "|";
  box.rows.push_back(choices_row);
  box.rows.push_back(rule);

  for (size_t i = 0; i < choices.size(); ++i) {
    box.choice_start.push_back(choice_off + choice_at[i]);
    box.choice_length.push_back(static_cast<int>(choices[i].size()) + 2);
  }
  return box;
}

BoxStep ErrorBoxChoice::Apply(int k) {
  const int n = count();
  if (n == 0 || k == key::kEndOfInput) {
    picked_ = 0;  // nothing more will be typed, or nothing to choose: quit
    return BoxStep::kPicked;
  }
  switch (k) {
    case key::kLeft:
    case key::kShiftTab:
      current_ = (current_ + n - 1) % n;
      return BoxStep::kMoved;
    case key::kRight:
    case key::kTab:
      current_ = (current_ + 1) % n;
      return BoxStep::kMoved;
    case key::kEnter:
    case ' ':
      picked_ = current_;
      return BoxStep::kPicked;
    case key::kEsc:
      return BoxStep::kShowAgain;
    default:
      break;
  }
  if (!key::IsPrintable(k)) return BoxStep::kNothing;
  char up = static_cast<char>(k);
  if (up >= 'a' && up <= 'z') up = static_cast<char>(up - 'a' + 'A');
  for (int i = 0; i < n; ++i) {
    if (!choices_[i].empty() && choices_[i][0] == up) {
      picked_ = i;
      return BoxStep::kPicked;
    }
  }
  return BoxStep::kNothing;
}

}  // namespace lumbrak
