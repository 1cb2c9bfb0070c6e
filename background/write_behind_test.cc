#include "background/write_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/file_system.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::TempDir;

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY);
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, n);
  ::close(fd);
  return bytes;
}

// Files written in pieces are handed to the kernel as they grow; forgetting
// one waits for the writer to let go of it, and no byte changes.
TEST(WriteBehindTest, HandsGrowingFilesOverAndLetsGoBeforeTheyClose) {
  TempDir dir;
  WriteBehind write_behind(/*kick_bytes=*/4096);
  std::string expected;
  for (int file = 0; file < 8; ++file) {
    const std::string path = dir.File("f" + std::to_string(file));
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    expected.clear();
    for (int piece = 0; piece < 64; ++piece) {
      const std::string bytes(1000 + piece, static_cast<char>('a' + piece % 26));
      ASSERT_EQ(::write(fd, bytes.data(), bytes.size()),
                static_cast<ssize_t>(bytes.size()));
      write_behind.Wrote(fd, bytes.size());
      expected += bytes;
    }
    if (file == 0) {
      // The first file's turn comes while it is still open.
      for (int i = 0; i < 500 && write_behind.kicks() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_GT(write_behind.kicks(), 0u);
    }
    write_behind.Forget(fd);
    ASSERT_EQ(::close(fd), 0);
    EXPECT_EQ(ReadWhole(path), expected);
  }
  write_behind.Forget(12345);  // never written: nothing to wait for
}

// How many of the pages holding the file's first `bytes` are in the cache.
size_t CachedPages(int fd, size_t bytes) {
  void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return SIZE_MAX;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((bytes + page - 1) / page);
  size_t cached = SIZE_MAX;
  if (::mincore(map, bytes, resident.data()) == 0) {
    cached = 0;
    for (unsigned char r : resident) cached += r & 1;
  }
  ::munmap(map, bytes);
  return cached;
}

// A file let go of leaves the cache behind its writes once they are on the
// disk, while one that is not stays; neither loses a byte. Each piece is
// put on the disk before its kick, so that what the kicks let go of does
// not hang on the disk's speed.
TEST(WriteBehindTest, FilesLetGoOfLeaveTheCacheBehindTheirWrites) {
  TempDir dir;
  struct statfs on;
  ASSERT_EQ(::statfs(dir.path().c_str(), &on), 0);
  if (on.f_type == TMPFS_MAGIC) {
    GTEST_SKIP() << "files in memory have no disk to let go to";
  }
  constexpr size_t kPiece = 1 << 20;
  constexpr int kPieces = 16;
  WriteBehind write_behind(/*kick_bytes=*/kPiece);
  for (const bool let_go : {false, true}) {
    const std::string path = dir.File(let_go ? "let_go" : "kept");
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    if (let_go) write_behind.LetGoWhenWritten(fd);
    std::string expected;
    for (int piece = 0; piece < kPieces; ++piece) {
      const std::string bytes(kPiece, static_cast<char>('a' + piece));
      ASSERT_EQ(::write(fd, bytes.data(), bytes.size()),
                static_cast<ssize_t>(bytes.size()));
      ASSERT_EQ(::fdatasync(fd), 0);
      const uint64_t kicks = write_behind.kicks();
      write_behind.Wrote(fd, bytes.size());
      for (int i = 0; i < 500 && write_behind.kicks() == kicks; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      ASSERT_EQ(write_behind.kicks(), kicks + 1);
      expected += bytes;
    }
    // The last kick leaves its piece and the one before it; the rest is
    // on the disk.
    const size_t behind = (kPieces - 2) * kPiece;
    const size_t cached = CachedPages(fd, behind);
    const size_t pages = behind / static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    if (let_go) {
      EXPECT_EQ(cached, 0u);
    } else {
      EXPECT_EQ(cached, pages);
    }
    write_behind.Forget(fd);
    ASSERT_EQ(::close(fd), 0);
    EXPECT_EQ(ReadWhole(path), expected);
  }
}

// The writer thread uses the caller's descriptor, never a copy of it: a
// locked file the program has written and closed can be taken again at
// once, as a table is when a stage opens it after another.
TEST(WriteBehindTest, ALockedFileIsFreeAsSoonAsItIsClosed) {
  TempDir dir;
  FileSystem& fs = PlatformFileSystem();
  const std::string path = dir.File("big.dbf");
  const std::string block(WriteBehind::kDefaultKickBytes / 4 + 7, 'x');
  for (int round = 0; round < 3; ++round) {
    FileHandle h;
    ASSERT_EQ(fs.Create(path, CreateMode::kReadWrite, Locking::kExclusive, &h),
              0);
    for (int i = 0; i < 9; ++i) {
      size_t done = 0;
      ASSERT_EQ(fs.Write(h, block.data(), block.size(), &done), 0);
    }
    ASSERT_EQ(fs.Close(h), 0);
    FileHandle again;
    ASSERT_EQ(fs.Open(path, OpenMode::kReadWrite, Locking::kExclusive, &again),
              0);
    ASSERT_EQ(fs.Close(again), 0);
  }
}

}  // namespace
}  // namespace lumbrak
