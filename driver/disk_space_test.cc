#include "driver/disk_space.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "base/error.h"
#include "base/file_system.h"
#include "tests/fake_frontend.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ChangeDir;
using testing::FakeFrontend;
using testing::FaultInjectingFileSystem;
using testing::TempDir;
using testing::WriteFile;

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;

// The cases sit on rounding edges. kMiB / 20 is 52428 after truncation: one less gives 524270 +
// 524288, just short of 1048576, so 0 tenths; one more gives 1048578, so 1 tenth.
TEST(DiskSpaceTest, SizesShowOneDecimalInMegabytesOrGigabytes) {
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0.0 MB"},
      {kMiB / 20 - 1, "0.0 MB"},  // just below half a tenth
      {kMiB / 20 + 1, "0.1 MB"},
      {kMiB, "1.0 MB"},
      {812 * kMiB + 3 * kMiB / 10, "812.3 MB"},
      {1023 * kMiB + 9 * kMiB / 10, "1023.9 MB"},
      // What would round to "1024.0 MB" is shown in gigabytes.
      {kGiB - 1, "1.0 GB"},
      {kGiB, "1.0 GB"},
      {kGiB + kGiB * 6 / 10, "1.6 GB"},
      {25 * kGiB + kGiB / 2, "25.5 GB"},  // half a tenth rounds up
      {std::numeric_limits<uint64_t>::max(), "17179869184.0 GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
  }
}

// The largest input divided by the factor still fits when multiplied back; it is the fixed part
// added afterwards that would wrap, so this case pins the limit to the sum and not just the
// product.
TEST(DiskSpaceTest, NeededSpaceGrowsWithTheExportAndNeverWraps) {
  EXPECT_EQ(SpaceNeeded(0), kFixedOutputBytes);
  EXPECT_EQ(SpaceNeeded(140 * kMiB),
            140 * kMiB * kOutputBytesPerInputByte + kFixedOutputBytes);
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  EXPECT_EQ(SpaceNeeded(max / kOutputBytesPerInputByte), max);
  EXPECT_EQ(SpaceNeeded(max), max);
}

// CheckDiskSpace in a folder holding a data.txt of `input_size` bytes, on a
// disk that reports `free_bytes` free, with `keys` typed.
class CheckDiskSpaceTest : public ::testing::Test {
 protected:
  // Sparse: a large export costs no disk.
  void PutInput(uint64_t input_size) {
    // resize_file needs an existing file, so an empty one is written first.
    WriteFile(dir_.File("data.txt"), "");
    std::filesystem::resize_file(dir_.File("data.txt"), input_size);
  }

  // Runs the check; true when it went on, false when it stopped.
  bool Check(std::string_view keys) {
    fe_.Type(keys);
    Console con(fe_);
    // Declared after the console and limited to this call, so setup done by the test itself does
    // not go through fs_.
    ScopedFileSystem scope(fs_);
    try {
      CheckDiskSpace(con);
    } catch (const StopRun& stop) {
      reason_ = stop.reason();
      return false;
    }
    return true;
  }

  // Order matters: cd_ is built from dir_'s path, and being declared later it is also destroyed
  // first, before the folder's own object.
  TempDir dir_;
  ChangeDir cd_{dir_.path()};
  FakeFrontend fe_;
  FaultInjectingFileSystem fs_;
  std::string reason_;
};

TEST_F(CheckDiskSpaceTest, RoomEnoughOrUnknownShowsNothingAndReadsNoKey) {
  const size_t input = 1000;
  const uint64_t needed = SpaceNeeded(input);
  struct Case {
    const char* name;
    bool input_there;
    uint64_t free_bytes;
    int error;  // of the free-space question
  } cases[] = {
      {"exactly enough", true, needed, 0},
      {"plenty", true, uint64_t{1} << 50, 0},
      {"free space unknown", true, 0, ENOSYS},
      {"no data.txt: the import asks for it", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(dir_.File("data.txt").c_str());
    if (c.input_there) PutInput(input);
    fs_.SetFreeSpace(c.free_bytes);
    if (c.error != 0) fs_.FailFreeSpace(c.error);
    fe_.keys.clear();
    EXPECT_TRUE(Check("\x1b"));
    EXPECT_TRUE(fe_.shown.empty());
    EXPECT_EQ(fe_.keys_asked, 0);
  }
  // Only data.txt was looked at, and only read.
  for (const auto& call : fs_.calls()) {
    EXPECT_EQ(call.path, "data.txt");
    EXPECT_TRUE(call.call == testing::FsCall::kOpen ||
                call.call == testing::FsCall::kRead ||
                call.call == testing::FsCall::kClose);
  }
}

TEST_F(CheckDiskSpaceTest, TooLittleRoomWarnsBelowTheQuestions) {
  PutInput(100 * 1024);
  // One byte short is the smallest shortage that warns. The need is 102400 * 18 + 1048576 =
  // 2891776 bytes, so both amounts show as 2.8 MB.
  fs_.SetFreeSpace(SpaceNeeded(100 * 1024) - 1);
  EXPECT_TRUE(Check("\r"));
  EXPECT_EQ(fe_.shown,
            (std::vector<std::string>{
                "@19,3 Not enough free disk space: about 2.8 MB needed, "
                "2.8 MB free.",
                "@20,3 Press Enter to go on anyway, Esc to stop."}));
  EXPECT_TRUE(fe_.keys.empty());
}

TEST_F(CheckDiskSpaceTest, KeysAtTheWarning) {
  struct Case {
    const char* keys;
    bool goes_on;
    int beeps;
  } cases[] = {
      {"\r", true, 0},
      {"", true, 0},  // the end of scripted input reads as Enter
      {"\x1b", false, 0},
      {"yn\x1b", false, 2},  // only Enter and Esc answer
  };
  // 300 MB * 18 plus the fixed 1 MB is 5401 MB, or 5.27 GB, hence "5.3 GB" in the reason.
  PutInput(300 * kMiB);
  fs_.SetFreeSpace(kGiB + kGiB / 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    fe_.keys.clear();
    fe_.beeps = 0;
    // Check sets the reason only when it stops, so an old one would linger into a case that goes
    // on.
    reason_.clear();
    EXPECT_EQ(Check(c.keys), c.goes_on);
    EXPECT_EQ(fe_.beeps, c.beeps);
    EXPECT_EQ(reason_, c.goes_on ? ""
                                 : "not enough free disk space, about 5.3 GB "
                                   "needed, 1.1 GB free");
  }
}

// A tab-delimited data.txt is imported as its plain text, so that is the
// size set against the free space: counted when the most it could grow to
// might not fit.
TEST_F(CheckDiskSpaceTest, ATabDelimitedExportCountsAsItsPlainText) {
  auto utf16 = [](std::string_view ascii) {
    std::string units;
    for (char c : ascii) {
      units += c;
      units += '\0';
    }
    return units;
  };
  std::string rows = "\xFF\xFE" + utf16("PT\tTI\n");
  const std::string row = utf16("J\tA title of some length, repeated\n");
  for (int i = 0; i < 2000; ++i) rows += row;
  WriteFile(dir_.File("data.txt"), rows);
  // Its plain text: the two opening lines, each record, the end line.
  const uint64_t plain = 45 + 2000 * (5 + 36 + 4) + 3;
  ASSERT_GT(rows.size(), plain);
  fs_.SetFreeSpace(SpaceNeeded(plain));
  EXPECT_TRUE(Check("\x1b"));
  EXPECT_TRUE(fe_.shown.empty());
  fs_.SetFreeSpace(SpaceNeeded(plain) - 1);
  EXPECT_FALSE(Check("\x1b"));
  EXPECT_EQ(reason_, "not enough free disk space, about " +
                         SizeText(SpaceNeeded(plain)) + " needed, " +
                         SizeText(SpaceNeeded(plain) - 1) + " free");
}

}  // namespace
}  // namespace lumbrak
