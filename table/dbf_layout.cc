/*
 * Converts between values and the bytes of table and memo files. Numbers are taken apart and
 * joined with shifts, so the result does not depend on the byte order of the machine. The encoder
 * and decoder of field descriptors mirror each other, and the functions keep no state; callers
 * supply buffers of the full size.
 */
#include "table/dbf_layout.h"

#include <cstring>

namespace lumbrak::dbf {

// Higher bits are dropped: 0x12345 is stored as 45 23.
void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetLe16(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

// Each byte is widened to unsigned before the shift; as a signed int, a top byte of 0x80 or more
// would not fit when shifted by 24.
uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void EncodeDescriptor(const Descriptor& d, uint8_t out[kDescriptorSize]) {
  // Clearing first supplies the NUL padding of the name and the zero bytes between the fields.
  std::memset(out, 0, kDescriptorSize);
  size_t n = d.name.size() < static_cast<size_t>(kMaxFieldName)
                 ? d.name.size()
                 : static_cast<size_t>(kMaxFieldName);
  std::memcpy(out + kDescName, d.name.data(), n);
  out[kDescType] = static_cast<uint8_t>(d.type);
  // A text width takes two bytes, the high one in the decimals byte: 300 is stored as 44 and 1.
  if (d.type == 'C') {
    out[kDescWidth] = static_cast<uint8_t>(d.width & 0xFF);
    out[kDescDecimals] = static_cast<uint8_t>((d.width >> 8) & 0xFF);
  } else {
    out[kDescWidth] = static_cast<uint8_t>(d.width);
    out[kDescDecimals] =
        d.type == 'N' ? static_cast<uint8_t>(d.decimals) : uint8_t{0};
  }
  out[kDescFlags] = 0;
}

Descriptor DecodeDescriptor(const uint8_t in[kDescriptorSize]) {
  Descriptor d;
  // The scan is bounded by the name's 11 bytes, so a name without a NUL ends there and is then cut
  // to 10.
  size_t n = 0;
  while (n < static_cast<size_t>(kDescNameSize) && in[kDescName + n] != 0) ++n;
  if (n > static_cast<size_t>(kMaxFieldName)) n = kMaxFieldName;
  d.name.assign(reinterpret_cast<const char*>(in + kDescName), n);
  d.type = static_cast<char>(in[kDescType]);
  if (d.type == 'C') {
    d.width = in[kDescDecimals] * 256 + in[kDescWidth];
  } else {
    d.width = in[kDescWidth];
    d.decimals = d.type == 'N' ? in[kDescDecimals] : 0;
  }
  return d;
}

bool IsSupportedVersion(uint8_t version) {
  // 0x03 and 0x83 are what this layer writes; 0x04 and 0x05 are later
  // versions of the same layout without memo fields.
  return version == kVersionPlain || version == kVersionMemo ||
         version == 0x04 || version == 0x05;
}

void PutHeaderDate(uint8_t header[kHeaderSize], int year, int month, int day) {
  // The second modulo keeps years before 1900 in range: 1899 gives -1, then 255.
  header[kHdrYear] = static_cast<uint8_t>(((year - 1900) % 256 + 256) % 256);
  header[kHdrMonth] = static_cast<uint8_t>(month);
  header[kHdrDay] = static_cast<uint8_t>(day);
}

std::string MemoHeader(uint32_t next_free) {
  std::string h(kMemoBlockSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(h.data());
  PutLe32(p + kMemoNextFree, next_free);
  PutLe32(p + kMemoBlockSizeField, kMemoBlockSize);
  std::memcpy(p + kMemoSignature, kMemoSignatureText.data(),
              kMemoSignatureText.size());
  return h;
}

}  // namespace lumbrak::dbf
