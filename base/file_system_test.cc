#include "base/file_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "background/page_buffer.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(PlatformFileSystemTest, ReadsStopShortOnlyAtTheEnd) {
  TempDir dir;
  WriteFile(dir.File("f"), "0123456789");
  FileSystem& fs = PlatformFileSystem();
  FileHandle h = kNoFile;
  ASSERT_EQ(fs.Open(dir.File("f"), OpenMode::kRead, Locking::kNone, &h), 0);
  char buf[16] = {};
  size_t done = 0;
  // Sixteen bytes are asked for at offset 7 of a ten-byte file, so only three are left. A short
  // read at the end counts as success, and `done` alone tells how much of `buf` is valid.
  EXPECT_EQ(fs.ReadAt(h, 7, buf, sizeof buf, &done), 0);
  EXPECT_EQ(std::string(buf, done), "789");
  // Positional reads leave the sequential position alone.
  EXPECT_EQ(fs.Read(h, buf, 4, &done), 0);
  EXPECT_EQ(std::string(buf, done), "0123");
  // The read before took bytes 0 to 3, so this one starts at 4 and gets the remaining six.
  EXPECT_EQ(fs.Read(h, buf, sizeof buf, &done), 0);
  EXPECT_EQ(std::string(buf, done), "456789");
  // Reading at the end is no error either: callers recognise the end by 0 with `done` at 0.
  EXPECT_EQ(fs.Read(h, buf, sizeof buf, &done), 0);
  EXPECT_EQ(done, 0u);
  // A read-only file takes no writes.
  EXPECT_NE(fs.Write(h, "x", 1, &done), 0);
  EXPECT_EQ(fs.Close(h), 0);

  EXPECT_EQ(fs.Open(dir.File("missing"), OpenMode::kRead, Locking::kNone, &h),
            ENOENT);
}

TEST(PlatformFileSystemTest, CreateCutsWritesAtOffsetsAndTruncates) {
  TempDir dir;
  const std::string path = dir.File("f");
  WriteFile(path, "old contents");
  FileSystem& fs = PlatformFileSystem();
  FileHandle h = kNoFile;
  ASSERT_EQ(fs.Create(path, CreateMode::kReadWrite, Locking::kNone, &h), 0);
  // Both start at values the checks below reject, so a Size that returned 0 without filling them
  // in would be noticed.
  uint64_t size = 99;
  bool ordinary = false;
  ASSERT_EQ(fs.Size(h, &size, &ordinary), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(ordinary);
  size_t done = 0;
  // The write at 4 comes first, into an empty file, so it has to land beyond the end. The write at
  // 0 then fills the gap, giving "headtail", and cutting that to six bytes leaves "headta".
  EXPECT_EQ(fs.WriteAt(h, 4, "tail", 4, &done), 0);
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(fs.WriteAt(h, 0, "head", 4, &done), 0);
  EXPECT_EQ(fs.Truncate(h, 6), 0);
  EXPECT_EQ(fs.Close(h), 0);
  EXPECT_EQ(ReadFile(path), "headta");
}

// Writes past the kernel's cache, mixed with ordinary ones on the same
// file: a direct write over a block whose bytes the kernel still holds from
// an ordinary write, an ordinary write after a direct one, the file's last
// partial block written the ordinary way. The bytes are those of ordinary
// writes alone. LUMBRAK_DIRECT_IO=on must have them taken (every file
// system this is tested on takes them), =off refused; either way a
// refused write places nothing.
TEST(PlatformFileSystemTest, WritesPastTheCacheMixWithOrdinaryOnes) {
  const char* mode = std::getenv("LUMBRAK_DIRECT_IO");
  const std::string wanted = mode == nullptr ? "" : mode;
  TempDir dir;
  const std::string path = dir.File("f");
  FileSystem& fs = PlatformFileSystem();
  FileHandle h = kNoFile;
  ASSERT_EQ(fs.Create(path, CreateMode::kReadWrite, Locking::kNone, &h), 0);
  constexpr size_t kBlock = kDirectAlignment;
  PageBuffer a = NewPageBuffer(3 * kBlock);
  PageBuffer b = NewPageBuffer(kBlock);
  std::memset(a.get(), 'a', 3 * kBlock);
  std::memset(b.get(), 'b', kBlock);
  std::string expected(3 * kBlock + 3, 'a');
  size_t done = 0;
  // Ordinary bytes first, in a block the direct write then covers, and the
  // tail beyond it.
  ASSERT_EQ(fs.WriteAt(h, kBlock + 10, "qq", 2, &done), 0);
  ASSERT_EQ(fs.WriteAt(h, 3 * kBlock, "xyz", 3, &done), 0);
  expected.replace(3 * kBlock, 3, "xyz");
  auto direct = [&](uint64_t offset, const void* data, size_t len) {
    const int err = fs.WriteAtDirect(h, offset, data, len, &done);
    if (err == kDirectRefused) {
      EXPECT_EQ(done, 0u);
      EXPECT_NE(wanted, "on") << "a direct write refused";
      ASSERT_EQ(fs.WriteAt(h, offset, data, len, &done), 0);
      return;
    }
    ASSERT_EQ(err, 0);
    EXPECT_NE(wanted, "off") << "a direct write taken though switched off";
    EXPECT_EQ(done, len);
  };
  direct(0, a.get(), 3 * kBlock);
  // The direct bytes read back through the cache, then an ordinary write
  // into a block written directly, then a direct one over it again.
  char got[4] = {};
  ASSERT_EQ(fs.ReadAt(h, kBlock + 9, got, 4, &done), 0);
  EXPECT_EQ(std::string(got, 4), "aaaa");
  ASSERT_EQ(fs.WriteAt(h, 2 * kBlock + 1, "r", 1, &done), 0);
  direct(kBlock, b.get(), kBlock);
  expected.replace(kBlock, kBlock, std::string(kBlock, 'b'));
  expected[2 * kBlock + 1] = 'r';
  // Pieces of two buffers, one after another, as one write beyond a gap.
  const FileSystem::DirectPiece pieces[] = {{b.get(), kBlock},
                                            {a.get(), 2 * kBlock}};
  const int err = fs.WriteAtDirectPieces(h, 4 * kBlock, pieces, 2, &done);
  if (err == kDirectRefused) {
    EXPECT_EQ(done, 0u);
    EXPECT_NE(wanted, "on") << "a gathered direct write refused";
    ASSERT_EQ(fs.WriteAt(h, 4 * kBlock, b.get(), kBlock, &done), 0);
    ASSERT_EQ(fs.WriteAt(h, 5 * kBlock, a.get(), 2 * kBlock, &done), 0);
  } else {
    ASSERT_EQ(err, 0);
    EXPECT_NE(wanted, "off") << "a direct write taken though switched off";
    EXPECT_EQ(done, 3 * kBlock);
  }
  expected.resize(4 * kBlock, '\0');
  expected += std::string(kBlock, 'b') + std::string(2 * kBlock, 'a');
  // A write the file system takes no direct way (not aligned) is refused,
  // and the file is refused from then on.
  if (wanted == "on") {
    EXPECT_EQ(fs.WriteAtDirect(h, 1, a.get(), kBlock, &done), kDirectRefused);
    EXPECT_EQ(fs.WriteAtDirect(h, 0, a.get(), kBlock, &done), kDirectRefused);
    EXPECT_EQ(done, 0u);
  }
  EXPECT_EQ(fs.Close(h), 0);
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(PlatformFileSystemTest, TheExclusiveLockRefusesASecondHolder) {
  TempDir dir;
  const std::string path = dir.File("t.dbf");
  WriteFile(path, "in use");
  FileSystem& fs = PlatformFileSystem();
  FileHandle held = kNoFile;
  // Both holders are in this one process, so the lock has to belong to the open handle. A lock
  // owned by the process, as POSIX fcntl record locks are, would let the second open through.
  ASSERT_EQ(fs.Open(path, OpenMode::kReadWrite, Locking::kExclusive, &held), 0);
  FileHandle h = kNoFile;
  EXPECT_EQ(fs.Open(path, OpenMode::kReadWrite, Locking::kExclusive, &h),
            kSharingViolation);
  // A create that asks for the lock leaves a file in use as it is.
  EXPECT_EQ(fs.Create(path, CreateMode::kReadWrite, Locking::kExclusive, &h),
            kSharingViolation);
  EXPECT_EQ(ReadFile(path), "in use");
  // Without the lock the file opens.
  ASSERT_EQ(fs.Open(path, OpenMode::kRead, Locking::kNone, &h), 0);
  EXPECT_EQ(fs.Close(h), 0);

  EXPECT_EQ(fs.Close(held), 0);  // releases the lock
  ASSERT_EQ(fs.Create(path, CreateMode::kReadWrite, Locking::kExclusive, &h),
            0);
  EXPECT_EQ(ReadFile(path), "");  // cut once held
  EXPECT_EQ(fs.Close(h), 0);
}

// The folder lock makes no file, refuses a second holder (in this process
// or another), and goes with its handle or with a killed process.
TEST(PlatformFileSystemTest, AFolderHasOneHolderUntilItsHandleOrProcessEnds) {
  TempDir dir;
  FileSystem& fs = PlatformFileSystem();
  FileHandle first = kNoFile;
  ASSERT_EQ(fs.LockFolder(dir.path(), &first), 0);
  FileHandle second = kNoFile;
  EXPECT_EQ(fs.LockFolder(dir.path(), &second), kSharingViolation);
  std::vector<std::string> names;
  // Listed while the lock is held, since a lock file would show up only now. The message's
  // names.front() is evaluated only on failure, when the list has an entry.
  ASSERT_EQ(fs.ListFolder(dir.path(), &names), 0);
  EXPECT_TRUE(names.empty()) << names.front();
  EXPECT_EQ(fs.Close(first), 0);
  ASSERT_EQ(fs.LockFolder(dir.path(), &second), 0);
  EXPECT_EQ(fs.Close(second), 0);
  EXPECT_EQ(fs.LockFolder(dir.File("none"), &second), ENOENT);

  // The pipe tells the parent that the child has tried the lock. Without it the check below could
  // run before the child got there.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The parent has closed its own folder lock by now, so the child inherits none and has to take
  // one itself.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileHandle h = kNoFile;
    // The child reports through one byte, 1 for locked and 0 for refused, and leaves the judging
    // to the parent's test assertions.
    const char ok = PlatformFileSystem().LockFolder(dir.path(), &h) == 0;
    (void)!write(ready[1], &ok, 1);
    // The child must not fall through into the parent's half of the test. It keeps the lock until
    // the signal ends it, so no Close runs on its side.
    for (;;) pause();
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(fs.LockFolder(dir.path(), &second), kSharingViolation);
  kill(child, SIGKILL);
  int status = 0;
  // kill only sends the signal. Waiting for the child makes sure that its handles are gone before
  // the folder is locked again.
  waitpid(child, &status, 0);
  close(ready[0]);
  close(ready[1]);
  ASSERT_EQ(fs.LockFolder(dir.path(), &second), 0);
  EXPECT_EQ(fs.Close(second), 0);
}

TEST(PlatformFileSystemTest, SyncsFilesAndFolders) {
  TempDir dir;
  WriteFile(dir.File("f"), "bytes");
  FileSystem& fs = PlatformFileSystem();
  // Starting a sync is only a hint: for a file, a folder or nothing.
  fs.StartSync(dir.File("f"));
  fs.StartSync(dir.path());
  fs.StartSync(dir.File("none"));
  EXPECT_EQ(fs.Sync(dir.File("f")), 0);
  EXPECT_EQ(fs.Sync(dir.path()), 0);
  // Unlike StartSync, which returns nothing to check here, Sync reports a missing path.
  EXPECT_EQ(fs.Sync(dir.File("none")), ENOENT);
  EXPECT_EQ(ReadFile(dir.File("f")), "bytes");
}

TEST(PlatformFileSystemTest, ATemporaryFileTakesThePlaceOfTheOldOne) {
  TempDir dir;
  const std::string path = dir.File("core.dbt");
  WriteFile(path, "old");
  // An unusual mode, so that finding it on the temporary file below shows it was taken from the
  // file being replaced and is not a common default.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  FileSystem& fs = PlatformFileSystem();
  std::string temp;
  FileHandle h = kNoFile;
  ASSERT_EQ(fs.CreateTemporary(path, &temp, &h), 0);
  // rfind with position 0 can match only at the very start, which makes this a prefix test. The
  // prefix also puts the temporary file in the same folder as the old one, so the rename stays
  // within one file system.
  EXPECT_EQ(temp.rfind(path + ".", 0), 0u) << temp;
  size_t done = 0;
  EXPECT_EQ(fs.Write(h, "new", 3, &done), 0);
  EXPECT_EQ(fs.Close(h), 0);
  struct stat st;
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode holds along with the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(fs.Rename(temp, path), 0);
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_FALSE(FileExists(temp));
  EXPECT_EQ(fs.Remove(path), 0);
  EXPECT_EQ(fs.Remove(path), ENOENT);
}

TEST(PlatformFileSystemTest, NamesFoldersAndSameFiles) {
  TempDir dir;
  WriteFile(dir.File("a.txt"), "a");
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  FileSystem& fs = PlatformFileSystem();
  EXPECT_TRUE(fs.IsOrdinaryFile(dir.File("a.txt")));
  EXPECT_FALSE(fs.IsOrdinaryFile(dir.File("sub")));
  EXPECT_FALSE(fs.IsOrdinaryFile(dir.File("none")));
  uint64_t size = 0;
  bool ordinary = false;
  ASSERT_EQ(fs.FileSize(dir.File("a.txt"), &size, &ordinary), 0);
  EXPECT_EQ(size, 1u);
  EXPECT_TRUE(ordinary);
  // Asking about a folder succeeds, and only `ordinary` sets it apart. Its size is left unchecked
  // because it depends on the file system.
  ASSERT_EQ(fs.FileSize(dir.File("sub"), &size, &ordinary), 0);
  EXPECT_FALSE(ordinary);
  EXPECT_EQ(fs.FileSize(dir.File("none"), &size, &ordinary), ENOENT);
  std::vector<std::string> names;
  ASSERT_EQ(fs.ListFolder(dir.path(), &names), 0);
  // Folder entries come in no promised order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub"}));
  EXPECT_EQ(fs.ListFolder(dir.File("none"), &names), ENOENT);
  // The two paths differ as text, so they match only if the files behind them are compared. `sub`
  // has to exist for the second path to resolve.
  EXPECT_TRUE(fs.SameFile(dir.File("a.txt"), dir.File("sub/../a.txt")));
  EXPECT_FALSE(fs.SameFile(dir.File("a.txt"), dir.File("sub")));
  // Names that do not exist compare as text.
  EXPECT_TRUE(fs.SameFile("none.dbf", "none.dbf"));
  EXPECT_FALSE(fs.SameFile("none.dbf", "./none.dbf"));
}

TEST(PlatformFileSystemTest, FreeSpaceOfAFolderAndOfNone) {
  TempDir dir;
  FileSystem& fs = PlatformFileSystem();
  uint64_t free_bytes = 0;
  ASSERT_EQ(fs.FreeSpace(dir.path(), &free_bytes), 0);
  // The disk holds the folder, so it has some room, and no disk has an
  // exabyte.
  EXPECT_GT(free_bytes, 0u);
  EXPECT_LT(free_bytes, uint64_t{1} << 60);
  // A folder on the same disk tells the same, give or take what others
  // wrote in between.
  uint64_t again = 0;
  ASSERT_EQ(fs.FreeSpace(dir.path() + "/.", &again), 0);
  // The values are unsigned, so the smaller is taken from the larger; the other way round would
  // wrap to a huge number.
  const uint64_t drift = free_bytes > again ? free_bytes - again
                                            : again - free_bytes;
  // The margin is wide because other programs may write meanwhile: with 100 GiB free at first, a
  // change of just under 50 GiB still passes.
  EXPECT_LT(drift, free_bytes / 2);
  EXPECT_EQ(fs.FreeSpace(dir.File("none"), &free_bytes), ENOENT);
}

// Deleted files give their blocks back on a thread of their own; a write
// that finds the disk full meanwhile waits for them, so the disk is full
// only where it would have been anyway. On a tmpfs of 1 MiB (as root),
// each way a file goes leaves room for a file of 768 KiB right after a
// first one of that size went.
TEST(PlatformFileSystemTest, DeletedFilesGiveTheirSpaceBackBeforeADiskIsFull) {
  TempDir dir;
  if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=1024k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
  }
  FileSystem& fs = PlatformFileSystem();
  const std::string big(768 * 1024, 'x');
  // Returns the first error met, and the error from Close only when nothing failed before it. The
  // handle is closed even after a failed write, as an open one would keep its blocks and spoil the
  // later steps.
  auto write = [&](const std::string& path, const std::string& bytes) {
    FileHandle h = kNoFile;
    size_t done = 0;
    int err = fs.Create(path, CreateMode::kWrite, Locking::kNone, &h);
    if (err == 0) err = fs.WriteAt(h, 0, bytes.data(), bytes.size(), &done);
    const int closed = h == kNoFile ? 0 : fs.Close(h);
    return err != 0 ? err : closed;
  };
  const std::string a = dir.File("a");
  const std::string b = dir.File("b");
  enum class Goes { kRemoved, kRenamedOver, kClosedAfterRemove };
  for (Goes goes : {Goes::kRemoved, Goes::kRenamedOver,
                    Goes::kClosedAfterRemove}) {
    SCOPED_TRACE(static_cast<int>(goes));
    ASSERT_EQ(write(a, big), 0);
    FileHandle open = kNoFile;
    switch (goes) {
      case Goes::kRemoved:
        ASSERT_EQ(fs.Remove(a), 0);
        break;
      case Goes::kRenamedOver:
        // The small file fits beside the big one, which leaves 256 KiB of the 1024. The rename
        // then drops the big file's last name.
        ASSERT_EQ(write(b, "small"), 0);
        ASSERT_EQ(fs.Rename(b, a), 0);
        EXPECT_EQ(ReadFile(a), "small");
        break;
      case Goes::kClosedAfterRemove:
        // The open handle keeps the blocks in use after Remove, though the name is gone at once.
        // Only the Close below lets them go.
        ASSERT_EQ(fs.Open(a, OpenMode::kRead, Locking::kNone, &open), 0);
        ASSERT_EQ(fs.Remove(a), 0);
        EXPECT_FALSE(fs.IsOrdinaryFile(a));
        EXPECT_EQ(fs.Close(open), 0);
        break;
    }
    // The check proper: two files of 768 KiB need 1536 KiB, so this write fits only if the first
    // file's blocks have come back.
    EXPECT_EQ(write(b, big), 0);
    EXPECT_EQ(ReadFile(b), big);
    ASSERT_EQ(fs.Remove(b), 0);
    // In this case `a` still exists, holding "small". It has to go so that the next round, and the
    // free space check at the end, start from an empty disk.
    if (goes == Goes::kRenamedOver) {
      ASSERT_EQ(fs.Remove(a), 0);
    }
  }
  // Free space counts what deleted files give back: all of it, now.
  uint64_t free_bytes = 0;
  ASSERT_EQ(fs.FreeSpace(dir.path(), &free_bytes), 0);
  EXPECT_EQ(free_bytes, 1024u * 1024u);
  // With no flags this is a plain unmount, which fails as busy while a file on the mount is still
  // open.
  EXPECT_EQ(::umount2(dir.path().c_str(), 0), 0) << std::strerror(errno);
}

// A file system that is nobody's: only its identity matters here.
class NoFiles : public FileSystem {
 public:
  // No call here sets its out parameters. Calls by name fail with ENOENT or EACCES, and since no
  // handle is ever given out, those taking one answer EBADF.
  int Open(const std::string&, OpenMode, Locking, FileHandle*) override {
    return ENOENT;
  }
  int Create(const std::string&, CreateMode, Locking, FileHandle*) override {
    return EACCES;
  }
  int CreateTemporary(const std::string&, std::string*, FileHandle*) override {
    return EACCES;
  }
  int ReadAt(FileHandle, uint64_t, void*, size_t, size_t*) override {
    return EBADF;
  }
  int WriteAt(FileHandle, uint64_t, const void*, size_t, size_t*) override {
    return EBADF;
  }
  int Read(FileHandle, void*, size_t, size_t*) override { return EBADF; }
  int Write(FileHandle, const void*, size_t, size_t*) override { return EBADF; }
  int Size(FileHandle, uint64_t*, bool*) override { return EBADF; }
  int Truncate(FileHandle, uint64_t) override { return EBADF; }
  int Close(FileHandle) override { return EBADF; }
  int Rename(const std::string&, const std::string&) override { return ENOENT; }
  int Remove(const std::string&) override { return ENOENT; }
  bool IsOrdinaryFile(const std::string&) override { return false; }
  int FileSize(const std::string&, uint64_t*, bool*) override {
    return ENOENT;
  }
  // False even for two equal names, unlike the platform's comparison as text.
  bool SameFile(const std::string&, const std::string&) override {
    return false;
  }
  // LockFolder, Sync, StartSync and FreeSpace are not overridden, so this class relies on
  // FileSystem having bodies for them.
  int ListFolder(const std::string&, std::vector<std::string>*) override {
    return ENOENT;
  }
};

TEST(ScopedFileSystemTest, ScopesNestAndRestoreThePlatform) {
  NoFiles outer;
  NoFiles inner;
  // Addresses are compared, since it matters which object is current and not how it behaves.
  EXPECT_EQ(&CurrentFileSystem(), &PlatformFileSystem());
  {
    ScopedFileSystem a(outer);
    EXPECT_EQ(&CurrentFileSystem(), &outer);
    {
      ScopedFileSystem b(inner);
      EXPECT_EQ(&CurrentFileSystem(), &inner);
    }
    // The end of the inner scope has to bring back `outer`, the one current before it, and not go
    // straight to the platform's.
    EXPECT_EQ(&CurrentFileSystem(), &outer);
  }
  EXPECT_EQ(&CurrentFileSystem(), &PlatformFileSystem());
}

}  // namespace
}  // namespace lumbrak
