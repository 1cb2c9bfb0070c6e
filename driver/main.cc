// The program start: answers --help and --version or refuses an argument
// (before the front end, so the terminal and the folder stay as they are),
// else sets the run up (its folder, the exports named joined into
// data.txt), picks the front end (one that types the answers and reads no
// key for an unattended run), takes the folder, runs MAIN, and turns the
// way the run ended into the exit status (run_end.h). A refused argument
// or run ends with kUsageExitStatus.
// A run on a terminal ends with one line on standard output that says
// what it made, or where it stopped; a run without one that ended well
// says what it made on standard error (-q leaves that out).
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "base/write_all.h"
#include "console/console.h"
#include "console/unattended_frontend.h"
#include "runtime/runtime.h"
#include "table/header_clock.h"
#include "driver/command_line.h"
#include "driver/folder_lock.h"
#include "driver/main_procedure.h"
#include "driver/run_end.h"
#include "driver/run_setup.h"
#include "driver/working_folder.h"
#include "outputs/sqlite_export.h"

namespace {

// A report that standard error does not take is lost: there is nowhere
// else to give it.
void WriteStderr(const std::string& text) { lumbrak::WriteAll(2, text); }

// The settings of tests and benchmarks, from the environment: a fixed date
// for table headers (LUMBRAK_DATE=YYYYMMDD), so that runs on different days
// leave the same bytes, and a file that gets the time of each stage
// (LUMBRAK_STAGE_TIMES). A date that is not eight digits of a possible date
// leaves the local date.
void ApplyTestSettings(lumbrak::Runtime& rt) {
  if (const char* date = std::getenv("LUMBRAK_DATE")) {
    if (const std::optional<lumbrak::HeaderDate> fixed =
            lumbrak::ParseHeaderDate(date)) {
      lumbrak::FixHeaderDate(&*fixed);
    }
  }
  if (const char* log = std::getenv("LUMBRAK_STAGE_TIMES")) {
    rt.progress().LogStageTimes(log);
  }
}

// Prints the help or the version; 1 when standard output would not take it.
int PrintAndExit(const std::string& text) {
  const int err = lumbrak::WriteAll(1, text);
  if (err == 0) return 0;
  WriteStderr(std::string("lumbrak: cannot write to standard output: ") +
              std::strerror(err) + "\n");
  return 1;
}

// What the process needs before anything runs.
void SetUpProcess() {
#ifdef _WIN32
  // Every byte written as it is: no LF becomes CR LF on the way out.
  for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
#endif
#ifdef __GLIBC__
  // Memory freed when a table closes is kept for the next one instead of
  // going back to the system: each stage opens and closes its tables, and
  // taking the memory anew costs a page fault per 4 KB touched, which on a
  // virtual machine is a good part of a small export's run. Blocks below
  // 32 MB come from the heap from the start (where the allocator's own
  // threshold ends up after the first large block is freed), and the heap
  // is not cut back before the end.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  SetUpProcess();
  const lumbrak::Command command =
      lumbrak::ParseCommandLine(lumbrak::ProgramArguments(argc, argv));
  switch (command.action) {
    case lumbrak::CommandAction::kHelp:
      return PrintAndExit(lumbrak::HelpText());
    case lumbrak::CommandAction::kVersion:
      return PrintAndExit(lumbrak::VersionText());
    case lumbrak::CommandAction::kRefuse:
      WriteStderr(command.refusal);
      return lumbrak::kUsageExitStatus;
    case lumbrak::CommandAction::kRun:
      break;
  }
  // The database's name is taken where lumbrak was started, before the
  // run goes into its folder, and checked before anything is written.
  lumbrak::SqliteRun sqlite;
  if (!command.sqlite_file.empty())
    sqlite.file = lumbrak::AbsolutePath(command.sqlite_file);
  std::vector<std::string> exports;
  lumbrak::StepOutcome setup = lumbrak::SetUpRun(command, &exports);
  if (setup.status != 0) {
    WriteStderr(lumbrak::ReportLine(setup.report));
    return setup.status;
  }
  if (!sqlite.file.empty()) {
    const std::string refusal = lumbrak::SqliteTargetRefusal(
        sqlite.file, lumbrak::WorkingFolder(), exports);
    if (!refusal.empty()) {
      WriteStderr(lumbrak::ReportLine(refusal));
      return lumbrak::kUsageExitStatus;
    }
  }
  // The folder is taken before the exports are joined into its data.txt,
  // and held until the process ends, past the closing of the tables. A run
  // that finds it taken writes nothing and says so once it has its screen.
  lumbrak::FolderLock folder = lumbrak::FolderLock::TryTake();
  lumbrak::ConversionNotes notes;
  if (!folder.taken_by_other()) {
    setup = lumbrak::PrepareInput(command, exports, &notes);
    if (setup.status != 0) {
      WriteStderr(lumbrak::ReportLine(setup.report));
      return setup.status;
    }
  }
  std::unique_ptr<lumbrak::Frontend> frontend = lumbrak::MakeFrontendForStdio();
  if (command.unattended) {
    frontend = std::make_unique<lumbrak::UnattendedFrontend>(
        std::move(frontend), lumbrak::AnswerKeys(command));
  }
  lumbrak::Console console(*frontend);
  lumbrak::Runtime rt(console);
  ApplyTestSettings(rt);
  rt.progress().summary().input_note = lumbrak::NotesText(notes);
  const lumbrak::RunEnd end = lumbrak::RunToEnd(rt, [&](lumbrak::Runtime& run) {
    folder.StopIfTakenByOther(console);
    // Tests make a database that does not fit (LUMBRAK_SQLITE_MAX_PAGES).
    if (const char* pages = std::getenv("LUMBRAK_SQLITE_MAX_PAGES"))
      sqlite.page_limit = std::atoll(pages);
    // Most of the database is made while the network stages run.
    lumbrak::SqliteExport database(sqlite.file, sqlite.page_limit);
    lumbrak::MainOutputs outputs;
    outputs.networks = command.networks;
    if (!sqlite.file.empty())
      outputs.tables_final = [&] { database.StartWithImportTables(); };
    const lumbrak::MainAnswers answers = lumbrak::RunMain(run, outputs);
    if (!sqlite.file.empty()) {
      sqlite.version = lumbrak::ProgramVersion();
      sqlite.tables_answer = answers.tables;
      sqlite.duplicates_answer = answers.duplicates;
      database.Finish(run, sqlite);
    }
  });
  lumbrak::TellRunEnd(end, rt, command.quiet);
  return end.status;
}
