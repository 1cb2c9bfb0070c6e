// The whole program in-process, as its start runs it: MAIN on a scripted
// console whose keys come from a pipe, then the end of the run (run_end.h). The folder
// and the file system are the caller's, so that a test can fail any call
// or set the free space, and read what the run left.
#ifndef LUMBRAK_TESTS_WHOLE_RUN_H_
#define LUMBRAK_TESTS_WHOLE_RUN_H_

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/file_system.h"
#include "console/console.h"
#include "driver/main_procedure.h"
#include "driver/run_end.h"
#include "runtime/runtime.h"
#include "tests/test_util.h"

namespace lumbrak::testing {

// How the run ended, as the program's start sees it, and what the user saw.
struct WholeRun : RunEnd {
  std::string transcript;
};

// Runs the program in the folder `dir` on `fs`, with `keys` typed (a few
// kilobytes at most: they wait in a pipe).
inline WholeRun RunWholeProgram(const std::string& dir, std::string_view keys,
                                FileSystem& fs) {
  int key_pipe[2];
  if (pipe(key_pipe) != 0) throw std::runtime_error("pipe");
  if (write(key_pipe[1], keys.data(), keys.size()) !=
      static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("write keys");
  }
  close(key_pipe[1]);
  TempDir side;  // the transcript, outside the folder
  const std::string transcript_path = side.File("transcript");
  const int transcript =
      open(transcript_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  WholeRun run;
  {
    ChangeDir cd(dir);
    ScopedFileSystem scope(fs);
    std::unique_ptr<Frontend> frontend =
        MakeScriptedFrontend(key_pipe[0], transcript);
    Console console(*frontend);
    Runtime rt(console);
    static_cast<RunEnd&>(run) = RunToEnd(rt, [](Runtime& r) { RunMain(r); });
  }
  close(key_pipe[0]);
  close(transcript);
  run.transcript = ReadFile(transcript_path);
  return run;
}

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_WHOLE_RUN_H_
