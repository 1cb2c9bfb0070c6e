#include "driver/run_end.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "base/error.h"
#include "base/file_system.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/in_process_run.h"
#include "tests/memory_file_system.h"

namespace lumbrak::testing {
namespace {

ErrorReport FullDisk() {
  return MakeReport(kTableSubsystem, errc::kWrite, "Write error", "core.dbf",
                    28);
}

struct EndCase {
  const char* name;
  std::function<void(Runtime&)> body;
  int status;
  std::string stop;         // what the closing line names
  std::string report_text;  // for standard error
  bool cancelled;
  std::string stop_reason;
  size_t reports;
};

class RunEndWaysTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(RunEndWaysTest, EveryWayOutBecomesTheStatusTheReportAndTheStop) {
  const EndCase& c = GetParam();
  InMemoryRun run;
  const RunEnd end = RunToEnd(run.rt(), c.body);
  EXPECT_EQ(end.status, c.status);
  EXPECT_EQ(end.stop, c.stop);
  EXPECT_EQ(end.report_text, c.report_text);
  EXPECT_EQ(end.cancelled, c.cancelled);
  EXPECT_EQ(end.stop_reason, c.stop_reason);
  EXPECT_EQ(end.reports.size(), c.reports);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RunEndWaysTest,
    ::testing::Values(
        EndCase{"Normal", [](Runtime&) {}, 0, "", "", false, "", 0},
        EndCase{"Quit",
                [](Runtime&) {
                  throw QuitRun(FullDisk(), {{"MAIN", 7}, {"ZUF", 42}});
                },
                kStopExitStatus,
                "Error DBFNTX/1011  Write error: core.dbf (DOS Error 28)",
                "\r\nError DBFNTX/1011  Write error: core.dbf (DOS Error 28)"
                "\r\nCalled from ZUF(42)  \r\nCalled from MAIN(7)  ",
                false, "", 1},
        EndCase{"Cancel",
                [](Runtime&) { throw CancelRun({{"MAIN", 3}}); },
                kCancelExitStatus, "Cancelled", "\r\nCancelled at: MAIN(3)",
                true, "", 0},
        EndCase{"Stop",
                [](Runtime&) { throw StopRun("not enough free disk space"); },
                kStopExitStatus, "not enough free disk space",
                "\r\nStopped: not enough free disk space", false,
                "not enough free disk space", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A cancelled run whose alternate file cannot be written at its close: the
// closing's report follows the cancel, its status is the run's, and the
// closing line still names the cancel, which came first.
TEST(RunEndTest, AFailureWhileClosingEndsTheRunAfterTheBodysEnd) {
  MemoryFileSystem memory(WorkOn::kCaller);
  FaultInjectingFileSystem files(memory);
  ScopedFileSystem scope(files);
  InProcessRun run;
  const RunEnd end = RunToEnd(run.rt(), [&](Runtime& rt) {
    rt.con().SetAlternateFile("mtrx.net");
    rt.con().SetAlternateOutput(true);
    rt.con().NewLine("*Vertices 1");
    files.Inject(DiskFull());
    throw CancelRun({{"MAIN", 3}});
  });
  EXPECT_EQ(end.status, kStopExitStatus);
  EXPECT_TRUE(end.cancelled);
  EXPECT_EQ(end.stop, "Cancelled");
  ASSERT_EQ(end.reports.size(), 1u);
  EXPECT_EQ(end.reports[0].target, "mtrx.net");
  EXPECT_EQ(end.report_text.rfind("\r\nCancelled at: MAIN(3)\r\nError ", 0),
            0u)
      << end.report_text;
}

TEST(RunEndTest, AnythingElseThrownIsNoEndOfARun) {
  InMemoryRun run;
  EXPECT_THROW(RunToEnd(run.rt(), [](Runtime&) { throw std::logic_error("x"); }),
               std::logic_error);
}

// Without a terminal: a run that ended well says so on standard error,
// unless quiet; a cancelled one has only its report there.
TEST(RunEndTest, TheClosingLineOfARunWithoutATerminal) {
  InMemoryRun run;
  const RunEnd done = RunToEnd(run.rt(), [](Runtime&) {});
  const ClosingOutput said = RunEndClosing(done, run.rt().progress(), false);
  EXPECT_EQ(said.fd, kStandardError);
  EXPECT_EQ(said.text.rfind("lumbrak: ", 0), 0u) << said.text;
  EXPECT_EQ(said.text.back(), '\n');
  EXPECT_EQ(RunEndClosing(done, run.rt().progress(), true).fd, 0);

  const RunEnd cancelled =
      RunToEnd(run.rt(), [](Runtime&) { throw CancelRun({{"MAIN", 3}}); });
  EXPECT_EQ(RunEndClosing(cancelled, run.rt().progress(), false).fd, 0);
}

}  // namespace
}  // namespace lumbrak::testing
