#include "outputs/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbrak {
namespace {

std::string Digest(const std::string& text, size_t piece) {
  Sha256 h;
  for (size_t at = 0; at < text.size(); at += piece)
    h.Update(std::string_view(text).substr(at, piece));
  return h.HexDigest();
}

// The FIPS 180-4 examples and a million "a"s, fed whole and in pieces
// that cross the 64-byte blocks at every offset.
TEST(Sha256Test, GivesThePublishedDigests) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    for (size_t piece : {size_t{1} << 20, size_t{1}, size_t{63}, size_t{65}}) {
      if (c.text.size() > 100000 && piece == 1) continue;
      EXPECT_EQ(Digest(c.text, piece), c.digest)
          << c.text.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace lumbrak
