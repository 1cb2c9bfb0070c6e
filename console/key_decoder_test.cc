/*
 * Checks how KeyDecoder turns raw bytes into keys, both for a key script and for a terminal.
 * Decode runs each table case once per mode with a new source and decoder, so no state carries
 * over. It returns the end-of-input key as well, which is why the test adds that key to both
 * expected lists. A separate test covers an interrupted read.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"

namespace lumbrak {
namespace {

// Bytes in chunks: between two chunks the source reports one timeout, as a
// terminal does when a lone ESC is not followed by more bytes at once.
class ChunkSource : public ByteSource {
 public:
  explicit ChunkSource(std::vector<std::string> chunks)
      : chunks_(std::move(chunks)) {}
  int Next(int timeout_ms) override {
    // Goes round again when a chunk is used up. With {"\x1B", "[A"}, calls with a timeout get
    // 0x1B, then kTimeout, then '['.
    while (chunk_ < chunks_.size()) {
      if (pos_ < chunks_[chunk_].size())
        return static_cast<unsigned char>(chunks_[chunk_][pos_++]);
      ++chunk_;
      pos_ = 0;
      // The position is already in the next chunk, so a gap is reported once. A call with a
      // negative timeout_ms goes straight on to the next byte.
      if (chunk_ < chunks_.size() && timeout_ms >= 0) return kTimeout;
    }
    return kEnd;
  }

 private:
  std::vector<std::string> chunks_;
  size_t chunk_ = 0, pos_ = 0;
};

std::vector<int> Decode(std::vector<std::string> chunks, bool terminal) {
  ChunkSource src(std::move(chunks));
  KeyDecoderOptions o;
  o.terminal = terminal;
  KeyDecoder d(o);
  std::vector<int> keys;
  for (;;) {
    int k = d.Next(src);
    keys.push_back(k);
    if (k == key::kEndOfInput) return keys;
  }
}

using namespace key;

struct Case {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<int> script;    // keys for a key script
  std::vector<int> terminal;  // keys on a terminal (empty: the same)
};

class KeyDecoderTest : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTest, Decodes) {
  const Case& c = GetParam();
  std::vector<int> script = c.script;
  script.push_back(kEndOfInput);
  // As an empty list means the script's keys, a case cannot say that a terminal gives no keys at
  // all.
  std::vector<int> terminal = c.terminal.empty() ? c.script : c.terminal;
  terminal.push_back(kEndOfInput);
  EXPECT_EQ(Decode(c.chunks, false), script) << "script";
  EXPECT_EQ(Decode(c.chunks, true), terminal) << "terminal";
}

// An unknown sequence stays byte by byte in a script, but a terminal drops it whole: "\x1B[15~x"
// leaves 'x'. In Utf8, 0xC3 0xA9 becomes (3 << 6) | 0x29 = 0xE9, and a 0xC3 without its second
// byte stays a key. AltC splits its literal because "\x1Bc" would be one hex escape. Case names
// become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Bytes, KeyDecoderTest,
    ::testing::Values(
        Case{"PlainBytes", {"aZ 1\xE9"}, {'a', 'Z', ' ', '1', 0xE9}, {}},
        Case{
            "LineEnds", {"\r\n\r\r\n\n"}, {kEnter, kEnter, kEnter, kEnter}, {}},
        Case{"CrThenLfLater", {"\r", "\n"}, {kEnter}, {}},
        Case{"ControlKeys",
             {"\t\x03\x14\x15\x17\x19"},
             {kTab, kCtrlC, kCtrlT, kCtrlU, kCtrlW, kCtrlY},
             {}},
        Case{"Backspaces",
             {"\x7F\x08"},
             {kBackspace, kBackspace},
             {kBackspace, kCtrlBackspace}},
        Case{"LoneEscAtTheEnd", {"\x1B"}, {kEsc}, {}},
        Case{"LoneEscThenTimeout", {"\x1B", "[A"}, {kEsc, '[', 'A'}, {}},
        Case{"EscThenEnter", {"\x1B\r"}, {kEsc, kEnter}, {}},
        Case{"EscEsc", {"\x1B\x1B[B"}, {kEsc, kDown}, {}},
        Case{"Arrows",
             {"\x1B[A\x1B[B\x1B[C\x1B[D\x1BOA\x1BOD"},
             {kUp, kDown, kRight, kLeft, kUp, kLeft},
             {}},
        Case{"HomeEndVariants",
             {"\x1B[H\x1B[F\x1BOH\x1BOF\x1B[1~\x1B[4~\x1B[7~\x1B[8~"},
             {kHome, kEnd, kHome, kEnd, kHome, kEnd, kHome, kEnd},
             {}},
        Case{"EditingKeys",
             {"\x1B[2~\x1B[3~\x1B[5~\x1B[6~\x1B[Z"},
             {kIns, kDel, kPgUp, kPgDn, kShiftTab},
             {}},
        Case{"CtrlArrowsAndCtrlHome",
             {"\x1B[1;5C\x1B[1;5D\x1B[1;5H\x1BOc\x1BOd\x1B[7^"},
             {kCtrlRight, kCtrlLeft, kCtrlHome, kCtrlRight, kCtrlLeft,
              kCtrlHome},
             {}},
        Case{"ShiftArrowsAreArrows", {"\x1B[1;2C"}, {kRight}, {}},
        Case{"F1Forms", {"\x1BOP\x1B[11~\x1B[[A"}, {kF1, kF1, kF1}, {}},
        Case{"UnknownSequence",
             {"\x1B[15~x"},
             {kEsc, '[', '1', '5', '~', 'x'},
             {'x'}},
        Case{"UnknownSs3", {"\x1BOQx"}, {kEsc, 'O', 'Q', 'x'}, {'x'}},
        Case{"AltC",
             {"\x1B"
              "c"},
             {kEsc, 'c'},
             {kCtrlC}},
        Case{
            "AltBackspace", {"\x1B\x7F"}, {kEsc, kBackspace}, {kCtrlBackspace}},
        Case{"CutSequence",
             {"\x1B[1;"},
             {kEsc, '[', '1', ';'},
             {kEsc, '[', '1', ';'}},
        Case{"NotASequence", {"\x1B[\r"}, {kEsc, '[', kEnter}, {}},
        // A terminal delivers typed characters in UTF-8: e-acute is one key,
        // the byte 0xE9; a character the screen cannot show is none.
        Case{"Utf8",
             {"\xC3\xA9z\xE2\x82\xACy\xC3z"},
             {0xC3, 0xA9, 'z', 0xE2, 0x82, 0xAC, 'y', 0xC3, 'z'},
             {0xE9, 'z', 'y', 0xC3, 'z'}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// After one 'a' the source reports kInterrupted, which must come out as the same key as a typed
// 0x03.
TEST(KeyDecoderInterruptTest, InterruptIsCtrlC) {
  class Interrupting : public ByteSource {
   public:
    int Next(int) override { return n_++ == 0 ? 'a' : kInterrupted; }
    int n_ = 0;
  } src;
  KeyDecoder d;
  EXPECT_EQ(d.Next(src), 'a');
  EXPECT_EQ(d.Next(src), kCtrlC);
}

}  // namespace
}  // namespace lumbrak
