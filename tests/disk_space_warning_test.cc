// The warning before an import on a disk that is too small, in whole runs:
// MAIN in process on a file system that reports the free space a test sets,
// and the real binary on a small tmpfs (where the right to mount is given).
// With room enough, or when no import is asked for, the run is exactly the
// run without the check; with too little, Enter goes on to the same files
// and Esc stops before any file is touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "base/error.h"
#include "base/file_system.h"
#include "runtime/runtime.h"
#include "table/header_clock.h"
#include "driver/main_procedure.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/key_scripts.h"
#include "tests/test_util.h"
#include "tests/whole_run.h"

namespace lumbrak::testing {
namespace {


// The warning as the transcript shows it, for the sample export on a disk
// with 1 MB free.
constexpr std::string_view kSampleWarning =
    "\r\n@19,3 Not enough free disk space: about 1.1 MB needed, 1.0 MB free."
    "\r\n@20,3 Press Enter to go on anyway, Esc to stop.";
constexpr uint64_t kOneMegabyte = uint64_t{1} << 20;

struct Outcome {
  int status = 0;      // 0, or 1 after "Quit" or a stop
  std::string reason;  // of a stop
  std::string transcript;
  Folder files;
  std::vector<FsCallRecord> calls;
};

// Runs MAIN as the program's start does, in a fresh folder holding `start`,
// with `keys` typed; `disk` sets what the file system says about its room.
Outcome RunMain(const Folder& start, std::string_view keys,
                const std::function<void(FaultInjectingFileSystem&)>& disk) {
  TempDir dir;
  for (const auto& [name, bytes] : start) WriteFile(dir.File(name), bytes);
  FaultInjectingFileSystem fs;
  disk(fs);
  const WholeRun run = RunWholeProgram(dir.path(), keys, fs);
  Outcome o;
  o.status = run.status;
  o.reason = run.stop_reason;
  o.transcript = run.transcript;
  o.files = FolderFiles(dir.path());
  o.calls = fs.calls();
  return o;
}

void NoCheck(FaultInjectingFileSystem& fs) { fs.FailFreeSpace(ENOSYS); }
void Plenty(FaultInjectingFileSystem& fs) { fs.SetFreeSpace(uint64_t{1} << 50); }
void OneMegabyte(FaultInjectingFileSystem& fs) {
  fs.SetFreeSpace(kOneMegabyte);
}

std::string Keys(std::initializer_list<std::string_view> parts) {
  std::string keys;
  for (std::string_view p : parts) keys += p;
  return keys;
}

class DiskSpaceWarningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeaderDate d{2024, 5, 17};
    FixHeaderDate(&d);
    start_["data.txt"] = ReadFile(SourceDir() + "/sample/data.txt");
  }
  void TearDown() override { FixHeaderDate(nullptr); }

  Folder start_;
};

TEST_F(DiskSpaceWarningTest, RoomEnoughChangesNoByte) {
  for (std::string_view second : {"\r", "n"}) {
    const std::string keys = Keys({"\r", second, kEnter});
    SCOPED_TRACE(keys);
    const Outcome without = RunMain(start_, keys, NoCheck);
    const Outcome with = RunMain(start_, keys, Plenty);
    ASSERT_EQ(without.status, 0);
    EXPECT_EQ(with.status, 0);
    EXPECT_EQ(with.transcript, without.transcript);
    EXPECT_TRUE(with.files == without.files);
    EXPECT_TRUE(with.files.count("mtrx.net"));
  }
}

TEST_F(DiskSpaceWarningTest, EnterGoesOnToTheSameRun) {
  const Outcome reference =
      RunMain(start_, Keys({kDefaultAnswers, kEnter}), NoCheck);
  ASSERT_EQ(reference.status, 0);
  // Enter at the warning, then the import's key; or no keys left at all,
  // which reads as Enter.
  for (const std::string& keys : {Keys({kDefaultAnswers, kEnter, kEnter}),
                                  std::string(kDefaultAnswers)}) {
    SCOPED_TRACE(keys.size());
    Outcome o = RunMain(start_, keys, OneMegabyte);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.files == reference.files);
    // The transcript is the undisturbed one with the warning below the
    // questions, before the import's introduction.
    const size_t at = o.transcript.find(kSampleWarning);
    ASSERT_NE(at, std::string::npos) << o.transcript;
    EXPECT_LT(o.transcript.find("@17,43 [Y]"), at);
    EXPECT_GT(o.transcript.find("Any key >"), at);
    o.transcript.erase(at, kSampleWarning.size());
    EXPECT_EQ(o.transcript, reference.transcript);
  }
}

TEST_F(DiskSpaceWarningTest, EscStopsBeforeAnyFileIsTouched) {
  const Outcome o = RunMain(start_, Keys({kDefaultAnswers, kEsc, kEnter}), OneMegabyte);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.reason,
            "not enough free disk space, about 1.1 MB needed, 1.0 MB free");
  EXPECT_TRUE(o.files == start_);
  for (const FsCallRecord& c : o.calls) {
    EXPECT_TRUE(c.call == FsCall::kOpen || c.call == FsCall::kRead ||
                c.call == FsCall::kClose)
        << FsCallName(c.call) << " " << c.path;
  }
  // The warning is the last thing shown (the transcript then ends its line).
  std::string shown = o.transcript;
  shown.erase(shown.find_last_not_of("\r\n") + 1);
  ASSERT_GE(shown.size(), kSampleWarning.size());
  EXPECT_EQ(shown.substr(shown.size() - kSampleWarning.size()), kSampleWarning);
}

TEST_F(DiskSpaceWarningTest, NoWarningWhenNoImportIsAskedFor) {
  // The tables of an earlier run, then "the tables exist" on a full disk:
  // no import, no check.
  const Outcome earlier = RunMain(start_, "\rn\r", NoCheck);
  ASSERT_EQ(earlier.status, 0);
  const Outcome without = RunMain(earlier.files, kTablesExistRemove, NoCheck);
  const Outcome with = RunMain(earlier.files, kTablesExistRemove,
                               [](FaultInjectingFileSystem& fs) {
                                 fs.SetFreeSpace(0);
                               });
  ASSERT_EQ(without.status, 0);
  EXPECT_EQ(with.status, 0);
  EXPECT_EQ(with.transcript, without.transcript);
  EXPECT_TRUE(with.files == without.files);

  // No data.txt yet: the import's retry question comes as before (declined
  // at the end of the keys), with no warning in front of it.
  const Outcome missing = RunMain({}, Keys({kDefaultAnswers, kEnter}), OneMegabyte);
  EXPECT_EQ(missing.transcript.find("Not enough"), std::string::npos);
  EXPECT_NE(missing.transcript.find("There is no file data.txt"),
            std::string::npos);
}

// The real binary on a tmpfs too small for the estimate but big enough for
// the sample's files.
class DiskSpaceBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LUMBRAK_DATE", "20260101", 1);
    if (mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=512k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs (" << std::strerror(errno)
                   << "); this test needs root";
    }
    mounted_ = true;
    CopyFile(SourceDir() + "/sample/data.txt", dir_.File("data.txt"));
  }
  void TearDown() override {
    if (mounted_ && umount2(dir_.path().c_str(), 0) != 0)
      umount2(dir_.path().c_str(), MNT_DETACH);
  }

  TempDir dir_;
  bool mounted_ = false;
};

TEST_F(DiskSpaceBinaryTest, EscEndsWithStatusOneAndNoFile) {
  const std::string data = ReadFile(dir_.File("data.txt"));
  const RunResult r = RunLumbrak(dir_.path(), Keys({kDefaultAnswers, kEsc}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("\r\nStopped: not enough free disk space, about "
                        "1.1 MB needed, 0.",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(r.err.find('\n', 2), std::string::npos) << "one line";
  EXPECT_NE(r.out.find("Press Enter to go on anyway, Esc to stop."),
            std::string::npos);
  EXPECT_TRUE(FolderFiles(dir_.path()) == (Folder{{"data.txt", data}}));
}

TEST_F(DiskSpaceBinaryTest, EnterWritesWhatARunWithRoomWrites) {
  TempDir roomy;
  CopyFile(SourceDir() + "/sample/data.txt", roomy.File("data.txt"));
  const std::string keys = Keys({kDefaultAnswers, kEnter});
  const RunResult reference = RunLumbrak(roomy.path(), keys);
  ASSERT_EQ(reference.status, 0) << reference.err;
  const RunResult r = RunLumbrak(dir_.path(), Keys({kDefaultAnswers, kEnter, kEnter}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Not enough free disk space"), std::string::npos);
  EXPECT_TRUE(FolderFiles(dir_.path()) == FolderFiles(roomy.path()));
}

}  // namespace
}  // namespace lumbrak::testing
