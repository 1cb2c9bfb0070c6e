#include "table/pack_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// What a run cut short may leave beside a table, and what the next open
// makes of it.
TEST(PackFilesTest, AnInterruptedPackIsFinishedOnlyPastItsCommitPoint) {
  struct Case {
    const char* what;
    bool has_memo;
    bool new_table;
    bool new_memo;
    bool put_in_place;  // the new table file replaces the old one
  };
  const Case cases[] = {
      {"cut short while writing", true, true, true, false},
      {"cut short before the new table file was made", true, false, true,
       false},
      {"cut short between the two renames", true, true, false, true},
      {"a table without memo file, never renamed", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string dbf = dir.File("t.dbf");
    const std::string dbt = dir.File("t.dbt");
    WriteFile(dbf, "old table");
    WriteFile(dbt, "memo");
    if (c.new_table) WriteFile(PackFileFor(dbf), "new table");
    if (c.new_memo) WriteFile(PackFileFor(dbt), "new memo");

    EXPECT_EQ(RecoverInterruptedPack(dbf, dbt, c.has_memo), c.put_in_place);
    EXPECT_EQ(ReadFile(dbf), c.put_in_place ? "new table" : "old table");
    EXPECT_EQ(ReadFile(dbt), "memo");
    EXPECT_FALSE(FileExists(PackFileFor(dbf)));
    EXPECT_FALSE(FileExists(PackFileFor(dbt)));
    // Nothing left to do the next time.
    EXPECT_FALSE(RecoverInterruptedPack(dbf, dbt, c.has_memo));
  }
}

TEST(PackFilesTest, APackFileTakesTheModeOfTheFileItReplaces) {
  TempDir dir;
  const std::string dbf = dir.File("t.dbf");
  WriteFile(dbf, "old table");
  ASSERT_EQ(chmod(dbf.c_str(), 0640), 0);
  WriteFile(PackFileFor(dbf), "left by an earlier run");
  FileHandle h = kNoFile;
  ASSERT_EQ(CreatePackFile(dbf, /*lock=*/true, &h), 0);
  // Locked, as the table file it will become.
  FileHandle other = kNoFile;
  EXPECT_EQ(CurrentFileSystem().Open(PackFileFor(dbf), OpenMode::kReadWrite,
                                     Locking::kExclusive, &other),
            kSharingViolation);
  CurrentFileSystem().Close(h);
  struct stat st;
  ASSERT_EQ(stat(PackFileFor(dbf).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_size, 0);
  // The temporary name it was made under is gone.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2u);
}

// A run cut short between making a pack file under a temporary name and
// renaming it leaves an empty file; the next pack of that table removes it,
// in either platform's form, and nothing that only looks alike.
TEST(PackFilesTest, APackRemovesTheTemporariesAnEarlierRunLeft) {
  TempDir dir;
  const std::string dbf = dir.File("t.dbf");
  WriteFile(dbf, "old table");
  const char* left[] = {"t.dbf.OLnLwQ", "t.dbf.0a1b2c3d.tmp"};
  const char* kept[] = {"t.dbf.notes", "t.dbf.AB12", "u.dbf.Ab12Cd",
                        "t.dbf.0a1b2c3g.tmp", "t.dbt.OLnLwQ"};
  for (const char* name : left) WriteFile(dir.File(name), "");
  for (const char* name : kept) WriteFile(dir.File(name), "user's");
  FileHandle h = kNoFile;
  ASSERT_EQ(CreatePackFile(dbf, /*lock=*/false, &h), 0);
  CurrentFileSystem().Close(h);
  for (const char* name : left) EXPECT_FALSE(FileExists(dir.File(name))) << name;
  for (const char* name : kept) EXPECT_TRUE(FileExists(dir.File(name))) << name;
  EXPECT_TRUE(FileExists(PackFileFor(dbf)));
}

}  // namespace
}  // namespace lumbrak
