// A runtime for in-process tests of the procedures and the table layer: a
// scripted console without input, so an error report picks "Quit" and
// throws QuitRun. InFolderRun and InFolderTest put it in a fresh working
// folder; InMemoryRun keeps its files in memory.
#ifndef LUMBRAK_TESTS_IN_PROCESS_RUN_H_
#define LUMBRAK_TESTS_IN_PROCESS_RUN_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "console/console.h"
#include "base/error.h"
#include "base/file_system.h"
#include "runtime/runtime.h"
#include "tests/memory_file_system.h"
#include "tests/test_util.h"

namespace lumbrak::testing {

class InProcessRun {
 public:
  InProcessRun()
      : in_fd_(open("/dev/null", O_RDONLY)),
        out_fd_(open("/dev/null", O_WRONLY)),
        frontend_(MakeScriptedFrontend(in_fd_, out_fd_)),
        console_(std::make_unique<Console>(*frontend_)),
        rt_(std::make_unique<Runtime>(*console_)) {}
  ~InProcessRun() {
    try {
      rt_->EndOfRun();
    } catch (...) {
    }
    rt_.reset();
    console_.reset();
    frontend_.reset();
    close(in_fd_);
    close(out_fd_);
  }
  InProcessRun(const InProcessRun&) = delete;
  InProcessRun& operator=(const InProcessRun&) = delete;

  Runtime& rt() { return *rt_; }

 private:
  int in_fd_;
  int out_fd_;
  std::unique_ptr<Frontend> frontend_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<Runtime> rt_;
};

// A runtime whose working directory is a fresh folder, removed again with
// everything in it at the end.
class InFolderRun {
 public:
  Runtime& rt() { return run_.rt(); }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  ChangeDir cd_{dir_.path()};
  InProcessRun run_;
};

// A runtime whose files are all in memory (MemoryFileSystem): for tests of
// what the program writes, which need nothing of the platform's files. Its
// page writes and sorts run on workers, as over the platform's files.
class InMemoryRun {
 public:
  Runtime& rt() { return run_.rt(); }
  MemoryFileSystem& files() { return files_; }

 private:
  MemoryFileSystem files_{WorkOn::kWorkers};
  ScopedFileSystem scope_{files_};
  InProcessRun run_;
};

// The fixture of the in-process tests: each test runs in a folder of its own.
class InFolderTest : public ::testing::Test {
 protected:
  Runtime& rt() { return run_.rt(); }
  const TempDir& dir() const { return run_.dir(); }

 private:
  InFolderRun run_;
};

// The report that ends `f` with "Quit"; a test failure when none does.
template <typename F>
ErrorReport QuitReportOf(F f) {
  try {
    f();
  } catch (const QuitRun& q) {
    return q.report();
  }
  ADD_FAILURE() << "no error reported";
  return {};
}

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_IN_PROCESS_RUN_H_
