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

// The line a run shown on a terminal ends with: what it made, or where it
// stopped, on a line of its own after the report.
std::string ClosingText(const RunEnd& end, const Progress& progress,
                        int columns);

// Tells the user how the run ended: the reports on standard error, then,
// where progress was shown (on a terminal), the closing text on standard
// output. A transcript stays as it is.
void TellRunEnd(const RunEnd& end, Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_RUN_END_H_
