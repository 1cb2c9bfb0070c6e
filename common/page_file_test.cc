/*
 * Checks PageFile against real files in temporary directories, comparing what it reads back, the
 * size it reports and, after Flush, the bytes on disk. Writes land in cached pages first, so a
 * failing descriptor shows up only at a later write-back or at Close, and the failure tests look
 * for it there. The tests share no state: each makes its own directory, file and PageFile, with a
 * cache of two or four pages.
 */
#include "common/page_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "common/file_system.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ReadFile;
using testing::TempDir;

// Signed, like the offsets it is multiplied into.
constexpr int64_t kPage = static_cast<int64_t>(PageFile::kPageSize);

// The string `model` is the reference: each write and cut is applied to both it and the file, and
// each read must give the same bytes as the string.
TEST(PageFileTest, RandomWritesReadsAndCutsMatchAPlainBuffer) {
  // Two cached pages: nearly every access evicts, so write-back, reloads of
  // partly written pages and gaps beyond the end are all exercised.
  TempDir dir;
  std::string path = dir.File("f");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  ASSERT_GE(fd, 0);
  PageFile file(fd, 2);
  std::string model;
  // A fixed seed, so a failing step number can be reproduced.
  std::mt19937 rng(11);
  for (int step = 0; step < 3000; ++step) {
    // Values 0 to 5 write, 6 to 8 read and 9 cuts.
    int op = static_cast<int>(rng() % 10);
    if (op < 6) {
      int64_t off = rng() % (6 * kPage);
      // About a third of the writes may be up to two pages long and so touch up to three pages;
      // the rest have 1 to 700 bytes.
      size_t len = 1 + (rng() % 3 == 0 ? rng() % (2 * kPage) : rng() % 700);
      std::string data(len, static_cast<char>('a' + rng() % 26));
      ASSERT_TRUE(file.Write(off, data.data(), len).ok());
      // A write beyond the end leaves a gap, which the model fills with zeros as Write does.
      if (model.size() < off + len) model.resize(off + len, '\0');
      model.replace(off, len, data);
    } else if (op < 9) {
      if (model.empty()) continue;
      int64_t off = rng() % model.size();
      size_t len = std::min<size_t>(rng() % (kPage + 100), model.size() - off);
      std::string got(len, '?');
      ASSERT_TRUE(file.Read(off, got.data(), len).ok());
      ASSERT_EQ(got, model.substr(off, len)) << "step " << step;
    } else {
      // The + 1 lets a cut keep the full length; this test never extends through Truncate.
      int64_t len = model.empty() ? 0 : rng() % (model.size() + 1);
      ASSERT_TRUE(file.Truncate(len).ok());
      model.resize(len);
    }
    ASSERT_EQ(file.size(), static_cast<int64_t>(model.size()));
  }
  ASSERT_TRUE(file.Flush().ok());
  EXPECT_EQ(ReadFile(path), model);
}

TEST(PageFileTest, FileEndsWhereTheWritesEnd) {
  TempDir dir;
  std::string path = dir.File("f");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  PageFile file(fd, 4);
  ASSERT_TRUE(file.Write(10, "xy", 2).ok());
  // Skips pages 1 and 2 entirely and ends at byte 5 of page 3, so the file must have 3 * 65536 + 6
  // = 196614 bytes.
  ASSERT_TRUE(file.Write(3 * kPage + 5, "z", 1).ok());
  ASSERT_TRUE(file.Flush().ok());
  std::string expected(3 * kPage + 6, '\0');
  expected.replace(10, 2, "xy");
  expected[3 * kPage + 5] = 'z';
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(PageFileTest, AfterAFailedWriteNothingMoreIsWritten) {
  TempDir dir;
  std::string path = dir.File("f");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  // A descriptor that cannot be written: every write-back fails.
  int ro = open(path.c_str(), O_RDONLY);
  close(fd);
  PageFile file(ro, 2);
  // Succeeds although the descriptor is read-only, because the bytes only go into a cached page.
  ASSERT_TRUE(file.Write(0, "abc", 3).ok());
  IoResult r = file.Flush();
  EXPECT_EQ(r.kind, IoResult::Kind::kWrite);
  EXPECT_EQ(r.os_error, EBADF);
  EXPECT_TRUE(file.write_failed());
  // Reported once; later flushes do not fail again, reads still see the data.
  ASSERT_TRUE(file.Write(0, "d", 1).ok());
  EXPECT_TRUE(file.Flush().ok());
  char got[3];
  ASSERT_TRUE(file.Read(0, got, 3).ok());
  // The "d" replaced the "a" in the cached page, while the file itself is still empty.
  EXPECT_EQ(std::string(got, 3), "dbc");
  EXPECT_EQ(ReadFile(path), "");
}

TEST(PageFileTest, AFailingCloseAfterWritesIsAFailedWrite) {
  struct Case {
    const char* what;
    bool write;
    IoResult::Kind result;
  } cases[] = {
      {"written: the data may not be on the disk", true,
       IoResult::Kind::kWrite},
      {"only read: nothing is lost", false, IoResult::Kind::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = dir.File("f");
    testing::WriteFile(path, "abc");
    testing::FaultInjectingFileSystem fs;
    ScopedFileSystem scope(fs);
    fs.Inject({.call = testing::FsCall::kClose, .error = EIO});
    FileHandle h = kNoFile;
    ASSERT_EQ(fs.Open(path, OpenMode::kReadWrite, Locking::kNone, &h), 0);
    PageFile file(h, 2);
    char got[3];
    ASSERT_TRUE(file.Read(0, got, 3).ok());
    if (c.write) {
      ASSERT_TRUE(file.Write(1, "x", 1).ok());
    }
    // Flush succeeds in both cases, which leaves the close as the only failing call.
    ASSERT_TRUE(file.Flush().ok());
    IoResult r = file.Close();
    EXPECT_EQ(r.kind, c.result);
    EXPECT_EQ(r.os_error, c.write ? EIO : 0);
    EXPECT_TRUE(file.Close().ok());  // closed once only
    EXPECT_EQ(fs.count(testing::FsCall::kClose), 1);
  }
}

}  // namespace
}  // namespace lumbrak
