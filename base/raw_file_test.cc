#include "base/raw_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ChangeDir;
using testing::FileExists;
using testing::TempDir;
using testing::WriteFile;

TEST(RawFileTest, EraseTakesTheNameLiterally) {
  TempDir dir;
  ChangeDir cd(dir.path());
  WriteFile("a.ntx", "x");
  WriteFile("b.ntx", "y");

  EXPECT_EQ(RawErase("*.ntx"), -1);
  EXPECT_EQ(RawErase("?.ntx"), -1);
  EXPECT_TRUE(FileExists("a.ntx"));
  EXPECT_TRUE(FileExists("b.ntx"));

  EXPECT_EQ(RawErase("a.ntx"), 0);
  EXPECT_FALSE(FileExists("a.ntx"));
  EXPECT_EQ(RawErase("a.ntx"), -1);  // already gone
  EXPECT_EQ(RawErase(""), -1);

  mkdir("sub", 0755);
  EXPECT_EQ(RawErase("sub"), -1);  // a directory is no file
  EXPECT_TRUE(FileExists("sub"));
}

TEST(RawFileTest, ExistenceMatchesOrdinaryVisibleFilesOnly) {
  TempDir dir;
  ChangeDir cd(dir.path());
  WriteFile("data.txt", "");
  WriteFile(".hidden.ntx", "");
  mkdir("folder.dbf", 0755);
  mkdir("sub", 0755);
  WriteFile("sub/inner.cdx", "");
  WriteFile("x*yz.dat", "");

  struct Case {
    const char* pattern;
    bool found;
  } cases[] = {
      {"data.txt", true},     {"DATA.TXT", false},     {"*.txt", true},
      {"d?ta.txt", true},     {"d?t.txt", false},      {"*", true},
      {"*.ntx", false},                          // only a hidden one
      {".hidden.ntx", false}, {"*.dbf", false},  // only a directory
      {"folder.dbf", false},  {"missing.txt", false},  {"", false},
      {"sub/*.cdx", true},    {"sub/inner.cdx", true}, {"*.cdx", false},
      {"[d]ata.txt", false},  // brackets are no wildcards
      // A "*" is a wildcard also where the name holds one.
      {"x*z.dat", true},      {"x*y.dat", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RawFileExists(c.pattern), c.found) << c.pattern;
  }
}

TEST(RawFileTest, ReadBlocks) {
  TempDir dir;
  ChangeDir cd(dir.path());
  WriteFile("old.txt", "0123456789");
  int h = RawOpenRead("old.txt");
  ASSERT_GE(h, 0);
  char buf[8] = {'.', '.', '.', '.', '.', '.', '.', '.'};
  EXPECT_EQ(RawRead(h, buf, 6), 6);
  EXPECT_EQ(std::string(buf, 8), "012345..");
  EXPECT_EQ(RawRead(h, buf, 8), 4);  // short at the end, rest kept
  EXPECT_EQ(std::string(buf, 8), "678945..");
  EXPECT_EQ(RawRead(h, buf, 8), 0);
  RawClose(h);

  EXPECT_EQ(RawOpenRead("missing.txt"), -1);
  EXPECT_EQ(RawRead(-1, buf, 8), 0);
}

}  // namespace
}  // namespace lumbrak
