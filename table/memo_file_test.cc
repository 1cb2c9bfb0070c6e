/*
 * Runs the memo file against real files in a temporary folder and compares the bytes on disk. The
 * tests cover where a text ends, a header with an unusable next free number, and a rebuild that is
 * first given up and then committed.
 */
#include "table/memo_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/recording_error_path.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

size_t FilesIn(const std::string& dir) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    ++n;
  }
  return n;
}

TEST(MemoFileTest, ReadsUpToTheFirstEndByteOrTheFileEnd) {
  TempDir dir;
  std::string memo(512, '\0');
  memo[0] = 4;
  memo += std::string(600, 'x') + "\x1A";  // block 1, end byte in block 2
  // The text starts at 512 and its end byte is at 1112, inside block 2. Padding to 1536 makes the
  // next text start exactly at block 3.
  memo.resize(3 * 512, '\0');
  memo += "open end";  // block 3, no end byte before the end of the file
  WriteFile(dir.File("m.dbt"), memo);
  int err = 0;
  auto m = MemoFile::Open(dir.File("m.dbt"), &err);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->next_free(), 4u);
  std::string text;
  ASSERT_TRUE(m->ReadText(1, &text).ok());
  EXPECT_EQ(text, std::string(600, 'x'));
  ASSERT_TRUE(m->ReadText(3, &text).ok());
  EXPECT_EQ(text, "open end");
  EXPECT_FALSE(m->HasBlock(0));
  EXPECT_TRUE(m->HasBlock(3));
  // The file ends at 1544 and block 4 would start at 2048, so it is absent although the header
  // names it as next free.
  EXPECT_FALSE(m->HasBlock(4));
}

TEST(MemoFileTest, HeaderClaimingBlockZeroFreeDoesNotOverwriteIt) {
  TempDir dir;
  WriteFile(dir.File("m.dbt"), std::string(512, '\0'));
  int err = 0;
  auto m = MemoFile::Open(dir.File("m.dbt"), &err);
  ASSERT_NE(m, nullptr);
  uint64_t block = 0;
  ASSERT_TRUE(m->Append("abc", &block).ok());
  EXPECT_EQ(block, 1u);
  // Writes go through the page cache, so they must be flushed before the file is read from disk.
  ASSERT_TRUE(m->Flush().ok());
  EXPECT_EQ(ReadFile(dir.File("m.dbt")).substr(512), "abc\x1A\x1A");
}

TEST(MemoFileTest, RebuildReplacesTheFileKeepingItsMode) {
  TempDir dir;
  std::string path = dir.File("m.dbt");
  testing::RecordingErrorPath errors;
  auto old = MemoFile::Create(path, errors);
  ASSERT_NE(old, nullptr);
  int err = 0;
  chmod(path.c_str(), 0640);
  {
    // Given up: the old file stays, the temporary one goes.
    auto abandoned = MemoRebuild::Start(path, &err);
    ASSERT_NE(abandoned, nullptr);
    uint64_t block;
    ASSERT_TRUE(abandoned->Add("lost", &block).ok());
    EXPECT_EQ(FilesIn(dir.path()), 2u);
  }
  // Leaving the scope ran the destructor, which removed the pack file because Commit was not
  // called.
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  EXPECT_EQ(ReadFile(path).size(), 512u);

  auto rebuild = MemoRebuild::Start(path, &err);
  ASSERT_NE(rebuild, nullptr);
  uint64_t a, b;
  // Exactly one block of text pushes its end byte into block 2, so the next text must start at
  // block 3.
  ASSERT_TRUE(rebuild->Add(std::string(512, 'a'), &a).ok());
  ASSERT_TRUE(rebuild->Add("b", &b).ok());
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 3u);
  IoResult r;
  auto fresh = rebuild->Commit(&r);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->next_free(), 4u);
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::string bytes = ReadFile(path);
  // The last text starts at 1536 and takes two bytes, "b" and a single end byte; the rebuild does
  // not pad the last block.
  EXPECT_EQ(bytes.size(), 3u * 512 + 2);
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(bytes.substr(512),
            std::string(512, 'a') + "\x1A" + std::string(511, '\0') + "b\x1A");
  // The new file takes further texts at its next free block.
  uint64_t c;
  ASSERT_TRUE(fresh->Append("c", &c).ok());
  EXPECT_EQ(c, 4u);
}

}  // namespace
}  // namespace lumbrak
