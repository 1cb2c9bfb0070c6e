/*
 * Checks the error box's two halves without a console or a screen. The layout tests compare the
 * rows and positions that LayOutErrorBox works out from the message, the second line and the
 * choices. The choice tests feed keys one at a time to an ErrorBoxChoice and look at the last
 * step, the current choice and the picked one. Current and picked are checked apart, because a
 * letter or the end of input picks without moving.
 */
#include "console/error_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"

namespace lumbrak {
namespace {

using namespace key;

// ErrorBoxChoice keeps a reference to its choices, so they stand here, where they outlive the
// tests' objects.
const std::vector<std::string> kAllThree = {"Quit", "Retry", "Default"};

// --- layout
// --------------------------------------------------------------------

TEST(ErrorBoxLayoutTest, RowsOfAShortMessage) {
  ErrorBoxLayout box =
      LayOutErrorBox("Error BASE/2006  Create error: temp.mem", "", kAllThree);
  EXPECT_EQ(box.rows, (std::vector<std::string>{
                          "+-----------------------------------------+",
                          "| Error BASE/2006  Create error: temp.mem |",
                          "|                                         |",
                          "|        Quit    Retry    Default         |",
                          "+-----------------------------------------+",
                      }));
  // The message's 39 characters and a blank on each side make 41, and the frame 43, so left is (80
  // - 43) / 2 = 18. The choices line has 26 characters and starts at 1 + (41 - 26) / 2 = 8, the
  // first of the starts below.
  EXPECT_EQ(box.top, 10);
  EXPECT_EQ(box.left, 18);
  EXPECT_EQ(box.width, 43);
  EXPECT_EQ(box.choice_row(), 13);
  // The cursor stands on the first letter of the current choice.
  EXPECT_EQ(box.rows[3][box.CursorCol(0) - box.left], 'Q');
  // CursorCol gives a screen column; taking off box.left turns it into an index into the row.
  EXPECT_EQ(box.rows[3][box.CursorCol(1) - box.left], 'R');
  EXPECT_EQ(box.rows[3][box.CursorCol(2) - box.left], 'D');
  EXPECT_EQ(box.choice_start, (std::vector<int>{8, 16, 25}));
  EXPECT_EQ(box.choice_length, (std::vector<int>{6, 7, 9}));
}

TEST(ErrorBoxLayoutTest, NarrowBoxForAnEmptyMessage) {
  // An empty message still takes one blank row. The width comes from the choices: " Quit " is 6
  // wide, 8 with the blanks and 10 with the frame.
  ErrorBoxLayout box = LayOutErrorBox("", "", {"Quit"});
  EXPECT_EQ(box.rows, (std::vector<std::string>{
                          "+--------+",
                          "|        |",
                          "|        |",
                          "|  Quit  |",
                          "+--------+",
                      }));
  EXPECT_EQ(box.left, 35);
  EXPECT_EQ(box.top, 10);
}

TEST(ErrorBoxLayoutTest, SizesAndPlaces) {
  // A text row holds 76 characters, so 77 take a second row, and the box, now 6 high, moves up to
  // (25 - 6) / 2 = 9. The frame and choices need 4 of the 25 rows, which leaves 21 for text, with
  // or without a second line.
  struct Case {
    const char* name;
    std::string message;
    std::string second_line;
    int text_rows;  // message rows and the second line
    int top, left, width;
  } cases[] = {
      {"SecondLineBelowTheMessage", "Error DBFNTX/1001  Open error: core.dbf",
       "(DOS Error 2)", 2, 9, 18, 43},
      {"FullRowOfText", std::string(76, 'm'), "", 1, 10, 0, 80},
      {"OneMoreCharacterTakesARow", std::string(77, 'm'), "", 2, 9, 0, 80},
      {"LongSecondLineIsCut", "m", std::string(100, 's'), 2, 9, 0, 80},
      // 20 message rows and the second line fill the screen; the rest of
      // the message is dropped.
      {"TooLongForTheScreen", std::string(3031, 'm'), "(DOS Error 36)", 21, 0,
       0, 80},
      {"TooLongWithoutSecondLine", std::string(3031, 'm'), "", 21, 0, 0, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorBoxLayout box = LayOutErrorBox(c.message, c.second_line, kAllThree);
    EXPECT_EQ(box.height(), c.text_rows + 4);
    EXPECT_EQ(box.top, c.top);
    EXPECT_EQ(box.left, c.left);
    EXPECT_EQ(box.width, c.width);
    EXPECT_LE(box.top + box.height(), kRows);
    for (const std::string& row : box.rows) {
      ASSERT_EQ(static_cast<int>(row.size()), box.width) << row;
      // Both ends are '+' on a rule and '|' on the other rows.
      EXPECT_EQ(row.front(), row.back()) << row;
    }
    EXPECT_EQ(box.rows.front(), box.rows.back());
    if (!c.second_line.empty()) {
      std::string shown =
          c.second_line.substr(0, static_cast<size_t>(box.width - 4));
      // Row 0 is the upper rule, so the last text row, the second line, has index text_rows. Its
      // text starts at column 2, after the frame and a blank.
      EXPECT_EQ(box.rows[c.text_rows].substr(2, shown.size()), shown);
    }
  }
}

// --- choice
// --------------------------------------------------------------------

struct ChoiceCase {
  const char* name;
  std::vector<int> keys;
  BoxStep last_step;
  int current;  // after the last key
  // Stays -1 until a choice is picked.
  int picked;
};

class ErrorBoxChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ErrorBoxChoiceTest, Steps) {
  const ChoiceCase& c = GetParam();
  ErrorBoxChoice choice(kAllThree);
  BoxStep step = BoxStep::kNothing;
  for (size_t i = 0; i < c.keys.size(); ++i) {
    if (i > 0) {
      // A pick ends the choice, so a row with keys after one is itself wrong.
      ASSERT_NE(step, BoxStep::kPicked) << "picked before key " << i;
    }
    step = choice.Apply(c.keys[i]);
  }
  EXPECT_EQ(step, c.last_step);
  EXPECT_EQ(choice.current(), c.current);
  EXPECT_EQ(choice.picked(), c.picked);
}

// Moves wrap round the three choices: Left from 0 gives (0 + 3 - 1) % 3 = 2. In {kRight, 'd'} the
// current choice stays 1 while 2 is picked. 'x' is printable but starts no choice, so it does
// nothing, like the keys that are not printable.
INSTANTIATE_TEST_SUITE_P(
    Keys, ErrorBoxChoiceTest,
    ::testing::Values(
        ChoiceCase{"EnterPicksTheFirst", {kEnter}, BoxStep::kPicked, 0, 0},
        ChoiceCase{
            "BlankPicksTheCurrent", {kRight, ' '}, BoxStep::kPicked, 1, 1},
        ChoiceCase{"RightMoves", {kRight}, BoxStep::kMoved, 1, -1},
        ChoiceCase{
            "TabsWrapAround", {kTab, kTab, kTab}, BoxStep::kMoved, 0, -1},
        ChoiceCase{"LeftWrapsToTheLast", {kLeft}, BoxStep::kMoved, 2, -1},
        ChoiceCase{"ShiftTabBack",
                   {kRight, kRight, kShiftTab},
                   BoxStep::kMoved,
                   1,
                   -1},
        ChoiceCase{"FirstLetterWhateverTheCurrent",
                   {kRight, 'd'},
                   BoxStep::kPicked,
                   1,
                   2},
        ChoiceCase{"FirstLetterUpper", {'R'}, BoxStep::kPicked, 0, 1},
        ChoiceCase{"EscShowsAgain", {kRight, kEsc}, BoxStep::kShowAgain, 1, -1},
        ChoiceCase{"OtherKeysMeanNothing",
                   {'x', kF1, kUp, kDown, 0x01},
                   BoxStep::kNothing,
                   0,
                   -1},
        ChoiceCase{
            "EndOfInputQuits", {kRight, kEndOfInput}, BoxStep::kPicked, 1, 0}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) {
      return info.param.name;
    });

TEST(ErrorBoxChoiceTest, OnlyTheChoicesOfferedArePicked) {
  // A named vector, since a temporary would be gone before the first Apply.
  const std::vector<std::string> quit_or_retry = {"Quit", "Retry"};
  ErrorBoxChoice choice(quit_or_retry);
  EXPECT_EQ(choice.Apply('d'), BoxStep::kNothing);  // no "Default" here
  EXPECT_EQ(choice.Apply(kLeft), BoxStep::kMoved);
  EXPECT_EQ(choice.current(), 1);
  // The letter is compared in upper case and picks 0 although the current choice is 1.
  EXPECT_EQ(choice.Apply('q'), BoxStep::kPicked);
  EXPECT_EQ(choice.picked(), 0);
}

}  // namespace
}  // namespace lumbrak
