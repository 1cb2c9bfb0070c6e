// The end of a run, in one place: the body of the run (MAIN, or the part
// of it a test or a fuzzer runs), then the closing of its tables and files
// whichever way the body ended. Every way out (a report answered "Quit", a
// stop the user chose, Ctrl+C, the end of the body) becomes the exit
// status, the reports for standard error and the closing text.
#ifndef LUMBRAK_DRIVER_RUN_END_H_
#define LUMBRAK_DRIVER_RUN_END_H_

#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "runtime/runtime.h"

namespace lumbrak {

// Exit status of a run that ended after "Quit" or a stop. A cancelled run
// ends with kCancelExitStatus, a refused argument with kUsageExitStatus.
inline constexpr int kStopExitStatus = 1;

struct RunEnd {
  int status = 0;
  // The report that ended the run with "Quit", then any made while closing.
  std::vector<ErrorReport> reports;
  std::string stop_reason;  // of a stop the user chose
  bool cancelled = false;
  // For standard error: every report with its "Called from" lines, the
  // place of a cancel, the reason of a stop; empty after a normal end.
  std::string report_text;
  // What ended the run, in one line for the closing text; empty after a
  // normal end.
  std::string stop;
};

// Runs `body(rt)`, then closes what the run left open (rt.EndOfRun) and
// gives the terminal back. A failure while closing (a full disk while a
// header is written) ends the run as one in the body does: its report
// follows the body's and its status is the run's. Anything else thrown is
// not an end of a run and escapes.
RunEnd RunToEnd(Runtime& rt, const std::function<void(Runtime&)>& body);

// Where the closing line of the run goes and its text: on a terminal, on
// standard output, also after a stop, on a line of its own after a report;
// without one, on standard error after a run that ended well, so that a
// script's log says what the run made. `quiet` leaves out the line of a run
// that ended well.
ClosingOutput RunEndClosing(const RunEnd& end, const Progress& progress,
                            bool quiet);

// Tells the user how the run ended: the reports on standard error, then
// the closing line (RunEndClosing). A transcript stays as it is.
void TellRunEnd(const RunEnd& end, Runtime& rt, bool quiet);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_RUN_END_H_
