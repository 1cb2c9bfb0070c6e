/*
 * Checks the codec from three sides: blocks survive a round trip unchanged, sorted padded keys
 * shrink while noise is turned down for lack of room, and malformed input makes Decode return
 * false. The helpers build raw entries and packed strings, and the tests feed these to a codec
 * made for the same key length.
 */
#include "table/entry_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace lumbrak {
namespace {

// Pads a short key with blanks, or cuts a long one, to key_length. The record number is laid out
// here with separate shifts, so a wrong byte order in PutBe32 would show up as a mismatch.
std::string Entry(std::string key, size_t key_length, uint32_t recno) {
  key.resize(key_length, ' ');
  key.push_back(static_cast<char>(recno >> 24));
  key.push_back(static_cast<char>(recno >> 16));
  key.push_back(static_cast<char>(recno >> 8));
  key.push_back(static_cast<char>(recno));
  return key;
}

// A refused encoding comes back as an empty string, which is what callers assert on.
std::string Encoded(const EntryCodec& codec, const std::string& entries,
                    size_t room) {
  std::string out(room, '\0');
  const size_t n = codec.Encode(entries.data(),
                                entries.size() / codec.entry_size(),
                                out.data(), room);
  out.resize(n);
  return out;
}

TEST(EntryCodecTest, BlocksComeBackByteForByte) {
  // The fixed seed gives the same bytes on every run.
  std::mt19937 random(7);
  auto random_bytes = [&](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
  };
  struct Case {
    const char* name;
    size_t key_length;
    std::vector<std::string> entries;
  };
  // The second zeroed entry shows the smallest form: it shares all 6 key bytes, has no blanks and
  // a zero delta, so it packs to the three bytes 6, 0, 0.
  const std::vector<Case> cases = {
      {"sorted names", 80,
       {Entry("ABEL J", 80, 17), Entry("ABEL JM", 80, 3),
        Entry("ABEL JM", 80, 4), Entry("ZHANG Y", 80, 900000)}},
      {"record numbers down, up and across the 32-bit edge", 8,
       {Entry("1", 8, 4000000000u), Entry("1", 8, 0), Entry("1", 8, 1),
        Entry("2", 8, 0xFFFFFFFFu), Entry("2", 8, 7)}},
      {"keys of blanks only, a key of no blanks, and one all bytes", 12,
       {Entry("", 12, 1), Entry("", 12, 2), Entry("ABCDEFGHIJKL", 12, 3),
        Entry(random_bytes(12), 12, 9)}},
      {"blanks inside a key, and a key ending in bytes under a blank", 10,
       {Entry("A B  C", 10, 1), Entry(std::string("A B  C\x1f\x1f", 8), 10, 2),
        Entry("A B  C  \x7f", 10, 3)}},
      {"zeroed entries past a block's count", 6,
       {Entry("X", 6, 5), std::string(10, '\0'), std::string(10, '\0')}},
      {"one-byte keys", 1, {Entry("b", 1, 2), Entry("a", 1, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EntryCodec codec(c.key_length);
    std::string block;
    for (const std::string& e : c.entries) block += e;
    const std::string packed = Encoded(codec, block, 4096);
    ASSERT_FALSE(packed.empty());
    // Filled with '#' so that a byte Decode fails to write shows up in the comparison.
    std::string back(block.size(), '#');
    ASSERT_TRUE(codec.Decode(packed.data(), packed.size(), c.entries.size(),
                             back.data()));
    EXPECT_EQ(back, block);
  }
}

TEST(EntryCodecTest, SortedPaddedKeysTakeAFractionAndRandomOnesDoNotFit) {
  const EntryCodec codec(80);
  std::string sorted;
  for (uint32_t i = 0; i < 390; ++i) {
    // Most neighbours differ in the last digit only: 10 shared bytes, 69 blanks, 1 literal and a
    // delta of 3 take 4 bytes in place of 84.
    sorted += Entry("SMITH J" + std::to_string(1000 + i), 80, i * 3);
  }
  const std::string packed = Encoded(codec, sorted, sorted.size() - 1);
  ASSERT_FALSE(packed.empty());
  EXPECT_LT(packed.size() * 10, sorted.size());

  std::mt19937 random(1);
  std::string noise(sorted.size(), '\0');
  // Characters run from '!' to 'z', so no key holds a blank to strip and neighbours seldom share a
  // start.
  for (char& c : noise) c = static_cast<char>('!' + random() % 90);
  // With no room the first entry is refused before anything is written, so noise can serve as both
  // source and target.
  EXPECT_EQ(codec.Encode(noise.data(), 390, noise.data(), 0), 0u);
  std::string out(noise.size() - 1, '\0');
  EXPECT_EQ(codec.Encode(noise.data(), 390, out.data(), out.size()), 0u);
}

TEST(EntryCodecTest, DamagedBytesAreRefusedNotTrusted) {
  const EntryCodec codec(8);
  const std::string block = Entry("AB", 8, 1) + Entry("ABC", 8, 2);
  const std::string packed = Encoded(codec, block, 256);
  ASSERT_FALSE(packed.empty());
  std::string out(block.size(), '\0');
  // Explicit lengths keep the zero bytes inside the literals. The blanks case claims 9 blanks in
  // an 8-byte key, and the short one loses the last record number's only byte.
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"cut short", packed.substr(0, packed.size() - 1)},
      {"bytes left over", packed + "x"},
      {"empty", ""},
      {"first entry shares bytes", std::string("\x01\x00", 2) + packed},
      {"more blanks than the key holds", std::string("\x00\x09\x02", 3)},
      {"a varint that never ends", std::string(8, '\xff')},
  };
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(codec.Decode(bytes.data(), bytes.size(), 2, out.data()));
  }
}

}  // namespace
}  // namespace lumbrak
