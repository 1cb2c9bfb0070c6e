/*
 * Runs a Console over the scripted front end with real files: the keys are written to one file
 * beforehand, and the transcript is read back from another. The tests compare the whole transcript
 * byte for byte, or check what the keys did to the fields. Transcript shows only what has been
 * flushed, so the tests end the run or restore the front end before reading it.
 */
#include "console/scripted_frontend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A scripted front end reading keys from a file and writing its transcript
// to another.
class ScriptedRun {
 public:
  explicit ScriptedRun(std::string_view keys) {
    WriteFile(dir_.File("keys"), keys);
    in_ = open(dir_.File("keys").c_str(), O_RDONLY);
    out_ = open(dir_.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    frontend_ = MakeScriptedFrontend(in_, out_);
  }
  ~ScriptedRun() {
    // The front end flushes in its destructor, so it must go while out_ is still open.
    frontend_.reset();
    close(in_);
    close(out_);
  }
  Frontend& frontend() { return *frontend_; }
  std::string Transcript() { return ReadFile(dir_.File("out")); }

 private:
  TempDir dir_;
  int in_ = -1, out_ = -1;
  std::unique_ptr<Frontend> frontend_;
};

// The first text has 12 characters from column 3 and so ends at 15, where the second goes on
// without a new "@" mark. The prompt on row 16 ends at 24 and its field stands at 25, one column
// further. Typing "y" shows the second field again as "[y]".
TEST(ScriptedFrontendTest, TranscriptOfTheQuestionScreen) {
  ScriptedRun run("\r\ny");  // CR LF is one Enter, then "y" fills V1A
  Console con(run.frontend());
  con.NewLine("");
  con.NewLine("The program");
  con.ClearScreen();
  std::string v1 = "N", v1a = "Y";
  con.Say(15, 3, "Do you have ");
  con.Say(15, 15, "the data");  // continues the text before on its row
  con.Say(16, 3, "in .dbf files? (Y/N) ");
  con.PlaceField(&v1);
  con.Say(17, 3, "Remove duplicates? (Y/N) ");
  con.PlaceField(&v1a);
  con.Read();
  EXPECT_EQ(v1, "N");
  EXPECT_EQ(v1a, "y");
  EXPECT_FALSE(con.input_exhausted());
  con.WaitPrompt("Any key >");
  EXPECT_TRUE(con.input_exhausted());
  con.EndOfRun();
  EXPECT_EQ(run.Transcript(),
            "\r\n"
            "\r\nThe program"
            "\r\n@15,3 Do you have the data"
            "\r\n@16,3 in .dbf files? (Y/N) "
            "\r\n@16,25 [N]"
            "\r\n@17,3 Remove duplicates? (Y/N) "
            "\r\n@17,29 [Y]"
            "\r\n@17,29 [y]"
            "\r\nAny key >"
            "\r\n");
}

// The message has 39 characters; a blank and a border on each side make 43, and (80 - 43) / 2
// gives column 18. With no keys the answer is 0, the place of "Quit" in the list.
TEST(ScriptedFrontendTest, ErrorBoxRowsAndEndOfInputQuits) {
  ScriptedRun run("");
  Console con(run.frontend());
  con.SetConsoleOutput(false);
  EXPECT_EQ(con.ErrorBox("Error BASE/2006  Create error: temp.mem", "",
                         {"Quit", "Retry", "Default"}),
            0);
  con.EndOfRun();
  EXPECT_EQ(run.Transcript(),
            "\r\n@10,18 +-----------------------------------------+"
            "\r\n@11,18 | Error BASE/2006  Create error: temp.mem |"
            "\r\n@12,18 |                                         |"
            "\r\n@13,18 |        Quit    Retry    Default         |"
            "\r\n@14,18 +-----------------------------------------+"
            "\r\n");
}

TEST(ScriptedFrontendTest, EscapeSequencesAndCancel) {
  ScriptedRun run(
      "\x1b[Bz\x1b"
      "x\x03");
  Console con(run.frontend());
  std::string a = "1", b = "2";
  con.PlaceField(&a);
  con.PlaceField(&b);
  con.Read();  // Down to the second field, "z" ends the read
  EXPECT_EQ(a, "1");
  EXPECT_EQ(b, "z");
  con.PlaceField(&a);
  con.Read();  // Esc
  EXPECT_EQ(a, "1");
  con.WaitPrompt("");                           // "x"
  EXPECT_THROW(con.WaitPrompt(""), CancelRun);  // Ctrl+C
}

// A second Restore must do nothing, and without earlier output there is no closing CR LF.
TEST(ScriptedFrontendTest, NothingWrittenNothingAdded) {
  ScriptedRun run("");
  run.frontend().Restore();
  run.frontend().Restore();
  EXPECT_EQ(run.Transcript(), "");
}

}  // namespace
}  // namespace lumbrak
