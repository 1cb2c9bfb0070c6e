#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/write_all.h"

namespace lumbrak::fuzz {

namespace {

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string templ = "/tmp/lumbrak-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) abort();
    return templ;
  }();
  return folder;
}

}  // namespace

int EnterScratchFolder() {
  const int previous = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (previous < 0 || chdir(ScratchFolder().c_str()) != 0) abort();
  return previous;
}

void LeaveScratchFolder(int previous) {
  // libFuzzer reads its corpus by the names it was given, which may be
  // relative to the folder it started in.
  if (fchdir(previous) != 0) abort();
  close(previous);
}

void CheckScratchFolderEmpty() {
  DIR* dir = opendir(ScratchFolder().c_str());
  if (!dir) abort();
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") abort();  // a file call passed the seam
  }
  closedir(dir);
}

int KeyScriptFd(std::string_view keys) {
  // A script longer than a pipe holds would block the write: keep it short.
  if (keys.size() > 4096) keys = keys.substr(0, 4096);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  if (WriteAll(fds[1], keys) != 0) abort();
  close(fds[1]);
  return fds[0];
}

int DiscardFd() {
  static const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) abort();
  return fd;
}

}  // namespace lumbrak::fuzz
