#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/write_all.h"

namespace lumbrak::fuzz {

namespace {

std::string& ScratchFolder() {
  static std::string folder = [] {
    // A RAM disk where there is one: the targets write whole table sets.
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = std::string(base) + "/lumbrak-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) abort();
    return templ;
  }();
  return folder;
}

void WriteOrAbort(int fd, std::string_view bytes) {
  if (WriteAll(fd, bytes) != 0) abort();
}

}  // namespace

void EnterEmptyScratchFolder() {
  const std::string& folder = ScratchFolder();
  if (chdir(folder.c_str()) != 0) abort();
  DIR* dir = opendir(".");
  if (!dir) abort();
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // A run may leave a folder where it expected a file.
    if (unlink(name.c_str()) != 0) rmdir(name.c_str());
  }
  closedir(dir);
}

void WriteInputFile(const char* name, std::string_view bytes) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) abort();
  WriteOrAbort(fd, bytes);
  close(fd);
}

int KeyScriptFd(std::string_view keys) {
  // A script longer than a pipe holds would block the write: keep it short.
  if (keys.size() > 4096) keys = keys.substr(0, 4096);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  WriteOrAbort(fds[1], keys);
  close(fds[1]);
  return fds[0];
}

}  // namespace lumbrak::fuzz
