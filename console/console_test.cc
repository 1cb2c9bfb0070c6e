/*
 * Drives a Console through a fake frontend, which hands out queued keys and records what the
 * console shows, and compares that record with the console's own copy of the screen. The tests
 * take its jobs in turn: line and positioned output, reads over placed fields, wait prompts, the
 * alternate and printer files, and the error box. Keys are queued before the call that takes them,
 * and the number left over tells where that call stopped. The file tests work in a temporary
 * folder and read a file back after the console has closed it.
 */
#include "console/console.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_system.h"
#include "tests/fake_frontend.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ChangeDir;
using testing::FakeFrontend;
using testing::FileExists;
using testing::ReadFile;
using testing::ScriptedErrorPath;
using testing::TempDir;

// A row's text without its trailing blanks. For a row of blanks find_last_not_of gives npos, and
// npos + 1 wraps round to 0, so the result is the empty string.
std::string Trimmed(const Console& con, int row) {
  std::string s = con.RowText(row);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// --- screen ------------------------------------------------------------------

TEST(ConsoleScreenTest, LineOutputMovesTheCursor) {
  FakeFrontend fe;
  Console con(fe);
  // NewLine puts the line break before its text, so from the starting position the text lands on
  // row 1 and row 0 stays empty.
  con.NewLine("abc");
  EXPECT_EQ(Trimmed(con, 0), "");
  EXPECT_EQ(Trimmed(con, 1), "abc");
  EXPECT_EQ(con.row(), 1);
  EXPECT_EQ(con.col(), 3);
  con.SameLine("de");
  EXPECT_EQ(Trimmed(con, 1), "abcde");
  EXPECT_EQ(fe.line_output, "\r\nabcde");

  con.SameLine("\rX");  // CR: back to column 0
  EXPECT_EQ(Trimmed(con, 1), "Xbcde");
  // The X left the cursor at column 1, so the step back lands on the X itself and blanks it.
  con.SameLine("\b");  // BS: one back, blanked
  EXPECT_EQ(Trimmed(con, 1), " bcde");
  EXPECT_EQ(con.col(), 0);
  con.SameLine("\a");
  EXPECT_EQ(fe.beeps, 1);
  EXPECT_EQ(Trimmed(con, 1), " bcde");
  con.SameLine("\nY");  // LF: column 0 of the next row
  EXPECT_EQ(Trimmed(con, 2), "Y");
}

TEST(ConsoleScreenTest, WrapsAtTheLastColumnAndScrollsAtTheLastRow) {
  FakeFrontend fe;
  Console con(fe);
  con.SameLine(std::string(80, 'a') + "bc");
  EXPECT_EQ(Trimmed(con, 0), std::string(80, 'a'));
  EXPECT_EQ(Trimmed(con, 1), "bc");

  // Puts the cursor back at row 0 too; the count of line breaks below starts from there.
  con.ClearScreen();
  for (int i = 0; i < 30; ++i) con.NewLine("line " + std::to_string(i));
  // 30 line breaks from row 0: 6 scrolls; the last line is on the last row.
  EXPECT_EQ(fe.scrolls, 6);
  EXPECT_EQ(Trimmed(con, 24), "line 29");
  EXPECT_EQ(Trimmed(con, 0), "line 5");
  EXPECT_EQ(con.row(), 24);
}

TEST(ConsoleScreenTest, PositionedOutputAndConsoleSwitch) {
  FakeFrontend fe;
  Console con(fe);
  con.SetConsoleOutput(false);
  con.NewLine("hidden");
  EXPECT_EQ(fe.line_output, "");
  EXPECT_EQ(Trimmed(con, 1), "");

  // Positioned output is shown although console output is off; the switch holds back line output
  // alone. The text has 12 characters from column 3, which leaves the cursor at column 15.
  con.Say(15, 3, "Do you have ");
  EXPECT_EQ(con.RowText(15).substr(3, 12), "Do you have ");
  EXPECT_EQ(con.row(), 15);
  EXPECT_EQ(con.col(), 15);
  EXPECT_EQ(fe.shown.back(), "@15,3 Do you have ");

  con.ClearScreen();
  EXPECT_EQ(Trimmed(con, 15), "");
  EXPECT_EQ(con.row(), 0);
  EXPECT_EQ(con.col(), 0);
}

TEST(ConsoleScreenTest, FieldGoesOneColumnAfterTheCursor) {
  FakeFrontend fe;
  Console con(fe);
  std::string v1 = "N";
  con.Say(16, 3, std::string(39, 'q'));  // leaves the cursor at column 42
  // The field leaves column 42 blank as a gap and starts at column 43, in its own colour.
  con.PlaceField(&v1);
  EXPECT_EQ(con.At(16, 42).ch, ' ');
  EXPECT_EQ(con.At(16, 43).ch, 'N');
  EXPECT_EQ(con.At(16, 43).colour, Colour::kField);
  EXPECT_EQ(con.At(16, 41).colour, Colour::kStandard);
  // The brackets belong to the frontend's record of a field, not to the screen: the cell before
  // the N is blank.
  EXPECT_EQ(fe.shown.back(), "@16,43 [N]");
}

// --- read
// ----------------------------------------------------------------------

struct ReadCase {
  const char* name;
  std::vector<int> keys;
  // The values expected in the two variables after the read, which start as "N" and "Y".
  const char* v1;
  const char* v1a;
  size_t keys_left;  // keys still queued after the read
};

class TwoFieldReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TwoFieldReadTest, Answers) {
  const ReadCase& c = GetParam();
  FakeFrontend fe;
  fe.keys.assign(c.keys.begin(), c.keys.end());
  Console con(fe);
  std::string v1 = "N", v1a = "Y";
  con.Say(16, 3, "in .dbf files?  ");
  con.PlaceField(&v1);
  con.Say(17, 3, "Remove duplicates?  ");
  con.PlaceField(&v1a);
  con.Read();
  EXPECT_EQ(v1, c.v1);
  EXPECT_EQ(v1a, c.v1a);
  // Shows that the read ended at the right key: one key too many or too few taken would change
  // this count even where the values agree.
  EXPECT_EQ(fe.keys.size(), c.keys_left);
  // The list is empty after a read: a second read returns at once.
  int asked = fe.keys_asked;
  con.Read();
  EXPECT_EQ(fe.keys_asked, asked);
}

using namespace key;
// Both fields are one character wide, so a typed character fills its field and moves on, and in
// the last field ends the read. For {'x', kDel, kEsc} the x is assigned as the first field is
// left, Del blanks the second and Esc gives it back its "Y", so the result is "x" and "Y". A
// trailing 'z' must stay in the queue. When the keys run out the read goes on as if Enter were
// pressed, keeping a pending edit.
INSTANTIATE_TEST_SUITE_P(
    Keys, TwoFieldReadTest,
    ::testing::Values(
        ReadCase{"EnterTwiceKeepsDefaults", {kEnter, kEnter, 'z'}, "N", "Y", 1},
        ReadCase{"TwoLettersEndWithoutEnter", {'y', 'n', 'z'}, "y", "n", 1},
        ReadCase{"EscInFirstKeepsBoth", {kEsc, 'z'}, "N", "Y", 1},
        ReadCase{
            "EscInSecondKeepsFirstsNewValue", {'x', kDel, kEsc}, "x", "Y", 0},
        ReadCase{"EnterThenLetter", {kEnter, 'n'}, "N", "n", 0},
        ReadCase{"DownOnLastStays", {kDown, kDown, 'a'}, "N", "a", 0},
        ReadCase{"UpOnFirstStays", {kUp, 'b', 'c'}, "b", "c", 0},
        ReadCase{"TabAndShiftTab", {kTab, kShiftTab, 'q', 'r'}, "q", "r", 0},
        ReadCase{"CtrlHomeGoesToTheFirst",
                 {kEnter, kCtrlHome, 'a', kEnter},
                 "a",
                 "Y",
                 0},
        ReadCase{"PgDnEndsKeepingValues", {kPgDn, 'z'}, "N", "Y", 1},
        ReadCase{"PgUpEndsKeepingValues", {kEnter, kPgUp}, "N", "Y", 0},
        ReadCase{"CtrlWEndsKeepingTheActiveEdit",
                 {kEnter, kDel, kCtrlW},
                 "N",
                 " ",
                 0},
        ReadCase{"BackspaceAtTheStartDoesNothing",
                 {kBackspace, kEnter, kEnter},
                 "N",
                 "Y",
                 0},
        ReadCase{"DelBlanksTheField", {kDel, kEnter, kEnter}, " ", "Y", 0},
        ReadCase{"CtrlYBlanksAndEscRestoresOnlyTheActive",
                 {kCtrlY, kEnter, kCtrlY, kEsc},
                 " ",
                 "Y",
                 0},
        ReadCase{"CtrlUTakesBackTheChanges",
                 {kDel, kCtrlU, kEnter, kEnter},
                 "N",
                 "Y",
                 0},
        ReadCase{"F1AndUnknownKeysAreSwallowed",
                 {kF1, 0x01, kEnter, kEnter},
                 "N",
                 "Y",
                 0},
        ReadCase{"BlankIsAnAnswer", {' ', kEnter}, " ", "Y", 0},
        ReadCase{"EndOfInputKeepsAsEnter", {'x'}, "x", "Y", 0},
        ReadCase{"EndOfInputWithAPendingEdit", {kEnter, kDel}, "N", " ", 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
      // GoogleTest builds the test's name from this, so the names must be unique within the suite
      // and made of letters and digits, without blanks.
      return info.param.name;
    });

TEST(ConsoleReadTest, InsertModeStaysBetweenReads) {
  FakeFrontend fe;
  // Ins and the first Enter belong to the first read, the X and the second Enter to the second.
  // There the X pushes "abc" to the right and the c falls off the end of the three-character
  // field, giving "Xab"; overwriting would have given "Xbc".
  fe.Press({kIns, kEnter, 'X', kEnter});
  Console con(fe);
  std::string v = "abc";
  con.PlaceField(&v);
  con.Read();
  EXPECT_TRUE(con.insert_mode());
  con.PlaceField(&v);
  con.Read();
  EXPECT_EQ(v, "Xab");
}

TEST(ConsoleReadTest, AssignsWhenAFieldIsLeft) {
  FakeFrontend fe;
  std::string v1 = "N", v1a = "Y";
  // While the second field is active the first already holds its new value.
  fe.Press({'y'});
  // Called before a key is taken. The first time 'y' is still queued and nothing happens; the
  // second time the queue is empty and the second field is active, so v1 can be looked at in the
  // middle of the read. The Esc added then ends it.
  fe.before_key = [&] {
    if (fe.keys.empty()) {
      EXPECT_EQ(v1, "y");
      fe.Press({kEsc});
    }
  };
  Console con(fe);
  con.PlaceField(&v1);
  con.PlaceField(&v1a);
  con.Read();
  EXPECT_EQ(v1, "y");
  EXPECT_EQ(v1a, "Y");
  // The Esc was queued in time, so the read never met the end of the input.
  EXPECT_FALSE(con.input_exhausted());
}

TEST(ConsoleReadTest, CtrlCCancelsWithTheProcedureStack) {
  FakeFrontend fe;
  fe.Press({'a', kCtrlC});
  Console con(fe);
  // The cancel text lists the frames from the last to the first, so ZUF comes before MAIN.
  std::vector<ProcedureFrame> stack = {{"MAIN", 10}, {"ZUF", 20}};
  con.SetWhere(&stack);
  std::string v1 = "N", v1a = "Y";
  con.PlaceField(&v1);
  con.PlaceField(&v1a);
  try {
    con.Read();
    // Without this a read that returned normally would pass the test unchecked.
    FAIL() << "no cancel";
  } catch (const CancelRun& c) {
    EXPECT_EQ(c.StderrText(), "\r\nCancelled at: ZUF(20)\r\nMAIN(10)");
  }
}

// --- wait prompt
// ---------------------------------------------------------------

TEST(ConsoleWaitTest, PromptKeyAndEcho) {
  // F1 is swallowed and the wait goes on; the other keys used here end it. A printable key is
  // echoed after the prompt, while Enter and Left leave no trace in the output.
  struct Case {
    std::vector<int> keys;
    const char* output;
    size_t left;
  } cases[] = {
      {{'x', 'y'}, "\r\nAny key >x", 1},
      {{kF1, kF1, 'q'}, "\r\nAny key >q", 0},
      {{kEnter, 'y'}, "\r\nAny key >", 1},
      {{kLeft}, "\r\nAny key >", 0},
      {{}, "\r\nAny key >", 0},
  };
  for (const Case& c : cases) {
    // Line output adds up in the frontend, so each row needs a fresh one.
    FakeFrontend fe;
    fe.keys.assign(c.keys.begin(), c.keys.end());
    Console con(fe);
    con.WaitPrompt("Any key >");
    EXPECT_EQ(fe.line_output, c.output);
    EXPECT_EQ(fe.keys.size(), c.left);
    EXPECT_EQ(con.input_exhausted(), c.keys.empty());
  }
}

TEST(ConsoleWaitTest, WaitsWithConsoleOutputOff) {
  FakeFrontend fe;
  fe.Type("k");
  Console con(fe);
  con.SetConsoleOutput(false);
  // The prompt is not shown, but the wait still takes its key; switching the output off must not
  // skip the pause.
  con.WaitPrompt("Any key >");
  EXPECT_EQ(fe.line_output, "");
  EXPECT_TRUE(fe.keys.empty());
}

TEST(ConsoleWaitTest, EnterGoesOnEscStops) {
  // Unlike the wait prompt, this one accepts no other key as an answer: in the third row 'y', F1
  // and Left are dropped with a beep each, three in all, before Esc gives false.
  struct Case {
    std::vector<int> keys;
    bool go_on;
    int beeps;
    size_t left;
  } cases[] = {
      {{kEnter, 'y'}, true, 0, 1},
      {{kEsc, kEnter}, false, 0, 1},
      {{'y', kF1, kLeft, kEsc}, false, 3, 0},
      {{'n'}, true, 1, 0},  // then the input runs out: as Enter
      {{}, true, 0, 0},
  };
  for (const Case& c : cases) {
    FakeFrontend fe;
    fe.keys.assign(c.keys.begin(), c.keys.end());
    Console con(fe);
    EXPECT_EQ(con.EnterOrEsc(), c.go_on);
    EXPECT_EQ(fe.beeps, c.beeps);
    EXPECT_EQ(fe.keys.size(), c.left);
    // Neither the answer nor a refused key is echoed.
    EXPECT_EQ(fe.line_output, "");
  }
  // Ctrl+C cancels here as at every other key.
  FakeFrontend fe;
  fe.Press({kCtrlC});
  Console con(fe);
  EXPECT_THROW(con.EnterOrEsc(), CancelRun);
}

// --- alternate and printer files ---------------------------------------------

TEST(ConsoleChannelTest, LineOutputReachesScreenAndBothFiles) {
  TempDir dir;
  // Declared after the folder, so it is destroyed before it.
  ChangeDir cd(dir.path());
  FakeFrontend fe;
  {
    Console con(fe);
    con.SetAlternateFile("alt.txt");
    con.SetPrinterFile("prn.txt");
    con.SetAlternateOutput(true);
    con.SetPrinterOutput(true);
    con.NewLine("abc");
    con.EndOfRun();
  }
  EXPECT_EQ(fe.line_output, "\r\nabc");
  // The end byte \x1A closes the alternate file but not the printer file. It has to stand last in
  // the literal, as a hex escape would take in any hex digits that follow it.
  EXPECT_EQ(ReadFile(dir.File("alt.txt")), "\r\nabc\x1A");
  EXPECT_EQ(ReadFile(dir.File("prn.txt")), "\r\nabc");
  EXPECT_TRUE(fe.restored);
}

TEST(ConsoleChannelTest, EmptyFilesAndDefaultExtensions) {
  TempDir dir;
  ChangeDir cd(dir.path());
  testing::WriteFile("mtrx.net", "old contents");
  FakeFrontend fe;
  Console con(fe);
  // Opening a file that exists empties it at once: after the close it holds the end byte alone.
  con.SetAlternateFile("mtrx.net");
  EXPECT_TRUE(con.alternate_file_open());
  con.SetAlternateFile("");
  EXPECT_FALSE(con.alternate_file_open());
  EXPECT_EQ(ReadFile("mtrx.net"), "\x1A");

  // The printer file is created even when nothing is printed, and stays empty since it gets no end
  // byte.
  con.SetPrinterFile("temp.txt");
  con.SetPrinterFile("");
  EXPECT_TRUE(FileExists("temp.txt"));
  EXPECT_EQ(ReadFile("temp.txt"), "");

  // A name without an extension gets .txt as the alternate file and .prn as the printer file, so
  // the same name gives two separate files.
  con.SetAlternateFile("report");
  con.SetPrinterFile("report");
  con.EndOfRun();
  EXPECT_EQ(ReadFile("report.txt"), "\x1A");
  EXPECT_TRUE(FileExists("report.prn"));
  EXPECT_EQ(ReadFile("report.prn"), "");
}

TEST(ConsoleChannelTest, OutputGoesOnlyWhereSwitchedOn) {
  TempDir dir;
  ChangeDir cd(dir.path());
  FakeFrontend fe;
  Console con(fe);
  con.SetConsoleOutput(false);
  con.SetAlternateOutput(true);  // no file yet: nothing to write to
  con.NewLine("lost");
  // The switch was set before there was a file and still holds, so output starts here without
  // switching on again. "lost" is not kept for later.
  con.SetAlternateFile("a.txt");
  con.SameLine("head");
  con.NewLine("one");
  con.SetAlternateOutput(false);
  con.NewLine("not written");
  con.SetAlternateOutput(true);
  // An empty line still writes its line break, the last \r\n in a.txt before the end byte.
  con.NewLine("");
  // Naming another file closes the first with its end byte.
  con.SetAlternateFile("b.txt");
  con.NewLine("two");
  con.SetPrinterOutput(true);  // no printer file: dropped
  con.NewLine("three");
  con.EndOfRun();
  EXPECT_EQ(ReadFile("a.txt"), "head\r\none\r\n\x1A");
  EXPECT_EQ(ReadFile("b.txt"), "\r\ntwo\r\nthree\x1A");
  EXPECT_EQ(fe.line_output, "");
}

TEST(ConsoleChannelTest, LargeOutputIsWrittenWhole) {
  TempDir dir;
  ChangeDir cd(dir.path());
  FakeFrontend fe;
  Console con(fe);
  con.SetConsoleOutput(false);
  con.SetAlternateFile("big.net");
  con.SetAlternateOutput(true);
  std::string expected;
  for (int i = 0; i < 60000; ++i) {
    std::string line = std::to_string(i) + " \"n" + std::to_string(i) + "\"";
    con.NewLine(line);
    expected += "\r\n" + line;
  }
  // Closes the file, so that all of it is written before it is read back. The lines come to
  // 937,780 bytes, enough for a lost or doubled stretch in long output to show.
  con.SetAlternateFile("");
  EXPECT_EQ(ReadFile("big.net"), expected + "\x1A");
}

TEST(ConsoleChannelTest, CreateErrorRetryAndDefault) {
  TempDir dir;
  ChangeDir cd(dir.path());
  FakeFrontend fe;
  Console con(fe);
  ScriptedErrorPath errors;
  con.SetErrorPath(&errors);

  // Default: no file, line output to it dropped.
  errors.answers = {ErrorChoice::kDefault};
  // The folder "out" does not exist yet, so the file cannot be created.
  con.SetAlternateFile("out/mtrx.net");
  // Stops the test here if there is no report, as the next lines index into the list.
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].Message(),
            "Error TERM/2013  Create error: out/mtrx.net");
  EXPECT_EQ(errors.reports[0].os_error, ENOENT);
  EXPECT_TRUE(errors.reports[0].can_retry);
  EXPECT_FALSE(con.alternate_file_open());
  con.SetAlternateOutput(true);
  con.NewLine("dropped");

  // Retry after the folder was made creates the file.
  errors.answers = {ErrorChoice::kRetry};
  // Runs between the report and the answer: the first attempt has failed by then, and the retry
  // finds the folder.
  errors.before_answer = [] { mkdir("out", 0755); };
  con.SetPrinterFile("out/temp");
  ASSERT_EQ(errors.reports.size(), 2u);
  EXPECT_EQ(errors.reports[1].Message(),
            "Error TERM/2014  Create error: out/temp.prn");
  con.SetPrinterOutput(true);
  con.NewLine("kept");
  con.EndOfRun();
  EXPECT_EQ(ReadFile("out/temp.prn"), "\r\nkept");
  // Default gave this file up for good; making the folder later does not bring it back.
  EXPECT_FALSE(FileExists("out/mtrx.net"));
}

TEST(ConsoleChannelTest, WriteErrorIsReported) {
  TempDir dir;
  ChangeDir cd(dir.path());
  testing::FaultInjectingFileSystem fs;
  ScopedFileSystem scope(fs);
  fs.Inject(testing::DiskFull());
  FakeFrontend fe;
  Console con(fe);
  ScriptedErrorPath errors;
  con.SetErrorPath(&errors);
  // The disk stays full, so the retry fails and is reported again; Default then ends the matter.
  errors.answers = {ErrorChoice::kRetry, ErrorChoice::kDefault};
  con.SetAlternateFile("full.net");
  con.SetAlternateOutput(true);
  con.NewLine("abc");
  // The reports are checked after the close, so the test holds whether the text is written at once
  // or when the file is closed.
  con.SetAlternateFile("");
  ASSERT_EQ(errors.reports.size(), 2u);  // the retry failed again
  EXPECT_EQ(errors.reports[0].Message(),
            "Error TERM/1011  Write error: full.net");
  EXPECT_EQ(errors.reports[0].os_error, ENOSPC);
}

// --- error box
// -----------------------------------------------------------------

struct BoxCase {
  const char* name;
  std::vector<int> keys;
  // Index into the choices Quit, Retry, Default.
  int picked;
};

class ErrorBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ErrorBoxTest, Picks) {
  FakeFrontend fe;
  fe.keys.assign(GetParam().keys.begin(), GetParam().keys.end());
  Console con(fe);
  EXPECT_EQ(con.ErrorBox("Error DBFNTX/1001  Open error: core.dbf",
                         "(DOS Error 2)", {"Quit", "Retry", "Default"}),
            GetParam().picked);
}

// These rows check that the console carries the choice through to its return value. Three tabs go
// 0, 1, 2 and back to 0. After Esc the box takes further keys: 'x' and F1 do nothing and 'r' picks
// 1. At the end of the input 0 is returned even though Right had moved to 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, ErrorBoxTest,
    ::testing::Values(
        BoxCase{"EnterPicksTheFirst", {kEnter}, 0},
        BoxCase{"RightThenEnter", {kRight, kEnter}, 1},
        BoxCase{"TabsWrapAround", {kTab, kTab, kTab, ' '}, 0},
        BoxCase{"LeftWrapsToTheLast", {kLeft, kEnter}, 2},
        BoxCase{"ShiftTabBack", {kRight, kRight, kShiftTab, kEnter}, 1},
        BoxCase{"FirstLetter", {'d'}, 2}, BoxCase{"FirstLetterUpper", {'R'}, 1},
        BoxCase{"EscPicksNothing", {kEsc, 'x', kF1, 'r'}, 1},
        BoxCase{"EndOfInputQuits", {kRight}, 0}),
    [](const ::testing::TestParamInfo<BoxCase>& info) {
      return info.param.name;
    });

TEST(ErrorBoxDrawTest, ShownInTheMiddleAndPutBackAfterwards) {
  FakeFrontend fe;
  fe.Press({kRight});  // then the input ends: Quit
  Console con(fe);
  con.SetConsoleOutput(false);  // the box shows all the same
  con.Say(12, 0, std::string(80, '#'));
  con.Say(3, 5, "text");
  con.ErrorBox("Error BASE/2006  Create error: temp.mem", "",
               {"Quit", "Retry"});
  // Find the message on the screen.
  int msg_row = -1;
  for (int r = 0; r < kRows; ++r)
    if (con.RowText(r).find("Error BASE/2006  Create error: temp.mem") !=
        std::string::npos)
      msg_row = r;
  // Also catches the -1 of a message not found, before it is used as a row. A box of five rows
  // starts at (25 - 5) / 2 = 10, which puts the message on row 11.
  ASSERT_GE(msg_row, 9);
  ASSERT_LE(msg_row, 13);
  int msg_col = static_cast<int>(con.RowText(msg_row).find("Error"));
  EXPECT_EQ(con.At(msg_row, msg_col).colour, Colour::kErrorBox);
  // After Right, "Retry" is the current choice.
  bool pick_seen = false;
  for (int r = 0; r < kRows; ++r) {
    size_t at = con.RowText(r).find("Retry");
    if (at != std::string::npos) {
      EXPECT_EQ(con.At(r, static_cast<int>(at)).colour, Colour::kErrorPick);
      size_t q = con.RowText(r).find("Quit");
      EXPECT_EQ(con.At(r, static_cast<int>(q)).colour, Colour::kErrorBox);
      pick_seen = true;
    }
  }
  // Without this the test would pass if "Retry" were nowhere on the screen and the loop had
  // checked nothing.
  EXPECT_TRUE(pick_seen);
}

TEST(ErrorBoxDrawTest, RetryPutsTheScreenBack) {
  FakeFrontend fe;
  fe.Press({'r'});
  Console con(fe);
  // Row 12 lies under the box, so the box overwrites part of it. The 80 characters fill the row
  // and wrap the cursor to row 13, column 0, which must come back too.
  con.Say(12, 0, std::string(80, '#'));
  con.ErrorBox("Error BASE/2006  Create error: temp.mem", "",
               {"Quit", "Retry"});
  EXPECT_EQ(con.RowText(12), std::string(80, '#'));
  EXPECT_EQ(con.At(12, 40).colour, Colour::kStandard);
  EXPECT_GT(fe.restores, 0);
  // The cursor is back where the text left it.
  EXPECT_EQ(con.row(), 13);
  EXPECT_EQ(con.col(), 0);
}

TEST(ErrorBoxDrawTest, LongMessagesStayOnTheScreen) {
  FakeFrontend fe;
  Console con(fe);
  std::string long_name(3000, 'x');
  // The message has 3031 characters, 40 rows of up to 76, far more than the screen holds. No keys
  // are queued, so the end of the input picks Quit.
  EXPECT_EQ(con.ErrorBox("Error DBFNTX/1001  Open error: " + long_name,
                         "(DOS Error 36)", {"Quit", "Retry", "Default"}),
            0);
}

}  // namespace
}  // namespace lumbrak
