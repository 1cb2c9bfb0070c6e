/*
 * Packs and unpacks blocks of fixed-size index entries in one forward pass. Encode compares each
 * key with its neighbour, strips trailing blanks from the remainder and writes the record number
 * as a delta. Decode must restore entries in the same order, since each one copies bytes from the
 * entry just rebuilt and adds to its record number.
 */
#include "table/entry_codec.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/values.h"

namespace lumbrak {

namespace {

constexpr char kBlank = ' ';
// A varint of a 32-bit number takes at most 5 bytes.
constexpr size_t kMaxVarint = 5;

uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Bytes that a and b share at their start, of the first n.
size_t SharedPrefix(const char* a, const char* b, size_t n) {
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      const uint64_t diff = Load64(a + i) ^ Load64(b + i);
      // In little-endian order the lowest set bit lies in the first differing byte: a diff of
      // 0x50000 has 16 trailing zeros, so 2 more bytes match.
      if (diff != 0) return i + static_cast<size_t>(std::countr_zero(diff)) / 8;
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

char* PutVarint(char* out, uint32_t v) {
  while (v >= 0x80) {
    *out++ = static_cast<char>(v | 0x80);
    v >>= 7;
  }
  *out++ = static_cast<char>(v);
  return out;
}

// Reads a varint from [*in, end); false when it runs off the end or is
// longer than a 32-bit number allows.
bool GetVarint(const char** in, const char* end, uint32_t* v) {
  uint32_t result = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (*in == end) return false;
    const auto byte = static_cast<uint8_t>(*(*in)++);
    result |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) {
      *v = result;
      return true;
    }
  }
  return false;
}

// Reads the wrapped difference as signed so that small steps either way stay short: 1 becomes 2,
// -1 becomes 1.
uint32_t ZigZag(uint32_t delta) {
  const auto d = static_cast<int32_t>(delta);
  return (static_cast<uint32_t>(d) << 1) ^ static_cast<uint32_t>(d >> 31);
}

uint32_t UnZigZag(uint32_t z) { return (z >> 1) ^ (0U - (z & 1)); }

}  // namespace

size_t EntryCodec::Encode(const char* entries, size_t count, char* out,
                          size_t room) const {
  const size_t kl = key_length_;
  char* w = out;
  const char* const end = out + room;
  const char* prev = nullptr;
  uint32_t prev_recno = 0;
  for (size_t i = 0; i < count; ++i) {
    const char* e = entries + i * entry_size_;
    // With 8-byte keys, "ABEL J" after "ABEL" shares 5 bytes (one is padding), leaving 1 literal
    // byte and 2 blanks.
    const size_t shared = prev == nullptr ? 0 : SharedPrefix(prev, e, kl);
    const size_t literal =
        RTrimView(std::string_view(e + shared, kl - shared)).size();
    const size_t blanks = kl - shared - literal;
    // Reserves the worst case for all three varints up front, because PutVarint checks no bounds.
    if (static_cast<size_t>(end - w) < literal + 3 * kMaxVarint) return 0;
    w = PutVarint(w, static_cast<uint32_t>(shared));
    w = PutVarint(w, static_cast<uint32_t>(blanks));
    std::memcpy(w, e + shared, literal);
    w += literal;
    const uint32_t recno = GetBe32(e + kl);
    w = PutVarint(w, ZigZag(recno - prev_recno));
    prev = e;
    prev_recno = recno;
  }
  return static_cast<size_t>(w - out);
}

bool EntryCodec::Decode(const char* in, size_t len, size_t count,
                        char* entries) const {
  const size_t kl = key_length_;
  const char* const end = in + len;
  uint32_t prev_recno = 0;
  for (size_t i = 0; i < count; ++i) {
    char* e = entries + i * entry_size_;
    uint32_t shared = 0;
    uint32_t blanks = 0;
    if (!GetVarint(&in, end, &shared) || !GetVarint(&in, end, &blanks)) {
      return false;
    }
    // The first entry has no predecessor to copy from, and shared is tested against kl before the
    // subtraction, which would otherwise wrap.
    if ((i == 0 && shared != 0) || shared > kl || blanks > kl - shared) {
      return false;
    }
    const size_t literal = kl - shared - blanks;
    if (static_cast<size_t>(end - in) < literal) return false;
    if (shared > 0) std::memcpy(e, e - entry_size_, shared);
    std::memcpy(e + shared, in, literal);
    in += literal;
    std::memset(e + shared + literal, kBlank, blanks);
    uint32_t z = 0;
    if (!GetVarint(&in, end, &z)) return false;
    // Unsigned addition wraps modulo 2^32, which exactly undoes the encoder's subtraction.
    prev_recno += UnZigZag(z);
    PutBe32(e + kl, prev_recno);
  }
  return in == end;
}

}  // namespace lumbrak
