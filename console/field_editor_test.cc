/*
 * Checks the field editor by feeding it key codes and comparing text, cursor, move and changed
 * flag with what is expected. A table of cases drives one parameterized test, each row starting a
 * new editor and playing its keys in order. Two separate tests cover what a row cannot express:
 * the insert setting as the caller sees it after each key, and a second Start on an editor already
 * used.
 */
#include "console/field_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"

namespace lumbrak {
namespace {

using namespace key;

// One row of the table: a starting text and insert setting, the keys to play, and the state
// expected afterwards. The length of start is the field's width, so text must be written out to
// the same length, trailing blanks included: deleting the first character of "hello" is expected
// as "ello " and not "ello".
struct KeyCase {
  const char* name;
  const char* start;
  bool insert;
  std::vector<int> keys;  // every key but the last keeps the field active
  const char* text;       // after the last key
  int pos;
  FieldMove move;  // of the last key
};

// Empty because it only binds the row type to the test; the editor is a local of the test body, so
// rows share no state.
class FieldEditorKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FieldEditorKeyTest, Applies) {
  const KeyCase& c = GetParam();
  FieldEditor edit;
  edit.Start(c.start);
  // A copy, since Ins switches the setting through the pointer and the row itself is const.
  bool insert = c.insert;
  FieldMove move = FieldMove::kStay;
  for (size_t i = 0; i < c.keys.size(); ++i) {
    if (i > 0) {
      // Checks the move of the key before this one. A key that left the field too early stops the
      // row here, because the remaining keys would be meant for a field the read has already left.
      // The last key's move is compared after the loop instead.
      ASSERT_EQ(move, FieldMove::kStay) << "key " << i - 1 << " left";
    }
    move = edit.Apply(c.keys[i], &insert);
  }
  EXPECT_EQ(edit.text(), c.text);
  // As the text already equals the row's text, this also catches a row whose expected text was
  // typed with too few or too many blanks.
  EXPECT_EQ(edit.text().size(),
            std::string(c.start).size());  // keeps its width
  EXPECT_EQ(edit.pos(), c.pos);
  EXPECT_EQ(move, c.move);
  // The std::string makes this a comparison of contents; two plain char pointers would be compared
  // by address. A row that types and then takes back, such as X, Y, Ctrl+U on "hello", must
  // therefore report no change.
  EXPECT_EQ(edit.changed(), std::string(c.text) != c.start);
}

// Short names for the moves the rows use most. FieldMove::kEnd is spelled out in the rows, because
// an alias kEnd here would hide the key code of that name in the key lists.
constexpr FieldMove kStay = FieldMove::kStay;
constexpr FieldMove kFilled = FieldMove::kFilled;
constexpr FieldMove kForward = FieldMove::kForward;

// Rows are worked out by following the cursor. For Ctrl+Backspace on "ab cd ef", two Ctrl+Right go
// to 3 and 6, Left to 5, and the word start before that is 3; erasing positions 3 and 4 leaves "ab
// ef" and two blanks of padding, cursor at 3. The text with the byte E9 is written as two literals
// because a following c would be read as another hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Keys, FieldEditorKeyTest,
    ::testing::Values(
        // Typing.
        KeyCase{"Overwrite",
                "hello",
                false,
                {kRight, kRight, 'X', kEnter},
                "heXlo",
                3,
                kForward},
        KeyCase{"Insert",
                "hello",
                false,
                {kIns, kRight, 'X', kEnter},
                "hXell",
                2,
                kForward},
        KeyCase{"InsertPushesTheLastCharacterOut",
                "abc",
                true,
                {'X'},
                "Xab",
                1,
                kStay},
        KeyCase{"FillingTheLastPositionLeaves",
                "hello",
                false,
                {'1', '2', '3', '4', '5'},
                "12345",
                4,
                kFilled},
        KeyCase{"InsertingAtTheLastPositionLeaves",
                "abc",
                true,
                {kEnd, 'X'},
                "abX",
                2,
                kFilled},
        KeyCase{"OneCharacterFieldIsAnsweredByOneKey",
                "N",
                false,
                {'y'},
                "y",
                0,
                kFilled},
        KeyCase{"BlankAndHighBytesAreTyped",
                "abc",
                false,
                {' ', 0xE9},
                " \xE9"
                "c",
                2,
                kStay},
        KeyCase{"NothingToTypeIntoWithoutWidth",
                "",
                false,
                {'a'},
                "",
                0,
                FieldMove::kNone},
        // Cursor.
        KeyCase{"LeftStopsAtTheStart",
                "hello",
                false,
                {kLeft, kLeft, 'X', kEnter},
                "Xello",
                1,
                kForward},
        KeyCase{"RightStopsAtTheEnd",
                "abc",
                false,
                {kRight, kRight, kRight, kRight, 'X'},
                "abX",
                2,
                kFilled},
        KeyCase{"HomeAndEnd",
                "ab   ",
                false,
                {kEnd, 'c', kHome, 'X', kEnter},
                "Xbc  ",
                1,
                kForward},
        KeyCase{
            "EndOfABlankField", "   ", false, {kRight, kEnd}, "   ", 0, kStay},
        KeyCase{"EndOfAFullField", "abc", false, {kEnd}, "abc", 2, kStay},
        KeyCase{"CtrlLeft",
                "ab cd ef",
                false,
                {kEnd, kCtrlLeft, 'X', kEnter},
                "ab cd Xf",
                7,
                kForward},
        KeyCase{"CtrlRightStaysOnTheLastWord",
                "ab cd",
                false,
                {kCtrlRight, kCtrlRight},
                "ab cd",
                3,
                kStay},
        // Deleting.
        KeyCase{"BackspaceDeletesBefore",
                "ab   ",
                false,
                {kEnd, kBackspace, kEnter},
                "a    ",
                1,
                kForward},
        KeyCase{"BackspaceAtTheStartDoesNothing",
                "ab",
                false,
                {kBackspace},
                "ab",
                0,
                kStay},
        KeyCase{"DelDeletesUnder",
                "hello",
                false,
                {kDel, kEnter},
                "ello ",
                0,
                kForward},
        KeyCase{"CtrlYDeletesToTheEnd",
                "hello",
                false,
                {kRight, kRight, kCtrlY, kEnter},
                "he   ",
                2,
                kForward},
        KeyCase{"CtrlRightThenCtrlT",
                "ab cd ef",
                false,
                {kCtrlRight, kCtrlT, kEnter},
                "ab ef   ",
                3,
                kForward},
        KeyCase{"CtrlTInsideAWord",
                "ab cd ef",
                false,
                {kRight, kCtrlT},
                "acd ef  ",
                1,
                kStay},
        KeyCase{"CtrlBackspaceDeletesTheWordBefore",
                "ab cd ef",
                false,
                {kCtrlRight, kCtrlRight, kLeft, kCtrlBackspace, kEnter},
                "ab  ef  ",
                3,
                kForward},
        KeyCase{"DelWithoutWidth",
                "",
                false,
                {kDel, kCtrlY, kBackspace},
                "",
                0,
                kStay},
        // Taking back.
        KeyCase{"CtrlUAfterTyping",
                "hello",
                false,
                {'X', 'Y', kCtrlU, kEnter},
                "hello",
                2,
                kForward},
        KeyCase{"EscTakesBackTyping",
                "hello",
                false,
                {'X', 'Y', kEsc},
                "hello",
                2,
                FieldMove::kTakenBack},
        KeyCase{"EnterKeepsUntouched",
                "hello",
                false,
                {kEnter},
                "hello",
                0,
                kForward},
        // Moves between fields keep the edit.
        KeyCase{
            "DownIsNext", "ab", false, {'X', kDown}, "Xb", 1, FieldMove::kNext},
        KeyCase{"TabIsNext", "ab", false, {kTab}, "ab", 0, FieldMove::kNext},
        KeyCase{"UpIsPrevious",
                "ab",
                false,
                {kDel, kUp},
                "b ",
                0,
                FieldMove::kPrevious},
        KeyCase{"ShiftTabIsPrevious",
                "ab",
                false,
                {kShiftTab},
                "ab",
                0,
                FieldMove::kPrevious},
        KeyCase{"CtrlHomeIsFirst",
                "ab",
                false,
                {kCtrlHome},
                "ab",
                0,
                FieldMove::kFirst},
        KeyCase{
            "PgUpEnds", "ab", false, {'X', kPgUp}, "Xb", 1, FieldMove::kEnd},
        KeyCase{"PgDnEnds", "ab", false, {kPgDn}, "ab", 0, FieldMove::kEnd},
        KeyCase{
            "CtrlWEnds", "ab", false, {kDel, kCtrlW}, "b ", 0, FieldMove::kEnd},
        KeyCase{"EndOfInputEnds",
                "ab",
                false,
                {'X', kEndOfInput},
                "Xb",
                1,
                FieldMove::kEnd},
        KeyCase{"F1AndUnknownKeysAreSwallowed",
                "ab",
                false,
                {kRight, kF1, 0x01, 0x1F},
                "ab",
                1,
                kStay}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
      // The row's name becomes part of the test's name, so a new row needs a name that is unique
      // and made of letters and digits.
      return info.param.name;
    });

// The setting belongs to the caller and not to the editor, so it is checked directly after each
// press, which the table cannot do.
TEST(FieldEditorTest, InsSwitchesTheSettingBothWays) {
  FieldEditor edit;
  edit.Start("abc");
  bool insert = false;
  EXPECT_EQ(edit.Apply(kIns, &insert), FieldMove::kStay);
  EXPECT_TRUE(insert);
  EXPECT_EQ(edit.Apply(kIns, &insert), FieldMove::kStay);
  EXPECT_FALSE(insert);
  // Only Ins touches it.
  insert = true;
  // Enter and Esc answer with leaving moves, but the editor keeps no closed state, so further keys
  // may follow without a new Start. The int around 'x' gives the list a single element type, which
  // the loop needs to deduce it.
  for (int k : {int{'x'}, kEnter, kEsc, kDel, kCtrlU}) edit.Apply(k, &insert);
  EXPECT_TRUE(insert);
}

// Guards against state left over from the previous field: cursor, text and the copy used for
// taking back must all be replaced.
TEST(FieldEditorTest, StartBeginsAfreshOnTheNewText) {
  FieldEditor edit;
  bool insert = false;
  edit.Start("abc");
  // End puts the cursor on 2 and X makes "abX", so both cursor and text differ from a new start
  // before Start is called again.
  edit.Apply(kEnd, &insert);
  edit.Apply('X', &insert);
  edit.Start("xyz");
  EXPECT_EQ(edit.pos(), 0);
  EXPECT_FALSE(edit.changed());
  // Taking back returns to the new text, not the old one.
  edit.Apply(kDel, &insert);
  // Del turned "xyz" into "yz "; Ctrl+U copies the kept text back, which would give "abc" if the
  // second Start had not replaced it.
  edit.Apply(kCtrlU, &insert);
  EXPECT_EQ(edit.text(), "xyz");
}

}  // namespace
}  // namespace lumbrak
