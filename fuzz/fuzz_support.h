// What the fuzz targets share: a scratch folder on a RAM disk that each
// input starts from empty, and a whole program run in process with keys
// from a script, as the scripted front end takes them from standard input.
#ifndef LUMBRAK_FUZZ_FUZZ_SUPPORT_H_
#define LUMBRAK_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumbrak::fuzz {

// Creates (once) a private scratch folder and makes it the working folder;
// every file in it is removed, so each input starts on an empty folder.
void EnterEmptyScratchFolder();

// Writes `bytes` to `name` in the working folder; aborts on failure, since a
// harness that cannot set up its input would hide every finding.
void WriteInputFile(const char* name, std::string_view bytes);

// Runs `body(rt)` on a fresh runtime whose console reads `keys` (then end of
// input: a read keeps its values, a wait returns, the error box quits) and
// discards the transcript. A report that ends the run (QuitRun) or a cancel
// is the normal end of a run on bad input; anything else escapes and counts
// as a finding.
template <typename Body>
void RunWithKeys(std::string_view keys, Body body);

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
