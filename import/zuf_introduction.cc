// Import stage 1: the introduction, then data.txt looked for, retried at will.
#include <string>

#include "base/raw_file.h"
#include "base/values.h"
#include "import/input_normalisation.h"
#include "import/record_check.h"

namespace lumbrak {

namespace {

constexpr const char* kIntroduction[] = {
    "",
    "The data are from ISI's Web-of-Science in the format \"Plain text\".",
    "The program assumes a file with input and with the name \"data.txt\".",
    "",
    "Note that the default name for the saved file is \"savedrecs.txt\". ",
    "This is too long a filename for this program to handle. ",
    "Rename it into \"data.txt\", please.",
    "",
    "The output is the organization of this information in files which allow "
    "for ",
    "relational database management (e.g., MS Access) or separate analysis as ",
    "spreadsheets. These files are in the dBASE-format.",
    "",
    "The program uses a lot of diskspace which is given free thereafter.",
    "Without sufficient diskspace an error is generated and the routine stops.",
    "",
};

constexpr const char* kInputFile = "data.txt";
constexpr const char* kWaitPrompt = "Any key >";
constexpr int kQuestionRow = 10;
constexpr int kQuestionCol = 10;
constexpr const char* kMissing = " There is no file data.txt";
constexpr const char* kRetry = " Retry? (Y/N) ";

}  // namespace

bool IntroduceAndCheckInput(Runtime& rt) {
  Console& con = rt.con();
  LUMBRAK_AT(rt);
  rt.ClearAll();
  con.ClearScreenAndFields();
  for (const char* line : kIntroduction) con.NewLine(line);
  LUMBRAK_AT(rt);
  con.WaitPrompt(kWaitPrompt);
  if (RawFileExists(kInputFile)) return true;

  std::string answer = " ";
  con.ClearScreen();
  for (;;) {
    con.Say(kQuestionRow, kQuestionCol, kMissing);
    con.Say(kQuestionRow + 1, kQuestionCol, kRetry);
    con.PlaceField(&answer);
    LUMBRAK_AT(rt);
    con.Read();
    // At the end of a key script nobody is left to answer: that declines.
    if (PrefixMatch(answer, "n") || PrefixMatch(answer, "N") ||
        con.input_exhausted()) {
      LUMBRAK_AT(rt);
      rt.ClearAll();
      return false;
    }
    if (RawFileExists(kInputFile)) {
      // Come while the question waited, so not looked at by the driver.
      StopIfInputHoldsNoRecord(con);
      return true;
    }
  }
}

}  // namespace lumbrak
