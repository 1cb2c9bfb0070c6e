// SHA-256 (FIPS 180-4), fed in pieces: the fingerprint of an input file
// recorded beside what was made from it.
#ifndef LUMBRAK_OUTPUTS_SHA256_H_
#define LUMBRAK_OUTPUTS_SHA256_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumbrak {

class Sha256 {
 public:
  Sha256();
  void Update(std::string_view bytes);
  // The digest as 64 lower-case hexadecimal digits; ends the hashing.
  std::string HexDigest();

 private:
  void Block(const unsigned char* p);

  std::array<uint32_t, 8> h_;
  std::array<unsigned char, 64> pending_{};
  size_t pending_len_ = 0;
  uint64_t total_ = 0;  // bytes fed
};

}  // namespace lumbrak

#endif  // LUMBRAK_OUTPUTS_SHA256_H_
