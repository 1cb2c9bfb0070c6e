// The template part of fuzz_support.h.
#ifndef LUMBRAK_FUZZ_FUZZ_SUPPORT_INL_H_
#define LUMBRAK_FUZZ_FUZZ_SUPPORT_INL_H_

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "console/console.h"
#include "runtime/runtime.h"

namespace lumbrak::fuzz {

// Makes the scratch folder (made once, empty) the working folder; returns
// the folder left, for LeaveScratchFolder.
int EnterScratchFolder();
void LeaveScratchFolder(int previous);
// Aborts when the scratch folder holds anything.
void CheckScratchFolderEmpty();
// A pipe holding the key script; the read end is the console's input.
int KeyScriptFd(std::string_view keys);
// Where the transcript goes: /dev/null, opened once.
int DiscardFd();
// Limits the page caches (once).
void LimitPageCachesForFuzzing();

template <typename Body>
RunEnd RunWithKeys(FileSystem& files, std::string_view keys, Body body) {
  LimitPageCachesForFuzzing();
  const int previous_folder = EnterScratchFolder();
  const int in_fd = KeyScriptFd(keys);
  if (in_fd < 0) abort();
  RunEnd end;
  {
    ScopedFileSystem scope(files);
    std::unique_ptr<Frontend> frontend =
        MakeScriptedFrontend(in_fd, DiscardFd());
    Console console(*frontend);
    Runtime rt(console);
    end = RunToEnd(rt, body);
  }
  close(in_fd);
  CheckScratchFolderEmpty();
  LeaveScratchFolder(previous_folder);
  return end;
}

}  // namespace lumbrak::fuzz

#endif  // LUMBRAK_FUZZ_FUZZ_SUPPORT_INL_H_
