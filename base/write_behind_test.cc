#include "base/write_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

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
