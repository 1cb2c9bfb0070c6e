// The Windows side of the platform's files, run under Wine or on Windows:
// the same behaviour the program relies on from the POSIX side.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "background/page_buffer.h"
#include "base/file_system.h"
#include "base/wide_text_win.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The fixture is built anew for each test, so a test starts in a TempDir of its own and may rely
// on exact folder listings.
class FileSystemWinTest : public ::testing::Test {
 protected:
  FileSystem& fs_ = PlatformFileSystem();
  TempDir dir_;

  // A gtest ASSERT can't be used in a function that returns a value, so a failed open is only
  // noted here and the test goes on with whatever Open left in the handle.
  FileHandle OpenOk(const std::string& path, OpenMode mode, Locking locking) {
    FileHandle h = kNoFile;
    EXPECT_EQ(fs_.Open(path, mode, locking, &h), 0) << path;
    return h;
  }
};

TEST_F(FileSystemWinTest, BytesGoInAndOutUnchanged) {
  const std::string path = dir_.File("t.dbf");
  // The length is given because the literal holds a NUL, which would otherwise end the string
  // after seven bytes. The Windows C runtime's text mode turns "\n" into "\r\n" and takes 0x1A as
  // the end of the file, so these bytes show any such translation.
  const std::string bytes("a\r\nb\nc\x1a\0d\r", 10);
  FileHandle h = kNoFile;
  ASSERT_EQ(fs_.Create(path, CreateMode::kReadWrite, Locking::kNone, &h), 0);
  size_t done = 0;
  ASSERT_EQ(fs_.Write(h, bytes.data(), bytes.size(), &done), 0);
  EXPECT_EQ(done, bytes.size());
  uint64_t size = 0;
  bool ordinary = false;
  ASSERT_EQ(fs_.Size(h, &size, &ordinary), 0);
  EXPECT_EQ(size, bytes.size());
  EXPECT_TRUE(ordinary);
  // Asks for 15 bytes where the file has 10. Running into the end must give result 0 with the
  // count cut to 10, not an error.
  std::string back(bytes.size() + 5, 'x');
  ASSERT_EQ(fs_.ReadAt(h, 0, back.data(), back.size(), &done), 0);
  EXPECT_EQ(done, bytes.size()) << "a read stops short only at the end";
  EXPECT_EQ(back.substr(0, done), bytes);
  EXPECT_EQ(fs_.Close(h), 0);
  EXPECT_EQ(ReadFile(path), bytes);
}

TEST_F(FileSystemWinTest, PositionalCallsLeaveTheSequentialPosition) {
  const std::string path = dir_.File("p.dat");
  WriteFile(path, "0123456789");
  FileHandle h = OpenOk(path, OpenMode::kReadWrite, Locking::kNone);
  char b[3] = {};
  size_t done = 0;
  // Follow the sequential position: this read moves it from 0 to 2, the two positional calls must
  // leave it there, the next read takes "234" and moves it to 5, and "ab" then replaces "56". On
  // Windows a ReadFile or WriteFile given an offset still moves the position of a synchronous
  // handle, so the position is not kept by itself.
  ASSERT_EQ(fs_.Read(h, b, 2, &done), 0);
  EXPECT_EQ(std::string(b, 2), "01");
  ASSERT_EQ(fs_.WriteAt(h, 8, "XY", 2, &done), 0);
  ASSERT_EQ(fs_.ReadAt(h, 5, b, 3, &done), 0);
  EXPECT_EQ(std::string(b, 3), "567");
  ASSERT_EQ(fs_.Read(h, b, 3, &done), 0);
  EXPECT_EQ(std::string(b, 3), "234");
  ASSERT_EQ(fs_.Write(h, "ab", 2, &done), 0);
  EXPECT_EQ(fs_.Close(h), 0);
  EXPECT_EQ(ReadFile(path), "01234ab7XY");
}

TEST_F(FileSystemWinTest, OffsetsBeyondFourGibibytes) {
  const std::string path = dir_.File("big.dat");
  FileHandle h = kNoFile;
  ASSERT_EQ(fs_.Create(path, CreateMode::kReadWrite, Locking::kNone, &h), 0);
  // This is 4294967313, whose low 32 bits are 17. An offset cut to 32 bits would put "far" at 17,
  // and reading back with the same cut would still find it. The separate read at 17 tells the two
  // apart, since bytes that were never written read as zeros.
  const uint64_t beyond = (uint64_t{1} << 32) + 17;
  size_t done = 0;
  ASSERT_EQ(fs_.WriteAt(h, beyond, "far", 3, &done), 0);
  char b[3] = {};
  ASSERT_EQ(fs_.ReadAt(h, beyond, b, 3, &done), 0);
  EXPECT_EQ(std::string(b, done), "far");
  ASSERT_EQ(fs_.ReadAt(h, 17, b, 3, &done), 0);
  EXPECT_EQ(std::string(b, 3), std::string(3, '\0')) << "not at offset 17";
  uint64_t size = 0;
  bool ordinary = false;
  ASSERT_EQ(fs_.Size(h, &size, &ordinary), 0);
  EXPECT_EQ(size, beyond + 3);
  ASSERT_EQ(fs_.Truncate(h, 5), 0);
  ASSERT_EQ(fs_.Size(h, &size, &ordinary), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(fs_.Close(h), 0);
}

TEST_F(FileSystemWinTest, ExclusiveLockRefusesASecondLockNotAReader) {
  const std::string path = dir_.File("core.dbf");
  WriteFile(path, "table");
  FileHandle locked = OpenOk(path, OpenMode::kReadWrite, Locking::kExclusive);
  FileHandle again = kNoFile;
  // Asks only to read, so the refusal comes from the two exclusive locks meeting and not from the
  // kind of access.
  EXPECT_EQ(fs_.Open(path, OpenMode::kRead, Locking::kExclusive, &again),
            kSharingViolation);
  EXPECT_EQ(fs_.Create(path, CreateMode::kWrite, Locking::kExclusive, &again),
            kSharingViolation);
  EXPECT_EQ(ReadFile(path), "table") << "a refused create cut the file";
  // An unlocked reader still reads the data.
  FileHandle reader = OpenOk(path, OpenMode::kRead, Locking::kNone);
  char b[5];
  size_t done = 0;
  ASSERT_EQ(fs_.ReadAt(reader, 0, b, 5, &done), 0);
  EXPECT_EQ(std::string(b, done), "table");
  EXPECT_EQ(fs_.Close(reader), 0);
  EXPECT_EQ(fs_.Close(locked), 0);
  // Closing releases the lock.
  FileHandle next = OpenOk(path, OpenMode::kRead, Locking::kExclusive);
  EXPECT_EQ(fs_.Close(next), 0);
}

TEST_F(FileSystemWinTest, LockedCreateCutsOnlyOnceLocked) {
  const std::string path = dir_.File("memo.dbt");
  WriteFile(path, "old contents");
  FileHandle h = kNoFile;
  ASSERT_EQ(fs_.Create(path, CreateMode::kReadWrite, Locking::kExclusive, &h),
            0);
  // Starts at 1 so that the 0 expected below must have come from Size.
  uint64_t size = 1;
  bool ordinary = false;
  ASSERT_EQ(fs_.Size(h, &size, &ordinary), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(fs_.Close(h), 0);
}

TEST_F(FileSystemWinTest, TemporaryRenamedOverAnOpenFile) {
  const std::string memo = dir_.File("core.dbt");
  WriteFile(memo, "old memo");
  // Kept open across the rename below. Windows refuses to replace an open file unless its handle
  // shares deletion, so this depends on how Open shares the file.
  FileHandle open_memo = OpenOk(memo, OpenMode::kReadWrite, Locking::kNone);
  std::string temp;
  FileHandle t = kNoFile;
  ASSERT_EQ(fs_.CreateTemporary(memo, &temp, &t), 0);
  // With a start of 0, rfind can match only at the front, so this asks whether the temporary's
  // name begins with the memo's full path. That puts it beside the memo, where a rename doesn't
  // cross volumes.
  EXPECT_EQ(temp.rfind(memo, 0), 0u) << temp;
  EXPECT_NE(temp, memo);
  size_t done = 0;
  ASSERT_EQ(fs_.Write(t, "new memo", 8, &done), 0);
  EXPECT_EQ(fs_.Close(t), 0);
  EXPECT_EQ(fs_.Rename(temp, memo), 0);
  EXPECT_EQ(ReadFile(memo), "new memo");
  EXPECT_FALSE(fs_.IsOrdinaryFile(temp));
  // The handle still open reads the replaced file, as on POSIX.
  char b[8];
  ASSERT_EQ(fs_.ReadAt(open_memo, 0, b, 8, &done), 0);
  EXPECT_EQ(std::string(b, done), "old memo");
  // The listing below comes after this close because a replaced file can live on until its last
  // handle is gone.
  EXPECT_EQ(fs_.Close(open_memo), 0);
  // Nothing of the old file is left in the folder once it is closed.
  std::vector<std::string> names;
  ASSERT_EQ(fs_.ListFolder(dir_.path(), &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"core.dbt"});
  // A second temporary beside the same file gets a name of its own.
  std::string t1, t2;
  FileHandle h1 = kNoFile, h2 = kNoFile;
  ASSERT_EQ(fs_.CreateTemporary(memo, &t1, &h1), 0);
  ASSERT_EQ(fs_.CreateTemporary(memo, &t2, &h2), 0);
  EXPECT_NE(t1, t2);
  EXPECT_EQ(fs_.Close(h1), 0);
  EXPECT_EQ(fs_.Close(h2), 0);
  EXPECT_EQ(fs_.Remove(t1), 0);
  EXPECT_EQ(fs_.Remove(t2), 0);
}

TEST_F(FileSystemWinTest, RemovedWhileOpenGoesAtTheLatestWhenClosed) {
  // A temporary file given up is removed before its handle closes.
  std::string temp;
  FileHandle t = kNoFile;
  ASSERT_EQ(fs_.CreateTemporary(dir_.File("core.dbt"), &temp, &t), 0);
  size_t done = 0;
  ASSERT_EQ(fs_.Write(t, "lost", 4, &done), 0);
  // Removing must succeed while the handle is open, and the handle must still take writes
  // afterwards. The folder is listed only after the close, as Windows may keep the entry of a
  // deleted file until then.
  EXPECT_EQ(fs_.Remove(temp), 0);
  ASSERT_EQ(fs_.Write(t, "more", 4, &done), 0);
  EXPECT_EQ(fs_.Close(t), 0);
  std::vector<std::string> names;
  ASSERT_EQ(fs_.ListFolder(dir_.path(), &names), 0);
  // Comparing with an empty list also shows that ListFolder leaves out "." and "..".
  EXPECT_EQ(names, std::vector<std::string>{});
}

TEST_F(FileSystemWinTest, ErrorsAsErrnoValues) {
  FileHandle h = kNoFile;
  // Windows has separate codes for a missing file and for a missing folder on the way to it. This
  // case and the next cover one each, and both must come out as ENOENT.
  EXPECT_EQ(fs_.Open(dir_.File("missing.dbf"), OpenMode::kRead,
                     Locking::kNone, &h),
            ENOENT);
  EXPECT_EQ(fs_.Create(dir_.File("no/such/folder.dbf"), CreateMode::kWrite,
                       Locking::kNone, &h),
            ENOENT);
  EXPECT_EQ(fs_.Remove(dir_.File("missing.dbf")), ENOENT);
  EXPECT_EQ(fs_.Rename(dir_.File("missing.dbf"), dir_.File("x.dbf")), ENOENT);
  std::vector<std::string> names;
  EXPECT_EQ(fs_.ListFolder(dir_.File("nope"), &names), ENOENT);
}

TEST_F(FileSystemWinTest, FolderQuestions) {
  WriteFile(dir_.File("data.txt"), "x");
  WriteFile(dir_.File("core.dbf"), "y");
  std::vector<std::string> names;
  ASSERT_EQ(fs_.ListFolder(dir_.path(), &names), 0);
  // Sorted first, so the test doesn't depend on the order in which the folder is listed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"core.dbf", "data.txt"}));
  EXPECT_TRUE(fs_.IsOrdinaryFile(dir_.File("data.txt")));
  EXPECT_FALSE(fs_.IsOrdinaryFile(dir_.path()));
  EXPECT_FALSE(fs_.IsOrdinaryFile(dir_.File("missing")));
  // One file under two spellings, so comparing the names as text would give the wrong answer.
  EXPECT_TRUE(fs_.SameFile(dir_.File("data.txt"),
                           dir_.path() + "/./data.txt"));
  EXPECT_FALSE(fs_.SameFile(dir_.File("data.txt"), dir_.File("core.dbf")));
  // With no file behind either name there is nothing to compare but the names: equal ones count as
  // the same file, different ones don't.
  EXPECT_TRUE(fs_.SameFile("missing", "missing"));
  EXPECT_FALSE(fs_.SameFile("missing", "other"));
  // A folder opens, and is told apart from a file.
  FileHandle h = kNoFile;
  // CreateFile opens a folder only with FILE_FLAG_BACKUP_SEMANTICS, so this needs more than the
  // plain way of opening a file.
  ASSERT_EQ(fs_.Open(dir_.path(), OpenMode::kRead, Locking::kNone, &h), 0);
  uint64_t size = 0;
  // Starts as true so that the false expected below must come from the call.
  bool ordinary = true;
  ASSERT_EQ(fs_.Size(h, &size, &ordinary), 0);
  EXPECT_FALSE(ordinary);
  EXPECT_EQ(fs_.Close(h), 0);
  // The same by name, without opening.
  ASSERT_EQ(fs_.FileSize(dir_.File("data.txt"), &size, &ordinary), 0);
  EXPECT_EQ(size, 1u);
  EXPECT_TRUE(ordinary);
  ASSERT_EQ(fs_.FileSize(dir_.path(), &size, &ordinary), 0);
  EXPECT_FALSE(ordinary);
  EXPECT_EQ(fs_.FileSize(dir_.File("missing"), &size, &ordinary), ENOENT);
}

// The folder lock refuses a second holder and leaves nothing behind once
// its handle closes.
TEST_F(FileSystemWinTest, AFolderHasOneHolderAndNoFileIsLeft) {
  FileHandle first = kNoFile;
  ASSERT_EQ(fs_.LockFolder(dir_.path(), &first), 0);
  FileHandle second = kNoFile;
  EXPECT_EQ(fs_.LockFolder(dir_.path(), &second), kSharingViolation);
  EXPECT_EQ(fs_.Close(first), 0);
  std::vector<std::string> names;
  ASSERT_EQ(fs_.ListFolder(dir_.path(), &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{});
  // The handle variable refused above now gets the lock, which shows that closing the first holder
  // was enough to free the folder.
  ASSERT_EQ(fs_.LockFolder(dir_.path(), &second), 0);
  EXPECT_EQ(fs_.Close(second), 0);
  // Only a failure is asked for here, not a particular code.
  EXPECT_NE(fs_.LockFolder(dir_.File("none"), &second), 0);
}

TEST_F(FileSystemWinTest, SyncsFilesAndFolders) {
  WriteFile(dir_.File("core.dbf"), "bytes");
  EXPECT_EQ(fs_.Sync(dir_.File("core.dbf")), 0);
  // Sync takes a name instead of a handle, and that name may be a folder's.
  EXPECT_EQ(fs_.Sync(dir_.path()), 0);
  EXPECT_EQ(fs_.Sync(dir_.File("none")), ENOENT);
  EXPECT_EQ(ReadFile(dir_.File("core.dbf")), "bytes");
}

// The child half of the test below: holds the folder named in the
// environment until it is killed.
constexpr const char* kHoldFolder = "LUMBRAK_TEST_HOLD_FOLDER";

// The test starts its own program as the child, and the environment variable decides which half
// runs. The child branch comes before the TempDir, so the child makes no folder of its own.
TEST(FolderLockWinTest, AKilledHolderLetsTheFolderGo) {
  if (const char* held = std::getenv(kHoldFolder)) {
    // The parent's own looks at the lock may hold it for a moment.
    FileHandle h = kNoFile;
    for (int i = 0; PlatformFileSystem().LockFolder(held, &h) != 0; ++i) {
      // After 100 pauses of 10 ms, about a second, the child gives up. The parent notices through
      // the process handle and stops waiting.
      if (i == 100) ExitProcess(3);
      Sleep(10);
    }
    // Never returns, so the lock can end only with the process and not through a Close.
    for (;;) Sleep(1000);
  }
  TempDir dir;
  FileSystem& fs = PlatformFileSystem();
  ASSERT_TRUE(SetEnvironmentVariableA(kHoldFolder, dir.path().c_str()));
  char self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
  // The quotes keep a program path with spaces in one piece, and the filter keeps the child from
  // running the other tests.
  std::string command = std::string("\"") + self +
                        "\" --gtest_filter=FolderLockWinTest.*";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  const bool started =
      CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                     nullptr, nullptr, &startup, &child);
  // The child already has its copy of the environment. Clearing comes before the ASSERT, which may
  // leave the test: with the variable still set, a repeated run in this process would take the
  // child branch and never end.
  SetEnvironmentVariableA(kHoldFolder, nullptr);
  ASSERT_TRUE(started);
  // Wait until the child holds the folder (or has ended).
  FileHandle h = kNoFile;
  int r = 0;
  for (int i = 0; i < 1000; ++i) {
    // Getting the lock means the child doesn't hold it yet, so it is given back at once to let the
    // child in. The wait below is both the 10 ms pause and the check for a child that ended early.
    // In that case r stays 0 and the expectation after the loop fails.
    r = fs.LockFolder(dir.path(), &h);
    if (r != 0) break;
    fs.Close(h);
    if (WaitForSingleObject(child.hProcess, 10) == WAIT_OBJECT_0) break;
  }
  EXPECT_EQ(r, kSharingViolation);
  TerminateProcess(child.hProcess, 9);
  // TerminateProcess only starts the ending. Without this wait the lock below could still meet the
  // dying child's handles.
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  ASSERT_EQ(fs.LockFolder(dir.path(), &h), 0);
  EXPECT_EQ(fs.Close(h), 0);
  std::vector<std::string> names;
  ASSERT_EQ(fs.ListFolder(dir.path(), &names), 0);
  // Even a holder that never closed its handle must leave no file behind.
  EXPECT_EQ(names, std::vector<std::string>{});
}

// Writes past the system's cache, mixed with ordinary ones on the same
// locked file, from several threads as the page writers make them: a direct
// write over a block the cache still holds from an ordinary write, an
// ordinary write into a block written directly, the file's last partial
// block written the ordinary way. The bytes are those of ordinary writes
// alone. LUMBRAK_DIRECT_IO=on must have them taken, =off refused; a
// refused write places nothing. A misaligned one refuses the file for good.
// Once closed, no handle of the file is left open (an open that shares
// nothing succeeds).
TEST_F(FileSystemWinTest, WritesPastTheCacheMixWithOrdinaryOnes) {
  const char* mode = std::getenv("LUMBRAK_DIRECT_IO");
  const std::string wanted = mode == nullptr ? "" : mode;
  const std::string path = dir_.File("core.dbf");
  FileHandle h = kNoFile;
  ASSERT_EQ(fs_.Create(path, CreateMode::kReadWrite, Locking::kExclusive, &h),
            0);
  constexpr size_t kBlock = kDirectAlignment;
  constexpr int kThreads = 4;
  constexpr int kBlocksEach = 8;
  constexpr size_t kWhole = kThreads * kBlocksEach * kBlock;
  std::string expected(kWhole + 3, '\0');
  size_t done = 0;
  // Ordinary bytes first, in a block a direct write then covers, and the
  // tail beyond the whole blocks.
  ASSERT_EQ(fs_.WriteAt(h, kBlock + 10, "qq", 2, &done), 0);
  ASSERT_EQ(fs_.WriteAt(h, kWhole, "xyz", 3, &done), 0);
  expected.replace(kWhole, 3, "xyz");
  std::vector<PageBuffer> buffers;
  for (int t = 0; t < kThreads; ++t) {
    buffers.push_back(NewPageBuffer(kBlocksEach * kBlock));
    std::memset(buffers.back().get(), 'a' + t, kBlocksEach * kBlock);
    expected.replace(t * kBlocksEach * kBlock, kBlocksEach * kBlock,
                     kBlocksEach * kBlock, static_cast<char>('a' + t));
  }
  // Each thread writes its blocks one by one, so that the first direct
  // writes of the file come from several threads at once.
  std::vector<int> taken(kThreads, 0), refused(kThreads, 0),
      failed(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int b = 0; b < kBlocksEach; ++b) {
        const uint64_t offset =
            (static_cast<uint64_t>(t) * kBlocksEach + b) * kBlock;
        const uint8_t* data = buffers[t].get() + b * kBlock;
        size_t n = 0;
        const int err = fs_.WriteAtDirect(h, offset, data, kBlock, &n);
        if (err == kDirectRefused && n == 0 &&
            fs_.WriteAt(h, offset, data, kBlock, &n) == 0) {
          ++refused[t];
        } else if (err == 0 && n == kBlock) {
          ++taken[t];
        } else {
          ++failed[t];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  int all_taken = 0, all_refused = 0, all_failed = 0;
  for (int t = 0; t < kThreads; ++t) {
    all_taken += taken[t];
    all_refused += refused[t];
    all_failed += failed[t];
  }
  EXPECT_EQ(all_failed, 0);
  if (wanted == "on") {
    EXPECT_EQ(all_taken, kThreads * kBlocksEach);
  }
  if (wanted == "off") {
    EXPECT_EQ(all_refused, kThreads * kBlocksEach);
  }
  // The direct bytes read back through the cache, an ordinary write into a
  // block written directly, then a direct one over it again.
  char got[4] = {};
  ASSERT_EQ(fs_.ReadAt(h, kBlock + 9, got, 4, &done), 0);
  EXPECT_EQ(std::string(got, 4), "aaaa");
  ASSERT_EQ(fs_.WriteAt(h, 2 * kBlock + 1, "r", 1, &done), 0);
  expected[2 * kBlock + 1] = 'r';
  PageBuffer z = NewPageBuffer(kBlock);
  std::memset(z.get(), 'z', kBlock);
  int err = fs_.WriteAtDirect(h, kBlock, z.get(), kBlock, &done);
  if (err == kDirectRefused) {
    EXPECT_NE(wanted, "on");
    err = fs_.WriteAt(h, kBlock, z.get(), kBlock, &done);
  }
  ASSERT_EQ(err, 0);
  expected.replace(kBlock, kBlock, kBlock, 'z');
  ASSERT_EQ(fs_.ReadAt(h, kBlock, got, 4, &done), 0);
  EXPECT_EQ(std::string(got, 4), "zzzz");
  // A write the file system takes no direct way (not aligned) is refused,
  // and the file is refused from then on.
  if (wanted == "on") {
    EXPECT_EQ(fs_.WriteAtDirect(h, 1, z.get(), kBlock, &done), kDirectRefused);
    EXPECT_EQ(fs_.WriteAtDirect(h, 0, z.get(), kBlock, &done), kDirectRefused);
    EXPECT_EQ(done, 0u);
  }
  EXPECT_EQ(fs_.Close(h), 0);
  HANDLE alone = CreateFileW(WideFromUtf8(path).c_str(),
                             GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(alone, INVALID_HANDLE_VALUE) << "a handle of the file is open";
  if (alone != INVALID_HANDLE_VALUE) CloseHandle(alone);
  const std::string got_bytes = ReadFile(path);
  ASSERT_EQ(got_bytes.size(), expected.size());
  const auto differ = std::mismatch(got_bytes.begin(), got_bytes.end(),
                                    expected.begin());
  EXPECT_TRUE(differ.first == got_bytes.end())
      << "first difference at byte " << (differ.first - got_bytes.begin());
}

TEST_F(FileSystemWinTest, FreeSpaceOfAFolderAndOfNone) {
  uint64_t free_bytes = 0;
  ASSERT_EQ(fs_.FreeSpace(dir_.path(), &free_bytes), 0);
  EXPECT_GT(free_bytes, 0u);
  // An upper bound of 2^60 bytes catches a count that is filled in wrongly, which a test for more
  // than zero would let through.
  EXPECT_LT(free_bytes, uint64_t{1} << 60);
  // The working folder's disk, named by ".".
  uint64_t here = 0;
  EXPECT_EQ(fs_.FreeSpace(".", &here), 0);
  EXPECT_GT(here, 0u);
  EXPECT_NE(fs_.FreeSpace(dir_.File("none"), &free_bytes), 0);
}

}  // namespace
}  // namespace lumbrak
