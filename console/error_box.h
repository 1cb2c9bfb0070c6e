// The error box's layout and its choice, apart from the drawing (which is
// the console's): where the framed box stands for a message and its
// choices, and what each key does to the choice.
#ifndef LUMBRAK_CONSOLE_ERROR_BOX_H_
#define LUMBRAK_CONSOLE_ERROR_BOX_H_

#include <string>
#include <string_view>
#include <vector>

namespace lumbrak {

// A framed box in the middle of the screen:
//
//   +-------------------+   rule
//   | message           |   the message, cut into rows; the second line
//   |                   |
//   |   Quit    Retry   |   the choices, centred
//   +-------------------+   rule
struct ErrorBoxLayout {
  int top = 0;   // screen row of the upper rule
  int left = 0;  // screen column of the frame's left side
  int width = 0;
  // Every row of the box from top to bottom, frame included; the choices
  // row is the last but one.
  std::vector<std::string> rows;
  // Where each choice stands in the choices row: its first column (the
  // blank before its name) and its length (the name and a blank on either
  // side).
  std::vector<int> choice_start;
  std::vector<int> choice_length;

  int height() const { return static_cast<int>(rows.size()); }
  int choice_row() const { return top + height() - 2; }
  // The screen column of the cursor while choice i is the current one: on
  // the first letter of its name.
  int CursorCol(int choice) const;
};

// Rows of the box for a message, an optional second line (the OS error
// text) and the choices. The message is cut into rows that fit the frame;
// what would not fit on the screen is dropped.
ErrorBoxLayout LayOutErrorBox(std::string_view message,
                              std::string_view second_line,
                              const std::vector<std::string>& choices);

// What a key did to the choice.
enum class BoxStep {
  kNothing,    // the key means nothing here
  kMoved,      // another choice is the current one
  kPicked,     // a choice was picked
  kShowAgain,  // Esc: nothing picked; the box is shown again
};

// The choice among the box's choices: one key in, one step out. Left,
// Right, Tab and Shift+Tab move round the choices; Enter or the blank picks
// the current one; the first letter of a choice (either case) picks it; the
// end of input picks the first ("Quit"). `choices` must outlive it.
class ErrorBoxChoice {
 public:
  explicit ErrorBoxChoice(const std::vector<std::string>& choices)
      : choices_(choices) {}

  BoxStep Apply(int key);
  int current() const { return current_; }
  int picked() const { return picked_; }  // -1 until a choice is picked

 private:
  int count() const { return static_cast<int>(choices_.size()); }

  const std::vector<std::string>& choices_;
  int current_ = 0;
  int picked_ = -1;
};

}  // namespace lumbrak

#endif  // LUMBRAK_CONSOLE_ERROR_BOX_H_
