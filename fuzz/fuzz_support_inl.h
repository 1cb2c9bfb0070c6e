// The template part of fuzz_support.h.
#ifndef LUMBRAK_FUZZ_FUZZ_SUPPORT_INL_H_
#define LUMBRAK_FUZZ_FUZZ_SUPPORT_INL_H_

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "console/console.h"
#include "base/error.h"
#include "runtime/runtime.h"

namespace lumbrak::fuzz {

// A pipe holding the key script; the read end is the console's input.
int KeyScriptFd(std::string_view keys);

template <typename Body>
void RunWithKeys(std::string_view keys, Body body) {
  const int in_fd = KeyScriptFd(keys);
  const int out_fd = open("/dev/null", O_WRONLY);
  if (in_fd < 0 || out_fd < 0) abort();
  {
    std::unique_ptr<Frontend> frontend = MakeScriptedFrontend(in_fd, out_fd);
    Console console(*frontend);
    Runtime rt(console);
    try {
      body(rt);
    } catch (const QuitRun&) {
    } catch (const CancelRun&) {
    }
    try {
      rt.EndOfRun();
    } catch (const QuitRun&) {
    } catch (const CancelRun&) {
    }
  }
  close(in_fd);
  close(out_fd);
}

}  // namespace lumbrak::fuzz

#endif  // LUMBRAK_FUZZ_FUZZ_SUPPORT_INL_H_
