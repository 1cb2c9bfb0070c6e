// What the power-cut file system keeps of unsynced work, and that a
// durable replace leaves the old file or the new one whole at every cut.
#include "tests/power_cut_file_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "background/page_buffer.h"
#include "base/durable_replace.h"

namespace lumbrak::testing {
namespace {

FileHandle CreateWith(PowerCutFileSystem& fs, const std::string& name,
                      const std::string& bytes) {
  FileHandle h = kNoFile;
  EXPECT_EQ(fs.Create(name, CreateMode::kReadWrite, Locking::kNone, &h), 0);
  size_t done = 0;
  EXPECT_EQ(fs.WriteAt(h, 0, bytes.data(), bytes.size(), &done), 0);
  return h;
}

TEST(PowerCutFileSystemTest, WorstCaseKeepsOnlyWhatWasSynced) {
  PowerCutFileSystem fs;
  fs.Put("old", "old bytes");
  fs.Arm(CutPoint{.file = "", .n = 3, .seed = {}});
  fs.Close(CreateWith(fs, "synced", "kept"));
  ASSERT_EQ(fs.Sync("synced"), 0);  // 1: data, not yet the name
  fs.Close(CreateWith(fs, "named", "data lost"));
  ASSERT_EQ(fs.Sync("."), 0);  // 2: both names
  FileHandle h = kNoFile;
  ASSERT_EQ(fs.Open("old", OpenMode::kReadWrite, Locking::kNone, &h), 0);
  size_t done = 0;
  ASSERT_EQ(fs.WriteAt(h, 0, "new", 3, &done), 0);
  fs.Close(h);
  ASSERT_EQ(fs.Rename("synced", "moved"), 0);
  ASSERT_EQ(fs.Remove("named"), 0);
  EXPECT_FALSE(fs.cut());
  ASSERT_EQ(fs.Sync("old"), 0);  // 3: the cut, before it takes effect
  EXPECT_TRUE(fs.cut());
  const std::map<std::string, std::string> want = {
      {"old", "old bytes"}, {"synced", "kept"}, {"named", ""}};
  EXPECT_EQ(fs.AfterCut(), want);
  // The run goes on as if nothing happened.
  EXPECT_EQ(*fs.Files().find("old"),
            (std::pair<const std::string, std::string>("old", "new bytes")));
}

TEST(PowerCutFileSystemTest, VariantsKeepSubsetsAndTearAtSectors) {
  // A 2048-byte write over 2048 zero bytes, unsynced; a rename, unsynced.
  std::set<std::string> contents;
  std::set<bool> renamed;
  for (uint32_t seed = 0; seed < 200; ++seed) {
    PowerCutFileSystem fs;
    fs.Put("f", std::string(2048, '0'));
    FileHandle h = kNoFile;
    ASSERT_EQ(fs.Open("f", OpenMode::kReadWrite, Locking::kNone, &h), 0);
    fs.Arm(CutPoint{.file = "f", .n = 1, .seed = seed});
    size_t done = 0;
    const std::string ones(2048, '1');
    ASSERT_EQ(fs.WriteAt(h, 100, ones.data(), ones.size(), &done), 0);
    ASSERT_TRUE(fs.cut());
    fs.Close(h);
    const auto after = fs.AfterCut();
    ASSERT_EQ(after.size(), 1u);
    const std::string got = after.at("f");
    // Whole sectors of the file: the write ends at 512, 1024, 1536, 2048
    // or 2148, or is lost.
    const size_t ones_end = got.find_last_of('1');
    if (ones_end == std::string::npos) {
      EXPECT_EQ(got, std::string(2048, '0'));
    } else {
      EXPECT_EQ(got.find('1'), 100u);
      EXPECT_TRUE((ones_end + 1) % 512 == 0 || ones_end + 1 == 2148)
          << ones_end;
    }
    contents.insert(got);
    PowerCutFileSystem names;
    names.Put("a", "x");
    names.Arm(CutPoint{.file = "", .n = 1, .seed = seed});
    ASSERT_EQ(names.Rename("a", "b"), 0);
    ASSERT_EQ(names.Sync("b"), 0);
    renamed.insert(names.AfterCut().count("b") == 1);
  }
  EXPECT_GE(contents.size(), 4u);  // lost, whole, and torn ones
  EXPECT_EQ(renamed.size(), 2u);
}

TEST(PowerCutFileSystemTest, NumbersWritesPerFileFromAnyThread) {
  PowerCutFileSystem fs;
  std::vector<FileHandle> handles;
  for (int i = 0; i < 4; ++i)
    handles.push_back(CreateWith(fs, "f" + std::to_string(i), "0"));
  std::vector<std::thread> threads;
  for (FileHandle h : handles) {
    threads.emplace_back([&fs, h] {
      for (uint64_t n = 0; n < 1000; ++n) {
        size_t done = 0;
        fs.WriteAt(h, n, "x", 1, &done);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(fs.writes().at("f" + std::to_string(i)), 1001);
}

// A direct write passes the platform's cache, not the disk's: a cut takes
// it as it takes an ordinary one, unless the file was synced since. It is
// one of the file's writes (a cut may come at it), and refused until asked
// for, or when not aligned.
TEST(PowerCutFileSystemTest, DirectWritesAreLostUnlessSynced) {
  constexpr size_t kBlock = kDirectAlignment;
  PageBuffer a = NewPageBuffer(2 * kBlock);
  std::memset(a.get(), 'a', 2 * kBlock);
  for (const bool synced : {false, true}) {
    PowerCutFileSystem fs;
    fs.Put("f", "old");
    FileHandle h = kNoFile;
    ASSERT_EQ(fs.Open("f", OpenMode::kReadWrite, Locking::kNone, &h), 0);
    size_t done = 0;
    EXPECT_EQ(fs.WriteAtDirect(h, 0, a.get(), kBlock, &done), kDirectRefused);
    fs.TakeDirectWrites();
    EXPECT_EQ(fs.WriteAtDirect(h, 1, a.get(), kBlock, &done), kDirectRefused);
    EXPECT_EQ(fs.WriteAtDirect(h, 0, a.get() + 1, kBlock, &done),
              kDirectRefused);
    EXPECT_EQ(fs.writes().count("f"), 0u) << "a refused write was counted";
    ASSERT_EQ(fs.WriteAtDirect(h, 0, a.get(), 2 * kBlock, &done), 0);
    EXPECT_EQ(done, 2 * kBlock);
    if (synced) {
      ASSERT_EQ(fs.Sync("f"), 0);
    }
    // The cut at the next write, an ordinary one.
    fs.Arm(CutPoint{.file = "f", .n = 2, .seed = {}});
    ASSERT_EQ(fs.WriteAt(h, 2 * kBlock, "t", 1, &done), 0);
    ASSERT_TRUE(fs.cut());
    fs.Close(h);
    EXPECT_EQ(fs.AfterCut().at("f"),
              synced ? std::string(2 * kBlock, 'a') : "old");
    EXPECT_EQ(fs.Files().at("f"), std::string(2 * kBlock, 'a') + "t");
    ASSERT_EQ(fs.direct_writes().size(), 1u);
    EXPECT_EQ(fs.direct_writes()[0].file, "f");
    EXPECT_EQ(fs.direct_writes()[0].n, 1);
  }
}

// Whatever moment the power goes, a durable replace leaves the old bytes
// or the new ones under the name, never a mix or nothing.
TEST(PowerCutFileSystemTest, DurableReplaceLeavesOldOrNewWhole) {
  const std::string old_bytes(3000, 'o'), new_bytes(5000, 'n');
  auto run = [&](PowerCutFileSystem& fs) {
    FileHandle h = kNoFile;
    std::string temp;
    ASSERT_EQ(fs.CreateTemporary("t", &temp, &h), 0);
    for (size_t at = 0; at < new_bytes.size(); at += 1000) {
      size_t done = 0;
      ASSERT_EQ(fs.WriteAt(h, at, new_bytes.data() + at, 1000, &done), 0);
    }
    fs.Close(h);
    ASSERT_EQ(ReplaceDurably(fs, temp, "t"), 0);
  };
  PowerCutFileSystem count;
  count.Put("t", old_bytes);
  run(count);
  ASSERT_EQ(count.syncs(), 2);
  std::vector<CutPoint> cuts;
  for (int n = 1; n <= 2; ++n)
    cuts.push_back(CutPoint{.file = "", .n = n, .seed = {}});
  for (int n = 1; n <= 5; ++n)
    cuts.push_back(CutPoint{.file = "t.000001", .n = n, .seed = {}});
  int old_seen = 0;
  for (const CutPoint& base : cuts) {
    for (int variant = -1; variant < 20; ++variant) {
      CutPoint cut = base;
      if (variant >= 0) cut.seed = static_cast<uint32_t>(variant);
      PowerCutFileSystem fs;
      fs.Put("t", old_bytes);
      fs.Arm(cut);
      run(fs);
      ASSERT_TRUE(fs.cut());
      const std::string got = fs.AfterCut().at("t");
      EXPECT_TRUE(got == old_bytes || got == new_bytes)
          << cut.file << " " << cut.n << " " << variant;
      old_seen += got == old_bytes;
    }
  }
  EXPECT_GT(old_seen, 0);
  // Without the sync before the rename, some cut leaves the new name over
  // bytes that never reached the disk.
  bool broken = false;
  for (uint32_t seed = 0; seed < 20 && !broken; ++seed) {
    PowerCutFileSystem fs;
    fs.Put("t", old_bytes);
    fs.Arm(CutPoint{.file = "", .n = 1, .seed = seed});
    FileHandle h = kNoFile;
    std::string temp;
    ASSERT_EQ(fs.CreateTemporary("t", &temp, &h), 0);
    size_t done = 0;
    fs.WriteAt(h, 0, new_bytes.data(), new_bytes.size(), &done);
    fs.Close(h);
    ASSERT_EQ(fs.Rename(temp, "t"), 0);
    ASSERT_EQ(SyncFolderOf(fs, "t"), 0);
    const std::string got = fs.AfterCut().at("t");
    broken = got != old_bytes && got != new_bytes;
  }
  EXPECT_TRUE(broken);
}

}  // namespace
}  // namespace lumbrak::testing
