// The in-memory file system against the platform's: one script of calls,
// uses and misuses, run on both must give the same answers and bytes.
#include "tests/memory_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "table/page_file.h"
#include "tests/test_util.h"

namespace lumbrak::testing {
namespace {

// Runs the script on `fs` in the working folder; one line per answer.
std::vector<std::string> Script(FileSystem& fs) {
  std::vector<std::string> log;
  auto note = [&](const std::string& what, int err) {
    log.push_back(what + " -> " + std::to_string(err));
  };
  auto read_all = [&](FileHandle h) {
    char buf[64];
    size_t done = 0;
    const int err = fs.ReadAt(h, 0, buf, sizeof buf, &done);
    return std::to_string(err) + ":" + std::string(buf, done);
  };
  FileHandle h = kNoFile, g = kNoFile, folder = kNoFile;
  size_t done = 0;

  note("open missing", fs.Open("missing", OpenMode::kRead, Locking::kNone, &h));
  note("remove missing", fs.Remove("missing"));
  note("rename missing", fs.Rename("missing", "other"));
  note("sync missing", fs.Sync("missing"));

  // A locked table: a second lock is refused, and does not cut the file.
  note("create locked",
       fs.Create("t.dbf", CreateMode::kReadWrite, Locking::kExclusive, &h));
  note("write", fs.Write(h, "header", 6, &done));
  note("open locked again",
       fs.Open("t.dbf", OpenMode::kReadWrite, Locking::kExclusive, &g));
  note("create locked again",
       fs.Create("./t.dbf", CreateMode::kWrite, Locking::kExclusive, &g));
  log.push_back("still " + read_all(h));
  note("close", fs.Close(h));
  note("close twice", fs.Close(h));
  note("lock after close",
       fs.Open("t.dbf", OpenMode::kReadWrite, Locking::kExclusive, &h));
  note("close", fs.Close(h));

  // A read-only handle takes no write and no truncation; reads stop at the
  // end.
  note("open read", fs.Open("t.dbf", OpenMode::kRead, Locking::kNone, &h));
  note("write read-only", fs.Write(h, "x", 1, &done));
  note("truncate read-only", fs.Truncate(h, 0));
  char b[4];
  note("read beyond", fs.ReadAt(h, 100, b, sizeof b, &done));
  log.push_back("read beyond done " + std::to_string(done));

  // Renamed over while open: the handle keeps the old bytes.
  note("create new", fs.Create("new", CreateMode::kWrite, Locking::kNone, &g));
  note("write new", fs.WriteAt(g, 2, "nu", 2, &done));
  note("close new", fs.Close(g));
  note("rename over open", fs.Rename("new", "t.dbf"));
  log.push_back("open handle " + read_all(h));
  note("close", fs.Close(h));
  note("open renamed", fs.Open("t.dbf", OpenMode::kRead, Locking::kNone, &h));
  log.push_back("renamed " + read_all(h));
  uint64_t size = 0;
  bool ordinary = false;
  note("size", fs.Size(h, &size, &ordinary));
  log.push_back("size " + std::to_string(size) + " " +
                std::to_string(ordinary));
  note("close", fs.Close(h));

  // The folder: opened for reading only, not a file, taken by one holder.
  note("folder read", fs.Open(".", OpenMode::kRead, Locking::kNone, &h));
  note("folder size", fs.Size(h, &size, &ordinary));
  log.push_back("folder ordinary " + std::to_string(ordinary));
  note("close folder", fs.Close(h));
  note("folder write", fs.Open(".", OpenMode::kReadWrite, Locking::kNone, &h));
  note("create folder", fs.Create(".", CreateMode::kWrite, Locking::kNone, &h));
  note("lock folder", fs.LockFolder(".", &folder));
  note("lock folder again", fs.LockFolder(".", &g));
  note("let folder go", fs.Close(folder));
  note("lock folder after", fs.LockFolder(".", &folder));
  note("let folder go", fs.Close(folder));
  log.push_back("ordinary " + std::to_string(fs.IsOrdinaryFile("t.dbf")) +
                std::to_string(fs.IsOrdinaryFile(".")) +
                std::to_string(fs.IsOrdinaryFile("missing")));
  log.push_back("same " + std::to_string(fs.SameFile("t.dbf", "./t.dbf")) +
                std::to_string(fs.SameFile("t.dbf", "data.txt")));

  // A temporary beside a file takes its place.
  std::string temp;
  note("temporary", fs.CreateTemporary("data.txt", &temp, &h));
  log.push_back("temporary beside " +
                std::to_string(temp.rfind("data.txt.", 0) == 0 &&
                               temp.size() == 15));
  note("write temporary", fs.Write(h, "fresh", 5, &done));
  note("close temporary", fs.Close(h));
  note("rename temporary", fs.Rename(temp, "data.txt"));
  note("remove", fs.Remove("t.dbf"));
  std::vector<std::string> names;
  note("list", fs.ListFolder(".", &names));
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) log.push_back("entry " + name);
  return log;
}

TEST(MemoryFileSystemTest, AnswersAsThePlatformDoes) {
  TempDir dir;
  std::vector<std::string> platform;
  {
    ChangeDir cd(dir.path());
    WriteFile("data.txt", "PT J\n");
    platform = Script(PlatformFileSystem());
  }
  MemoryFileSystem memory(WorkOn::kCaller);
  memory.Put("data.txt", "PT J\n");
  const std::vector<std::string> in_memory = Script(memory);
  EXPECT_EQ(in_memory, platform);
  EXPECT_EQ(ReadFile(dir.File("data.txt")), "fresh");
  EXPECT_EQ(memory.Files(),
            (std::map<std::string, std::string>{{"data.txt", "fresh"}}));
}

// A file saved over while the program holds it open (Put here, a rewrite
// on the platform): the open handle reads the new bytes.
TEST(MemoryFileSystemTest, PutRewritesAFileInPlace) {
  TempDir dir;
  ChangeDir cd(dir.path());
  MemoryFileSystem memory(WorkOn::kCaller);
  FileSystem* const both[] = {&PlatformFileSystem(), &memory};
  for (FileSystem* fs : both) {
    auto put = [&](std::string_view bytes) {
      if (fs == &memory) {
        memory.Put("a.txt", bytes);
      } else {
        WriteFile("a.txt", bytes);
      }
    };
    put("before");
    FileHandle h = kNoFile;
    ASSERT_EQ(fs->Open("a.txt", OpenMode::kRead, Locking::kNone, &h), 0);
    put("after!");
    char buf[16];
    size_t done = 0;
    EXPECT_EQ(fs->ReadAt(h, 0, buf, sizeof buf, &done), 0);
    EXPECT_EQ(std::string(buf, done), "after!");
    fs->Close(h);
  }
}

// The files in memory take the page writes of their background work on
// workers or on the caller, as their owner chose: the same bytes either
// way, and on workers none of them from the caller's thread.
TEST(MemoryFileSystemTest, PageWritesRunWhereItsBackgroundWorkWasPut) {
  class NotingThreads : public MemoryFileSystem {
   public:
    using MemoryFileSystem::MemoryFileSystem;
    int WriteAt(FileHandle handle, uint64_t offset, const void* data,
                size_t len, size_t* done) override {
      (std::this_thread::get_id() == caller_ ? on_caller_ : off_caller_)++;
      return MemoryFileSystem::WriteAt(handle, offset, data, len, done);
    }
    const std::thread::id caller_ = std::this_thread::get_id();
    std::atomic<int> on_caller_{0};
    std::atomic<int> off_caller_{0};
  };
  constexpr int kPages = 40;  // far more than the cache of 2 holds
  std::string bytes;
  for (int i = 0; bytes.size() < kPages * PageFile::kPageSize; ++i) {
    bytes += std::to_string(i) + ",";
  }
  bytes.resize(kPages * PageFile::kPageSize);
  for (WorkOn on : {WorkOn::kCaller, WorkOn::kWorkers}) {
    SCOPED_TRACE(on == WorkOn::kCaller ? "caller" : "workers");
    NotingThreads memory(on);
    {
      ScopedFileSystem scope(memory);
      FileHandle h = kNoFile;
      ASSERT_EQ(memory.Create("f", CreateMode::kReadWrite, Locking::kNone, &h),
                0);
      PageFile file(h, 2);
      for (size_t at = 0; at < bytes.size(); at += PageFile::kPageSize) {
        ASSERT_TRUE(file.Write(static_cast<int64_t>(at), bytes.data() + at,
                               PageFile::kPageSize)
                        .ok());
      }
      ASSERT_TRUE(file.Flush().ok());
      ASSERT_TRUE(file.Close().ok());
    }
    ASSERT_NE(memory.Bytes("f"), nullptr);
    EXPECT_TRUE(*memory.Bytes("f") == bytes);
    if (on == WorkOn::kCaller) {
      EXPECT_EQ(memory.off_caller_, 0);
    } else {
      EXPECT_GT(memory.off_caller_, kPages / 2);
    }
  }
}

}  // namespace
}  // namespace lumbrak::testing
