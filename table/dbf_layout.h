// Byte layouts of the table files: the ".dbf" header and field descriptors,
// the record delete flags, and the ".dbt" memo header. Every multi-byte
// number is unsigned little-endian. This is the one place that knows the
// offsets; everything else encodes and decodes through the helpers below.
#ifndef LUMBRAK_TABLE_DBF_LAYOUT_H_
#define LUMBRAK_TABLE_DBF_LAYOUT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrak::dbf {

// --- ".dbf" header, 32 bytes at offset 0 ---
inline constexpr int kHeaderSize = 32;
inline constexpr int kHdrVersion = 0;        // 1: version byte
inline constexpr int kHdrYear = 1;           // 1: year - 1900, modulo 256
inline constexpr int kHdrMonth = 2;          // 1: 1..12
inline constexpr int kHdrDay = 3;            // 1: 1..31
inline constexpr int kHdrRecordCount = 4;    // 4: number of records
inline constexpr int kHdrHeaderLength = 8;   // 2: 32 + 32 * fields + 2
inline constexpr int kHdrRecordLength = 10;  // 2: 1 + sum of field widths
inline constexpr int kHdrReserved = 12;      // 20: zero in created tables
inline constexpr int kHdrReservedSize = 20;
inline constexpr int kHdrTableFlags = 28;  // 1: inside the reserved bytes
inline constexpr int kHdrCodePage = 29;    // 1: inside the reserved bytes

inline constexpr uint8_t kVersionPlain = 0x03;  // no memo fields
inline constexpr uint8_t kVersionMemo = 0x83;   // with a ".dbt" memo file
inline constexpr uint8_t kVersionMemoBit = 0x80;

// --- field descriptor, 32 bytes each from offset 32 ---
inline constexpr int kDescriptorSize = 32;
inline constexpr int kDescName = 0;  // 11: upper case, NUL padded
inline constexpr int kDescNameSize = 11;
inline constexpr int kMaxFieldName = 10;  // byte 10 of the name is NUL
inline constexpr int kDescType = 11;      // 1: 'C', 'N' or 'M'
inline constexpr int kDescWidth = 16;     // 1: width (low byte for 'C')
inline constexpr int kDescDecimals =
    17;                                // 1: 'N' decimals, 'C' width high byte
inline constexpr int kDescFlags = 18;  // 1: field flags, zero
// Bytes 12..15 and 19..31 are zero.

// After the last descriptor: 0x0D then 0x00, both counted in the header
// length.
inline constexpr uint8_t kHeaderTerminator = 0x0D;
inline constexpr int kHeaderTailSize = 2;

// --- records ---
inline constexpr char kLiveFlag = ' ';
inline constexpr char kDeletedFlag = '*';
inline constexpr uint8_t kEndOfFile = 0x1A;  // one byte after the last record

// Limits of the 16-bit header and record lengths.
inline constexpr int kMaxHeaderLength = 0xFFFF;
inline constexpr int kMaxRecordLength = 0xFFFF;
inline constexpr int kMaxNumericWidth = 255;
inline constexpr int kMaxDecimals = 15;
inline constexpr int kMaxCharWidth = 0xFFFF;
inline constexpr int kMemoWidth = 10;  // a memo field defined with width 0

// --- ".dbt" memo file: blocks of 512 bytes, block 0 is the header ---
inline constexpr int kMemoBlockSize = 512;
inline constexpr int kMemoNextFree = 0;        // 4: next free block number
inline constexpr int kMemoBlockSizeField = 4;  // 4: 512
inline constexpr int kMemoSignature = 8;       // 7: the letters below
inline constexpr std::string_view kMemoSignatureText = "Tabulex";
// Bytes 15..511 are zero.
inline constexpr uint8_t kMemoTerminator = 0x1A;  // ends a text

// Little-endian helpers.
void PutLe16(uint8_t* p, uint32_t v);
void PutLe32(uint8_t* p, uint32_t v);
uint32_t GetLe16(const uint8_t* p);
uint32_t GetLe32(const uint8_t* p);

// The decoded contents of one field descriptor.
struct Descriptor {
  std::string name;  // bytes up to the first NUL, at most 10
  char type = 'C';
  int width = 0;     // 'C': byte 17 * 256 + byte 16
  int decimals = 0;  // 'N' only
};

// Writes a descriptor for a field; the name is taken as given (callers
// pass it upper case and at most 10 bytes long).
void EncodeDescriptor(const Descriptor& d, uint8_t out[kDescriptorSize]);
Descriptor DecodeDescriptor(const uint8_t in[kDescriptorSize]);

// True for the version bytes of tables this layer can open.
bool IsSupportedVersion(uint8_t version);

// Writes the date of a header write into bytes 1..3.
void PutHeaderDate(uint8_t header[kHeaderSize], int year, int month, int day);

// The 512-byte header of a memo file whose next free block is `next_free`.
std::string MemoHeader(uint32_t next_free);

}  // namespace lumbrak::dbf

namespace lumbrak {

// A field of a table as the layers above see it: its descriptor and where it
// stands in the record image.
struct FieldDef {
  std::string name;  // as stored: upper case, at most 10 characters
  char type = 'C';   // 'C', 'N' or 'M'
  int width = 0;
  int decimals = 0;
  int offset = 0;  // counted from the byte after the delete flag, so the
                   // field starts at RecordImage()[1 + offset]
};

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_DBF_LAYOUT_H_
