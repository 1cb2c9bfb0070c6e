#include "driver/run_end.h"

#include "base/progress.h"
#include "base/write_all.h"
#include "console/console.h"
#include "driver/working_folder.h"

namespace lumbrak {

namespace {

constexpr const char* kCancelledText = "Cancelled";

// The report of a run that stopped, in one line.
std::string StopText(const QuitRun& quit) {
  std::string text = quit.report().Message();
  if (quit.report().os_error != 0) text += " " + quit.report().OsErrorText();
  return text;
}

// Runs `step`, adding the way it ended to `end`. The first stop is the
// one the closing text names; the last failure sets the status.
template <typename Step>
void RunStep(RunEnd& end, Step step) {
  try {
    step();
  } catch (const QuitRun& quit) {
    end.reports.push_back(quit.report());
    end.report_text += quit.StderrText();
    if (end.stop.empty()) end.stop = StopText(quit);
    end.status = kStopExitStatus;
  } catch (const CancelRun& cancel) {
    end.cancelled = true;
    end.report_text += cancel.StderrText();
    if (end.stop.empty()) end.stop = kCancelledText;
    end.status = kCancelExitStatus;
  } catch (const StopRun& stopped) {
    end.stop_reason = stopped.reason();
    end.report_text += stopped.StderrText();
    if (end.stop.empty()) end.stop = stopped.reason();
    end.status = kStopExitStatus;
  }
}

}  // namespace

RunEnd RunToEnd(Runtime& rt, const std::function<void(Runtime&)>& body) {
  RunEnd end;
  RunStep(end, [&] { body(rt); });
  RunStep(end, [&] { rt.EndOfRun(); });
  rt.con().frontend().Restore();
  return end;
}

ClosingOutput RunEndClosing(const RunEnd& end, const Progress& progress,
                            bool quiet) {
  return ClosingLineOutput(progress, WorkingFolder(), end.stop,
                           !end.report_text.empty(), quiet);
}

void TellRunEnd(const RunEnd& end, Runtime& rt, bool quiet) {
  // A report that standard error does not take is lost: there is nowhere
  // else to give it.
  WriteAll(kStandardError, end.report_text);
  const ClosingOutput closing = RunEndClosing(end, rt.progress(), quiet);
  if (closing.fd != 0) WriteAll(closing.fd, closing.text);
}

}  // namespace lumbrak
