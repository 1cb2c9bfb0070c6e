/*
 * Pins the stored bytes of field descriptors, header dates and the memo header, so that a matching
 * mistake in encoder and decoder cannot pass as a round trip.
 */
#include "table/dbf_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbrak::dbf {
namespace {

TEST(DbfLayoutTest, DescriptorsRoundTrip) {
  struct Case {
    Descriptor d;
    uint8_t width_byte, decimals_byte;
  };
  const Case cases[] = {
      {{"NR", 'C', 8, 0}, 8, 0},         {{"CR", 'C', 300, 0}, 44, 1},
      {{"CR", 'C', 65535, 0}, 255, 255}, {{"PY", 'N', 12, 3}, 12, 3},
      {{"AB", 'M', 10, 0}, 10, 0},       {{"JOURNALCRX", 'C', 40, 0}, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d.name);
    // Left uninitialized, so the zero checks depend on the encoder clearing it.
    uint8_t raw[kDescriptorSize];
    EncodeDescriptor(c.d, raw);
    EXPECT_EQ(raw[kDescWidth], c.width_byte);
    EXPECT_EQ(raw[kDescDecimals], c.decimals_byte);
    EXPECT_EQ(raw[kDescNameSize - 1], 0);
    Descriptor back = DecodeDescriptor(raw);
    EXPECT_EQ(back.name, c.d.name);
    EXPECT_EQ(back.type, c.d.type);
    EXPECT_EQ(back.width, c.d.width);
    EXPECT_EQ(back.decimals, c.d.decimals);
  }
}

TEST(DbfLayoutTest, HeaderDateAndMemoHeader) {
  uint8_t h[kHeaderSize] = {};
  PutHeaderDate(h, 2026, 2, 28);
  EXPECT_EQ(h[kHdrYear], 126);
  // 2156 is 256 years after 1900, where the year byte wraps to 0.
  PutHeaderDate(h, 2156, 1, 1);
  EXPECT_EQ(h[kHdrYear], 0);
  // Four different bytes reveal the stored order.
  std::string m = MemoHeader(0x01020304);
  ASSERT_EQ(m.size(), 512u);
  // The explicit length keeps the NULs, which would otherwise end the literal early.
  EXPECT_EQ(m.substr(0, 15),
            std::string("\x04\x03\x02\x01\x00\x02\x00\x00Tabulex", 15));
  EXPECT_EQ(m.substr(15), std::string(497, '\0'));
}

}  // namespace
}  // namespace lumbrak::dbf
