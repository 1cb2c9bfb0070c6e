/*
 * Checks the fault-injecting file system on real files in temporary folders. Each test builds its
 * own instance, so tallies and records start empty, then arms a fault, makes calls and compares
 * the returned errors with the bytes on disk and the recorded calls. WritePieces supplies a fixed
 * pattern of one create, one write per piece and one close, from which the expected counts and
 * positions follow.
 */
#include "tests/fault_injecting_file_system.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_util.h"

namespace lumbrak::testing {
namespace {

// Creates `path` through `fs` and writes `pieces` one call each; the errors
// of the writes in order.
std::vector<int> WritePieces(FileSystem& fs, const std::string& path,
                             const std::vector<std::string>& pieces) {
  FileHandle h = kNoFile;
  EXPECT_EQ(fs.Create(path, CreateMode::kWrite, Locking::kNone, &h), 0);
  std::vector<int> errors;
  for (const std::string& p : pieces) {
    size_t done = 0;
    // Errors are collected, not asserted, so the pieces after a failed one are still written and
    // show whether the fault lasts.
    errors.push_back(fs.Write(h, p.data(), p.size(), &done));
  }
  EXPECT_EQ(fs.Close(h), 0);
  return errors;
}

TEST(FaultInjectingFileSystemTest, FailsTheNthCallOfItsKindOnlyOrFromThenOn) {
  struct Case {
    bool persistent;
    std::vector<int> errors;
    std::string file;
  };
  // The write of "b" is struck and places nothing. A single fault lets "c" follow "a" directly,
  // giving "ac"; a persistent one stops "c" as well, leaving "a".
  const Case cases[] = {
      {false, {0, ENOSPC, 0}, "ac"},
      {true, {0, ENOSPC, ENOSPC}, "a"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    FaultInjectingFileSystem fs;
    fs.Inject(
        Fault{.call = FsCall::kWrite, .nth = 2, .persistent = c.persistent});
    EXPECT_EQ(WritePieces(fs, dir.File("f"), {"a", "b", "c"}), c.errors);
    EXPECT_EQ(ReadFile(dir.File("f")), c.file);
    // Struck writes count too, so both cases give 3.
    EXPECT_EQ(fs.count(FsCall::kWrite), 3);
    EXPECT_EQ(fs.count(FsCall::kCreate), 1);
    EXPECT_EQ(fs.first_failure(), 2);  // create, write, write
  }
}

TEST(FaultInjectingFileSystemTest, AShortWritePlacesHalfAndSaysHowMuch) {
  TempDir dir;
  FaultInjectingFileSystem fs;
  // nth stays at 1 and the fault is not persistent, so it is spent after the first write and the
  // second needs no Lift.
  fs.Inject(Fault{.call = FsCall::kWrite, .short_write = true});
  FileHandle h = kNoFile;
  ASSERT_EQ(
      fs.Create(dir.File("f"), CreateMode::kReadWrite, Locking::kNone, &h), 0);
  // A value no write here can give, so the check for 3 shows that `done` was really set.
  size_t done = 99;
  EXPECT_EQ(fs.WriteAt(h, 0, "abcdef", 6, &done), ENOSPC);
  EXPECT_EQ(done, 3u);
  // The rest goes on from there once the disk has room.
  EXPECT_EQ(fs.WriteAt(h, 3, "def", 3, &done), 0);
  EXPECT_EQ(fs.Close(h), 0);
  EXPECT_EQ(ReadFile(dir.File("f")), "abcdef");
}

TEST(FaultInjectingFileSystemTest, ALockIsCountedAfterItsOpenAndCanFail) {
  TempDir dir;
  // The file needs contents beforehand, or a create that cut it would go unnoticed.
  WriteFile(dir.File("t.dbf"), "table");
  FaultInjectingFileSystem fs;
  fs.Inject(Fault{.call = FsCall::kLock, .error = kSharingViolation});
  FileHandle h = kNoFile;
  // The open itself is counted and passes; the lock counted right after it is the first of its
  // kind and is struck.
  EXPECT_EQ(
      fs.Open(dir.File("t.dbf"), OpenMode::kReadWrite, Locking::kExclusive, &h),
      kSharingViolation);
  // An exclusive create fails before it cuts the file.
  fs.Inject(Fault{.call = FsCall::kLock, .error = kSharingViolation});
  EXPECT_EQ(fs.Create(dir.File("t.dbf"), CreateMode::kReadWrite,
                      Locking::kExclusive, &h),
            kSharingViolation);
  EXPECT_EQ(ReadFile(dir.File("t.dbf")), "table");
  fs.Lift();
  ASSERT_EQ(
      fs.Open(dir.File("t.dbf"), OpenMode::kRead, Locking::kExclusive, &h), 0);
  EXPECT_EQ(fs.Close(h), 0);
  // The two struck calls hand out no handle, so the list holds a single close, that of the last
  // open. Struck locks are listed like the one that succeeds.
  std::vector<FsCall> kinds;
  for (const FsCallRecord& c : fs.calls()) kinds.push_back(c.call);
  EXPECT_EQ(kinds,
            (std::vector<FsCall>{FsCall::kOpen, FsCall::kLock, FsCall::kCreate,
                                 FsCall::kLock, FsCall::kOpen, FsCall::kLock,
                                 FsCall::kClose}));
}

TEST(FaultInjectingFileSystemTest, CountsFromTheInjectionAndOnlyItsFile) {
  TempDir dir;
  FaultInjectingFileSystem fs;
  // These two writes come before the injection; if they counted for the fault, its second call
  // would already be past.
  EXPECT_EQ(WritePieces(fs, dir.File("a"), {"1", "2"}),
            (std::vector<int>{0, 0}));
  Fault fault{.call = FsCall::kWrite, .nth = 2, .error = EIO};
  fault.path = dir.File("b");
  fs.Inject(fault);
  // Three writes on another file while the fault is armed: none is struck, and none uses up its
  // count.
  EXPECT_EQ(WritePieces(fs, dir.File("a"), {"1", "2", "3"}),
            (std::vector<int>{0, 0, 0}));
  // The second write on b is the second that matches, although it is the seventh write in all.
  EXPECT_EQ(WritePieces(fs, dir.File("b"), {"1", "2", "3"}),
            (std::vector<int>{0, EIO, 0}));
  // 2 + 3 + 3: the tally by kind ignores the fault's path and the moment of injection.
  EXPECT_EQ(fs.count(FsCall::kWrite), 8);
}

TEST(FaultInjectingFileSystemTest, RecordsTheFileOfEveryCall) {
  TempDir dir;
  FaultInjectingFileSystem fs;
  const std::string a = dir.File("a.dbt");
  FileHandle h = kNoFile;
  std::string temp;
  ASSERT_EQ(fs.CreateTemporary(a, &temp, &h), 0);
  size_t done = 0;
  EXPECT_EQ(fs.WriteAt(h, 0, "x", 1, &done), 0);
  EXPECT_EQ(fs.Truncate(h, 4), 0);
  EXPECT_EQ(fs.Close(h), 0);
  EXPECT_EQ(fs.Rename(temp, a), 0);
  EXPECT_EQ(fs.Remove(a), 0);
  EXPECT_FALSE(FileExists(a));
  ASSERT_EQ(fs.calls().size(), 6u);
  EXPECT_TRUE(fs.calls()[0].temporary);
  // Create, write, truncate and close carry the temporary file's real name, not the name of `a` it
  // was asked for. The last three know it only through the handle.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(fs.calls()[i].path, temp) << i;
  // A rename is recorded under its new name, with the old one in from_path.
  EXPECT_EQ(fs.calls()[4].path, a);
  EXPECT_EQ(fs.calls()[4].from_path, temp);
  EXPECT_EQ(fs.calls()[5].call, FsCall::kRemove);
  EXPECT_EQ(fs.first_failure(), -1);
}

TEST(FaultInjectingFileSystemTest, ReportsTheFreeSpaceItIsGiven) {
  TempDir dir;
  FaultInjectingFileSystem fs;
  uint64_t bytes = 0;
  ASSERT_EQ(fs.FreeSpace(dir.path(), &bytes), 0);
  EXPECT_GT(bytes, 0u);  // the real disk's, until a test sets it
  fs.SetFreeSpace(12345);
  ASSERT_EQ(fs.FreeSpace(dir.path(), &bytes), 0);
  EXPECT_EQ(bytes, 12345u);
  fs.FailFreeSpace(EIO);
  EXPECT_EQ(fs.FreeSpace(dir.path(), &bytes), EIO);
  // Zero is a real answer, a full disk, and not the same as no size set. Setting it also clears
  // the error from the step before.
  fs.SetFreeSpace(0);
  ASSERT_EQ(fs.FreeSpace(dir.path(), &bytes), 0);
  EXPECT_EQ(bytes, 0u);
  // Asking is no file call: nothing is counted or recorded.
  EXPECT_TRUE(fs.calls().empty());
}

}  // namespace
}  // namespace lumbrak::testing
