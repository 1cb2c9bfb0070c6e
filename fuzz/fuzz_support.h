// What the fuzz targets share: every file in memory, behind the file-system
// seam, and a whole program run in process with keys from a script, as the
// scripted front end takes them from standard input.
#ifndef LUMBRAK_FUZZ_FUZZ_SUPPORT_H_
#define LUMBRAK_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/file_system.h"
#include "driver/run_end.h"
#include "tests/memory_file_system.h"

namespace lumbrak::fuzz {

// Runs `body(rt)` on a fresh runtime with `files` as the file system and a
// console that reads `keys` (then end of input: a read keeps its values, a
// wait returns, the error box quits) and discards the transcript, and ends
// the run as the program does (RunToEnd). A report that ends the run
// ("Quit"), a stop or a cancel is the normal end of a run on bad input;
// anything else escapes and counts as a finding.
//
// The page caches are limited as kFuzzPageBytes and kFuzzCachePages say.
// The process stands in an empty scratch folder meanwhile: a file that
// appears there went past the seam, and aborts the run.
template <typename Body>
RunEnd RunWithKeys(FileSystem& files, std::string_view keys, Body body);

// The page caches of every run: pages of 4 KiB, two of them a file, so
// that the tables of a fuzz input (a few KiB to a few hundred) are written
// back page by page and, over files whose background work runs on workers,
// by the page writers, as a large export's tables are. The bytes of every
// file stay those the program's own cache gives.
constexpr size_t kFuzzPageBytes = 4096;
constexpr size_t kFuzzCachePages = 2;

// Adds the writes made on `files`, and those made by the page writers'
// threads, to the counts written on standard error at exit ("page writes:
// N, on workers: M"), which shows that the workers had work.
void CountWrites(const testing::MemoryFileSystem& files);

// A reader of the fuzz input in pieces: a length-prefixed part (two bytes,
// little-endian), or whatever is left.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return size_ ? (--size_, *data_++) : 0; }
  std::string_view Part() {
    size_t n = Byte();
    n |= static_cast<size_t>(Byte()) << 8;
    return Take(n);
  }
  std::string_view Rest() { return Take(size_); }

 private:
  std::string_view Take(size_t n) {
    if (n > size_) n = size_;
    std::string_view s(reinterpret_cast<const char*>(data_), n);
    data_ += n;
    size_ -= n;
    return s;
  }
  const uint8_t* data_;
  size_t size_;
};

}  // namespace lumbrak::fuzz

#include "fuzz/fuzz_support_inl.h"

#endif  // LUMBRAK_FUZZ_FUZZ_SUPPORT_H_
