#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/write_all.h"
#include "table/page_file.h"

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

void LimitPageCachesForFuzzing() {
  static const bool limited = [] {
    const PageCacheLimit limit{.page_bytes = kFuzzPageBytes,
                               .max_pages = kFuzzCachePages};
    LimitPageCaches(&limit);
    return true;
  }();
  (void)limited;
}

namespace {

std::atomic<uint64_t> all_writes{0};
std::atomic<uint64_t> worker_writes{0};

void PrintWrites() {
  std::fprintf(stderr, "page writes: %llu, on workers: %llu\n",
               static_cast<unsigned long long>(all_writes.load()),
               static_cast<unsigned long long>(worker_writes.load()));
}

}  // namespace

void CountWrites(const testing::MemoryFileSystem& files) {
  static const bool registered = std::atexit(PrintWrites) == 0;
  (void)registered;
  all_writes += files.writes();
  worker_writes += files.writes_off_its_thread();
}

}  // namespace lumbrak::fuzz
