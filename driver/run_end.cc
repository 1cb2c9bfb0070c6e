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

std::string ClosingText(const RunEnd& end, const Progress& progress,
                        int columns) {
  // The report ends without a line break, so the line starts on a new one
  // after it.
  std::string text = end.report_text.empty() ? "" : "\n";
  text += ClosingLine(progress, WorkingFolder(), end.stop, columns);
  text += '\n';
  return text;
}

void TellRunEnd(const RunEnd& end, Runtime& rt) {
  // A report that standard error does not take is lost: there is nowhere
  // else to give it.
  WriteAll(2, end.report_text);
  if (rt.progress().has_view()) {
    WriteAll(1, ClosingText(end, rt.progress(), rt.progress().view_columns()));
  }
}

}  // namespace lumbrak
