// The program start: picks the front end, runs MAIN, and turns the way the
// run ended into the exit status (0, 1 after "Quit", 130 when cancelled).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/console.h"
#include "common/error.h"
#include "common/runtime.h"
#include "driver/main_procedure.h"

namespace {

void WriteStderr(const std::string& text) {
  size_t off = 0;
  while (off < text.size()) {
    ssize_t n = write(2, text.data() + off, text.size() - off);
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
}

}  // namespace

int main() {
  std::unique_ptr<lumbrak::Frontend> frontend = lumbrak::MakeFrontendForStdio();
  lumbrak::Console console(*frontend);
  lumbrak::Runtime rt(console);
  int status = 0;
  std::string report;
  try {
    lumbrak::Main(rt);
  } catch (const lumbrak::QuitRun& quit) {
    report = quit.StderrText();
    status = 1;
  } catch (const lumbrak::CancelRun& cancel) {
    report = cancel.StderrText();
    status = lumbrak::kCancelExitStatus;
  }
  // Closing tables can itself fail (a full disk while writing a header);
  // such a report ends the run the same way.
  try {
    rt.EndOfRun();
  } catch (const lumbrak::QuitRun& quit) {
    report += quit.StderrText();
    status = 1;
  } catch (const lumbrak::CancelRun& cancel) {
    report += cancel.StderrText();
    status = lumbrak::kCancelExitStatus;
  }
  frontend->Restore();
  WriteStderr(report);
  return status;
}
