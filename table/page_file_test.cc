#include "table/page_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>
#include <string>

#include "base/file_system.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ReadFile;
using testing::TempDir;

constexpr int64_t kPage = static_cast<int64_t>(PageFile::kPageSize);

TEST(PageFileTest, RandomWritesReadsAndCutsMatchAPlainBuffer) {
  // Few cached pages: nearly every access evicts, so write-back of dirty
  // block runs, reloads of partly valid pages and gaps beyond the end are
  // all exercised; short walks in file order mix in pages filled by read
  // ahead.
  // The smaller pages of a limited cache (as the fuzzers use) split the
  // same accesses at other places: the file must come out the same.
  const struct {
    size_t pages;
    unsigned seed;
    size_t page_bytes = PageFile::kPageSize;
    // Not read back soon: whole pages written past the platform's cache,
    // those that follow one another gathered.
    bool direct = false;
  } cases[] = {{2, 11}, {2, 12}, {3, 13}, {5, 14}, {2, 15, 4096}, {3, 16, 16384},
               {3, 17, PageFile::kPageSize, true}, {2, 18, 4096, true}};
  struct Unlimit {
    ~Unlimit() { LimitPageCaches(nullptr); }
  } unlimit;
  for (const auto& c : cases) {
  SCOPED_TRACE(c.seed);
  const PageCacheLimit limit{.page_bytes = c.page_bytes};
  LimitPageCaches(&limit);
  // A page writer of its own, made for this case's page size.
  testing::FaultInjectingFileSystem fs(PlatformFileSystem(), WorkOn::kWorkers);
  ScopedFileSystem scope(fs);
  TempDir dir;
  std::string path = dir.File("f");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  ASSERT_GE(fd, 0);
  PageFile file(fd, c.pages);
  if (c.direct) {
    fs.TakeDirectWrites(1 << 30);
    file.WillNotReread();
  }
  std::string model;
  std::mt19937 rng(c.seed);
  for (int step = 0; step < 3000; ++step) {
    int op = static_cast<int>(rng() % 11);
    if (op == 10) {
      // A walk in file order over a few pages in small records.
      if (model.empty()) continue;
      int64_t off = rng() % model.size();
      const size_t record = 1 + rng() % 600;
      for (int i = 0; i < 300 && off < static_cast<int64_t>(model.size());
           ++i) {
        size_t len = std::min<size_t>(record, model.size() - off);
        std::string got(len, '?');
        ASSERT_TRUE(file.Read(off, got.data(), len).ok());
        ASSERT_EQ(got, model.substr(off, len)) << "step " << step;
        off += static_cast<int64_t>(len);
      }
    } else if (op < 6) {
      int64_t off = rng() % (6 * kPage);
      size_t len = 1 + (rng() % 3 == 0 ? rng() % (2 * kPage) : rng() % 700);
      std::string data(len, static_cast<char>('a' + rng() % 26));
      ASSERT_TRUE(file.Write(off, data.data(), len).ok());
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
      int64_t len = model.empty() ? 0 : rng() % (model.size() + 1);
      ASSERT_TRUE(file.Truncate(len).ok());
      model.resize(len);
    }
    ASSERT_EQ(file.size(), static_cast<int64_t>(model.size()));
  }
  ASSERT_TRUE(file.Flush().ok());
  EXPECT_EQ(ReadFile(path), model);
  if (c.direct) {
    EXPECT_GT(fs.direct_writes(), 0);
  }
  }
}

// The real file system, counting the bytes that reads and writes move.
class CountingFileSystem : public testing::FaultInjectingFileSystem {
 public:
  int ReadAt(FileHandle handle, uint64_t offset, void* buffer, size_t len,
             size_t* done) override {
    int err = FaultInjectingFileSystem::ReadAt(handle, offset, buffer, len,
                                               done);
    read_bytes += *done;
    return err;
  }
  int WriteAt(FileHandle handle, uint64_t offset, const void* data,
              size_t len, size_t* done) override {
    int err =
        FaultInjectingFileSystem::WriteAt(handle, offset, data, len, done);
    written_bytes += *done;
    return err;
  }
  size_t read_bytes = 0;
  size_t written_bytes = 0;
};

// A file of `pages` pages whose every byte tells where it is.
std::string Numbered(int64_t pages) {
  std::string s(static_cast<size_t>(pages * kPage), '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<char>('a' + (i / 7 + i / 4099) % 26);
  }
  return s;
}

// A file of `pages` numbered pages, opened through a CountingFileSystem that
// is the current file system while this lives.
struct CountedFile {
  CountedFile(int64_t pages, OpenMode mode)
      : model(Numbered(pages)), scope(fs) {
    testing::WriteFile(path, model);
    EXPECT_EQ(fs.Open(path, mode, Locking::kNone, &handle), 0);
  }
  TempDir dir;
  const std::string path = dir.File("f");
  std::string model;
  CountingFileSystem fs;
  ScopedFileSystem scope;
  FileHandle handle = kNoFile;
};

TEST(PageFileTest, RecordsReachedOutOfOrderMoveABlockEachNotAPage) {
  CountedFile f(64, OpenMode::kReadWrite);
  ASSERT_NE(f.handle, kNoFile);
  std::string& model = f.model;
  CountingFileSystem& fs = f.fs;
  PageFile file(f.handle, 4);
  // Records of 100 bytes, each in a page of its own and inside one block,
  // visited in an order that never comes back to a cached page: as a walk
  // in index order over a large table does. Each is read, then changed.
  constexpr size_t kRecord = 100;
  constexpr int kVisits = 60;
  std::mt19937 rng(5);
  for (int i = 1; i <= kVisits; ++i) {
    const int64_t page = (i * 37) % 64;
    const int64_t off = page * kPage +
                        static_cast<int64_t>(rng() % PageFile::kBlocksPerPage) *
                            static_cast<int64_t>(PageFile::kBlockSize) +
                        static_cast<int64_t>(rng() % 3000);
    std::string got(kRecord, '?');
    ASSERT_TRUE(file.Read(off, got.data(), kRecord).ok());
    ASSERT_EQ(got, model.substr(static_cast<size_t>(off), kRecord));
    std::string changed(kRecord, static_cast<char>('A' + i % 26));
    ASSERT_TRUE(file.Write(off, changed.data(), kRecord).ok());
    model.replace(static_cast<size_t>(off), kRecord, changed);
  }
  ASSERT_TRUE(file.Flush().ok());
  EXPECT_EQ(fs.count(testing::FsCall::kRead), kVisits);
  EXPECT_EQ(fs.read_bytes, kVisits * PageFile::kBlockSize);
  EXPECT_EQ(fs.count(testing::FsCall::kWrite), kVisits);
  EXPECT_EQ(fs.written_bytes, kVisits * PageFile::kBlockSize);
  ASSERT_TRUE(file.Close().ok());
  EXPECT_EQ(ReadFile(f.path), model);
}

TEST(PageFileTest, AWalkInFileOrderReadsEachByteOnceAndSoonAPageACall) {
  const struct {
    int64_t from;  // where the walk starts
    size_t record;
  } cases[] = {{0, 1}, {0, 333}, {3 * kPage + 12345, 500}, {kPage - 7, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    CountedFile f(10, OpenMode::kRead);
    ASSERT_NE(f.handle, kNoFile);
    const std::string& model = f.model;
    const CountingFileSystem& fs = f.fs;
    PageFile file(f.handle, 2);
    std::string got;
    std::string record(c.record, '?');
    for (int64_t off = c.from; off < file.size();
         off += static_cast<int64_t>(c.record)) {
      const size_t len = std::min<size_t>(c.record, file.size() - off);
      ASSERT_TRUE(file.Read(off, record.data(), len).ok());
      got.append(record, 0, len);
    }
    EXPECT_EQ(got, model.substr(static_cast<size_t>(c.from)));
    const int64_t pages = (file.size() - 1) / kPage - c.from / kPage + 1;
    // Every byte from the start on; a page visited again is read whole, in
    // one call that may take the blocks already read along (at most the
    // two of the first record).
    EXPECT_GE(fs.read_bytes, model.size() - c.from);
    EXPECT_LE(fs.read_bytes, model.size() - c.from / kPage * kPage +
                                 2 * PageFile::kBlockSize);
    // The first reads take 1, 2, 4 and 8 blocks; then a page each.
    EXPECT_LE(fs.count(testing::FsCall::kRead), pages + 4);
  }
}

TEST(PageFileTest, RecordsNearEachOtherInAnyOrderReadEachBlockOnce) {
  // An index over a few keys a page: the records of a stretch of pages are
  // reached in shuffled order, each page's at about the same time.
  CountedFile f(8, OpenMode::kRead);
  ASSERT_NE(f.handle, kNoFile);
  const std::string& model = f.model;
  const CountingFileSystem& fs = f.fs;
  PageFile file(f.handle, 2);
  constexpr int64_t kRecord = 650;
  std::mt19937 rng(3);
  for (int64_t page = 0; page < 8; page += 2) {
    // The records wholly inside pages `page` and `page + 1`.
    std::vector<int64_t> records;
    for (int64_t off = (page * kPage + kRecord - 1) / kRecord * kRecord;
         off + kRecord <= (page + 2) * kPage; off += kRecord) {
      records.push_back(off);
    }
    std::shuffle(records.begin(), records.end(), rng);
    for (int64_t off : records) {
      std::string got(kRecord, '?');
      ASSERT_TRUE(file.Read(off, got.data(), kRecord).ok());
      ASSERT_EQ(got, model.substr(off, kRecord));
    }
  }
  // No block twice, and a few calls a page: a page visited again while
  // its neighbours are worked on reads the blocks between those it has and
  // those asked for along with them.
  EXPECT_LE(fs.read_bytes, model.size());
  EXPECT_LE(fs.count(testing::FsCall::kRead), 8 * 8);
}

TEST(PageFileTest, APageComeBackToAfterALongWhileReadsOnlyWhatIsAskedFor) {
  // A walk in index order over a table larger than the cache comes back to
  // a page still cached, but only after many other pages; it may well not
  // come back again before the page is evicted. Each visit reads the block
  // of its record and no more.
  CountedFile f(16, OpenMode::kRead);
  ASSERT_NE(f.handle, kNoFile);
  const std::string& model = f.model;
  const CountingFileSystem& fs = f.fs;
  PageFile file(f.handle, 16);
  constexpr size_t kRecord = 100;
  int blocks = 0;
  for (int round = 0; round < PageFile::kBlocksPerPage; ++round) {
    // Pages from the last to the first, so that no read starts where the
    // one before ended (a walk in file order, which reads ahead).
    for (int64_t page = 15; page >= 0; --page) {
      // Block (round * 5 + page) % 16 of each page: a new one each round.
      const int block = (round * 5 + static_cast<int>(page)) %
                        PageFile::kBlocksPerPage;
      const int64_t off =
          page * kPage + block * static_cast<int64_t>(PageFile::kBlockSize) +
          (round * 977) % 3000;
      std::string got(kRecord, '?');
      ASSERT_TRUE(file.Read(off, got.data(), kRecord).ok());
      ASSERT_EQ(got, model.substr(static_cast<size_t>(off), kRecord));
      ++blocks;
    }
  }
  EXPECT_EQ(fs.count(testing::FsCall::kRead), blocks);
  EXPECT_EQ(fs.read_bytes, blocks * PageFile::kBlockSize);
}

TEST(PageFileTest, ABlockThatCouldNotBeReadIsReadAgainWhenAskedFor) {
  TempDir dir;
  const std::string path = dir.File("f");
  const std::string model = Numbered(3);
  testing::WriteFile(path, model);
  testing::FaultInjectingFileSystem fs;
  ScopedFileSystem scope(fs);
  FileHandle h = kNoFile;
  ASSERT_EQ(fs.Open(path, OpenMode::kReadWrite, Locking::kNone, &h), 0);
  PageFile file(h, 2);
  char got[10];
  ASSERT_TRUE(file.Read(kPage + 5, got, sizeof got).ok());
  // A change in the same page is kept while a read beside it fails.
  ASSERT_TRUE(file.Write(kPage + 5, "0123456789", 10).ok());
  fs.Inject({.call = testing::FsCall::kRead, .error = EIO});
  IoResult r = file.Read(kPage + 5 * PageFile::kBlockSize, got, sizeof got);
  EXPECT_EQ(r.kind, IoResult::Kind::kRead);
  EXPECT_EQ(r.os_error, EIO);
  EXPECT_EQ(std::string(got, sizeof got), std::string(sizeof got, '\0'));
  ASSERT_TRUE(
      file.Read(kPage + 5 * PageFile::kBlockSize, got, sizeof got).ok());
  EXPECT_EQ(std::string(got, sizeof got),
            model.substr(kPage + 5 * PageFile::kBlockSize, sizeof got));
  ASSERT_TRUE(file.Flush().ok());
  ASSERT_TRUE(file.Close().ok());
  std::string expected = model;
  expected.replace(kPage + 5, 10, "0123456789");
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(PageFileTest, FileEndsWhereTheWritesEnd) {
  TempDir dir;
  std::string path = dir.File("f");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  PageFile file(fd, 4);
  ASSERT_TRUE(file.Write(10, "xy", 2).ok());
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
    ASSERT_TRUE(file.Flush().ok());
    IoResult r = file.Close();
    EXPECT_EQ(r.kind, c.result);
    EXPECT_EQ(r.os_error, c.write ? EIO : 0);
    EXPECT_TRUE(file.Close().ok());  // closed once only
    EXPECT_EQ(fs.count(testing::FsCall::kClose), 1);
  }
}

// The fault-injecting file system with its work on workers: page files
// hand their write-backs to its page writer.
class ThreadedFaultFileSystem : public testing::FaultInjectingFileSystem {
 public:
  ThreadedFaultFileSystem()
      : FaultInjectingFileSystem(PlatformFileSystem(), WorkOn::kWorkers) {}
  int WriteAt(FileHandle handle, uint64_t offset, const void* data,
              size_t len, size_t* done) override {
    if (std::this_thread::get_id() != main_) ++writes_off_main_thread_;
    return FaultInjectingFileSystem::WriteAt(handle, offset, data, len, done);
  }
  int writes_off_main_thread() { return writes_off_main_thread_; }

 private:
  const std::thread::id main_ = std::this_thread::get_id();
  std::atomic<int> writes_off_main_thread_{0};
};

// A new file made through a ThreadedFaultFileSystem that is the current
// file system while this lives.
struct ThreadedFile {
  ThreadedFile() : scope(fs) {
    EXPECT_EQ(fs.Create(path, CreateMode::kReadWrite, Locking::kNone, &handle),
              0);
  }
  TempDir dir;
  const std::string path = dir.File("f");
  ThreadedFaultFileSystem fs;
  ScopedFileSystem scope;
  FileHandle handle = kNoFile;
};

TEST(PageFileTest, AWriteThatFailsInTheBackgroundIsReportedOnceAndEndsTheWrites) {
  // The n-th write-back fails (whole, or with half its bytes placed); it is
  // reported once, as the caller's own write, by a later write, Flush or
  // Close; no write of the file follows it, and what went before is on
  // the disk.
  for (bool short_write : {false, true}) {
    for (int nth : {1, 5, 12}) {
      SCOPED_TRACE(std::to_string(nth) + (short_write ? " short" : ""));
      ThreadedFile f;
      ThreadedFaultFileSystem& fs = f.fs;
      fs.Inject({.call = testing::FsCall::kWrite, .nth = nth,
                 .short_write = short_write});
      const std::string data = Numbered(16);
      std::vector<IoResult> results;
      {
        PageFile file(f.handle, 2);
        for (int64_t at = 0; at < 16 * kPage; at += kPage) {
          results.push_back(file.Write(at, data.data() + at, kPage));
        }
        results.push_back(file.Flush());
        results.push_back(file.Close());
      }
      int failures = 0;
      for (const IoResult& r : results) {
        if (r.ok()) continue;
        ++failures;
        EXPECT_EQ(r.kind, IoResult::Kind::kWrite);
        EXPECT_EQ(r.os_error, ENOSPC);
      }
      EXPECT_EQ(failures, 1);
      EXPECT_EQ(fs.count(testing::FsCall::kWrite), nth);
      EXPECT_GT(fs.writes_off_main_thread(), 0);
      // Pages are written whole and in order: those before the failing
      // one are there, and half of it when it was short.
      const size_t kept =
          static_cast<size_t>((nth - 1) * kPage + (short_write ? kPage / 2 : 0));
      EXPECT_EQ(ReadFile(f.path), data.substr(0, kept));
    }
  }
}

TEST(PageFileTest, AReadOfBytesOnTheirWayWaitsForThemOrFailsAsTheirWrite) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "the write fails" : "the write succeeds");
    ThreadedFile f;
    ThreadedFaultFileSystem& fs = f.fs;
    if (fail) fs.Inject({.call = testing::FsCall::kWrite, .nth = 1});
    const std::string data = Numbered(8);
    PageFile file(f.handle, 2);
    // Page 0 is evicted by the later ones, its write-back in the background;
    // reading it back needs those bytes.
    bool reported = false;
    for (int64_t at = 0; at < 8 * kPage; at += kPage) {
      IoResult r = file.Write(at, data.data() + at, kPage);
      reported |= !r.ok();
    }
    std::string got(100, '?');
    IoResult r = file.Read(10, got.data(), got.size());
    if (fail) {
      // Reported by a later write-back, or else by this read.
      EXPECT_TRUE(reported || r.kind == IoResult::Kind::kWrite);
    } else {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(got, data.substr(10, 100));
    }
  }
}


// Records the size of each gathered direct write before it is made.
class GatheringFileSystem : public testing::FaultInjectingFileSystem {
 public:
  using FaultInjectingFileSystem::FaultInjectingFileSystem;
  int WriteAtDirectPieces(FileHandle handle, uint64_t offset,
                          const DirectPiece* pieces, size_t count,
                          size_t* done) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      size_t bytes = 0;
      for (size_t i = 0; i < count; ++i) bytes += pieces[i].len;
      largest_ = std::max(largest_, bytes);
    }
    return FaultInjectingFileSystem::WriteAtDirectPieces(handle, offset,
                                                         pieces, count, done);
  }
  size_t largest() {
    std::lock_guard<std::mutex> lock(mu_);
    return largest_;
  }

 private:
  std::mutex mu_;
  size_t largest_ = 0;
};

// A file the program will not read back, written through a file system
// that takes writes past its cache: the whole blocks of each run go that
// way, evicted pages that follow one another gathered into writes of up to
// kGatherBytes when the writes are made on workers, the rest (the file's
// last, partial block) the ordinary way, and the bytes are those of the
// ordinary path alone; one that refuses them after a number of writes
// leaves the rest to the ordinary path, with the same bytes. A file that
// is read back soon takes none. On the caller's thread and with the writes
// on workers.
TEST(PageFileTest, WholeBlocksGoPastTheCacheWhereTakenTheRestTheOrdinaryWay) {
  const struct {
    const char* what;
    int64_t size;  // bytes appended in records of 1000
    int taken;     // direct writes taken before they are refused
    bool hinted = true;  // the file is not read back (WillNotReread)
  } cases[] = {
      {"whole blocks", 6 * kPage, 1 << 20},
      {"a partial last block", 6 * kPage + 4096 + 7, 1 << 20},
      {"shorter than a block", 100, 1 << 20},
      {"more than one gathering", 40 * kPage + 9, 1 << 20},
      {"refused at the first", 6 * kPage + 5, 0},
      {"refused after three", 6 * kPage + 5, 3},
      {"read back soon", 6 * kPage, 1 << 20, false},
  };
  for (WorkOn work_on : {WorkOn::kCaller, WorkOn::kWorkers}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) +
                   (work_on == WorkOn::kWorkers ? " on workers" : ""));
      TempDir dir;
      const std::string path = dir.File("f");
      GatheringFileSystem fs(PlatformFileSystem(), work_on);
      ScopedFileSystem scope(fs);
      fs.TakeDirectWrites(c.taken);
      FileHandle h = kNoFile;
      ASSERT_EQ(fs.Create(path, CreateMode::kReadWrite, Locking::kNone, &h), 0);
      const std::string data = Numbered(static_cast<int>(c.size / kPage) + 1)
                                   .substr(0, static_cast<size_t>(c.size));
      {
        PageFile file(h, 2);
        if (c.hinted) file.WillNotReread();
        for (size_t at = 0; at < data.size(); at += 1000) {
          const size_t n = std::min<size_t>(1000, data.size() - at);
          ASSERT_TRUE(file.Write(static_cast<int64_t>(at), data.data() + at, n)
                          .ok());
        }
        // A header rewritten in place, as at a table's close.
        ASSERT_TRUE(file.Write(0, data.data(), 32).ok());
        ASSERT_TRUE(file.Flush().ok());
        ASSERT_TRUE(file.Close().ok());
      }
      EXPECT_EQ(ReadFile(path), data);
      EXPECT_EQ(fs.misaligned_direct_writes(), 0);
      const int whole_blocks = static_cast<int>(c.size / 4096);
      if (c.taken == 0 || whole_blocks == 0 || !c.hinted) {
        EXPECT_EQ(fs.direct_writes(), 0);
      } else if (c.taken > 100) {
        EXPECT_GT(fs.direct_writes(), 0);
      } else {
        EXPECT_EQ(fs.direct_writes(), c.taken);
      }
      EXPECT_LE(fs.largest(), PageFile::kGatherBytes);
      if (work_on == WorkOn::kCaller || !c.hinted || whole_blocks == 0) {
        EXPECT_LE(fs.largest(), static_cast<size_t>(kPage));
      } else if (c.size > 20 * kPage) {
        EXPECT_EQ(fs.largest(), PageFile::kGatherBytes);
      } else {
        EXPECT_GT(fs.largest(), static_cast<size_t>(kPage));
      }
    }
  }
}

// A direct write that fails fails as the ordinary write would have: one
// "Write error" with the platform's error, and nothing more written.
TEST(PageFileTest, AFailedWritePastTheCacheIsAFailedWrite) {
  for (WorkOn work_on : {WorkOn::kCaller, WorkOn::kWorkers}) {
    SCOPED_TRACE(work_on == WorkOn::kWorkers ? "on workers" : "on the caller");
    TempDir dir;
    const std::string path = dir.File("f");
    testing::FaultInjectingFileSystem fs(PlatformFileSystem(), work_on);
    ScopedFileSystem scope(fs);
    fs.TakeDirectWrites(1 << 20);
    fs.Inject({.call = testing::FsCall::kWrite, .nth = 3, .error = EIO});
    FileHandle h = kNoFile;
    ASSERT_EQ(fs.Create(path, CreateMode::kReadWrite, Locking::kNone, &h), 0);
    const std::string data = Numbered(8);
    std::vector<IoResult> results;
    {
      PageFile file(h, 2);
      file.WillNotReread();
      for (int64_t at = 0; at < 8 * kPage; at += kPage) {
        results.push_back(file.Write(at, data.data() + at, kPage));
      }
      results.push_back(file.Flush());
      results.push_back(file.Close());
    }
    int failures = 0;
    for (const IoResult& r : results) {
      if (r.ok()) continue;
      ++failures;
      EXPECT_EQ(r.kind, IoResult::Kind::kWrite);
      EXPECT_EQ(r.os_error, EIO);
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(fs.count(testing::FsCall::kWrite), 3);
    EXPECT_EQ(ReadFile(path), data.substr(0, 2 * kPage));
  }
}

}  // namespace
}  // namespace lumbrak
