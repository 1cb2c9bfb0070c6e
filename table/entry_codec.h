// A compact form of a block of index entries, for the blocks that wait in
// an index's temporary file. An entry is `key_length` key bytes, blank
// padded, then a 4-byte big-endian record number; the entries of a block
// are mostly in sorted order, so neighbours share the start of their key
// and have near record numbers. Each entry is stored as
//   varint  bytes of the key shared with the entry before (0 for the first)
//   varint  blanks that end the key after those shared bytes
//   bytes   the rest of the key, between the two
//   varint  the record number's difference from the entry before's, as a
//           zigzag-coded 32-bit number
// (varints: 7 bits a byte, low bits first, the top bit set on all bytes but
// the last). Any bytes round-trip, sorted or not; sorted ones take much
// less room (blank-padded names under a tenth).
#ifndef LUMBRAK_TABLE_ENTRY_CODEC_H_
#define LUMBRAK_TABLE_ENTRY_CODEC_H_

#include <cstddef>
#include <cstdint>

namespace lumbrak {

// An entry's record number: 4 bytes, big-endian, so that one memcmp over
// two whole entries orders them by key, then by record number.
inline uint32_t GetBe32(const char* p) {
  const auto* u = reinterpret_cast<const uint8_t*>(p);
  return (static_cast<uint32_t>(u[0]) << 24) |
         (static_cast<uint32_t>(u[1]) << 16) |
         (static_cast<uint32_t>(u[2]) << 8) | static_cast<uint32_t>(u[3]);
}

inline void PutBe32(char* p, uint32_t v) {
  p[0] = static_cast<char>(v >> 24);
  p[1] = static_cast<char>(v >> 16);
  p[2] = static_cast<char>(v >> 8);
  p[3] = static_cast<char>(v);
}

class EntryCodec {
 public:
  explicit EntryCodec(size_t key_length)
      : key_length_(key_length), entry_size_(key_length + 4) {}

  size_t entry_size() const { return entry_size_; }

  // Encodes the `count` entries at `entries` into `out`, which has room for
  // `room` bytes. Returns the bytes used, or 0 when they would not fit.
  size_t Encode(const char* entries, size_t count, char* out,
                size_t room) const;
  // Decodes `len` bytes made by Encode into `count` entries at `entries`.
  // False when the bytes are not such an encoding (a damaged file).
  bool Decode(const char* in, size_t len, size_t count, char* entries) const;

 private:
  size_t key_length_;
  size_t entry_size_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_ENTRY_CODEC_H_
