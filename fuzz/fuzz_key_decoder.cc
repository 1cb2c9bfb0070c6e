// Bytes of a terminal or a key script to keys: every input must decode to
// a finite sequence of valid keys ending in end of input.
#include <cstdint>
#include <cstdlib>

#include "console/console.h"
#include "console/key_decoder.h"
#include "fuzz/fuzz_support.h"

namespace {

class MemoryByteSource : public lumbrak::ByteSource {
 public:
  MemoryByteSource(const uint8_t* data, size_t size)
      : data_(data), size_(size) {}
  int Next(int) override { return pos_ < size_ ? data_[pos_++] : kEnd; }
  size_t consumed() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumbrak::fuzz::InputReader in(data, size);
  const uint8_t mode = in.Byte();
  lumbrak::KeyDecoderOptions options;
  options.terminal = mode & 1;
  options.erase = (mode & 2) ? 0x08 : 0x7F;
  options.escape_timeout_ms = 0;
  std::string_view rest = in.Rest();
  MemoryByteSource source(reinterpret_cast<const uint8_t*>(rest.data()),
                          rest.size());
  lumbrak::KeyDecoder decoder(options);
  // Every key takes at least one byte, so the keys cannot outnumber them.
  for (size_t keys = 0; keys <= rest.size() + 1; ++keys) {
    const int key = decoder.Next(source);
    if (key == lumbrak::key::kEndOfInput) return 0;
    if (key < 0 || key > lumbrak::key::kF1) abort();
  }
  abort();  // more keys than bytes: the decoder made keys out of nothing
}
