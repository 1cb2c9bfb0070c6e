#include "base/file_name.h"

#include <gtest/gtest.h>

namespace lumbrak {
namespace {

TEST(FileNameTest, ExtensionRuleOnOddNames) {
  struct Case {
    const char* name;
    const char* with_default;  // WithDefaultExtension(name, ".txt")
    const char* replaced;      // ReplaceExtension(name, ".dbt")
    const char* stem;
  } cases[] = {
      {"name", "name.txt", "name.dbt", "name"},
      {"core.dbf", "core.dbf", "core.dbt", "core"},
      {"name.", "name.", "name.dbt", "name"},
      {".x", ".x", ".dbt", ""},
      {"a.b.c", "a.b.c", "a.b.dbt", "a.b"},
      {"dir.d/file", "dir.d/file.txt", "dir.d/file.dbt", "file"},
      {"dir.d/f.ntx", "dir.d/f.ntx", "dir.d/f.dbt", "f"},
      {"dir/", "dir/.txt", "dir/.dbt", ""},
      {"", ".txt", ".dbt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithDefaultExtension(c.name, ".txt"), c.with_default);
    EXPECT_EQ(ReplaceExtension(c.name, ".dbt"), c.replaced);
    EXPECT_EQ(StemOf(c.name), c.stem);
  }
}

TEST(FileNameTest, DefaultExtension) {
  EXPECT_EQ(WithDefaultExtension("report", ".txt"), "report.txt");
  EXPECT_EQ(WithDefaultExtension("mtrx.net", ".txt"), "mtrx.net");
  EXPECT_EQ(WithDefaultExtension("temp", ".mem"), "temp.mem");
  EXPECT_EQ(WithDefaultExtension("dir.d/report", ".prn"), "dir.d/report.prn");
  EXPECT_EQ(WithDefaultExtension("name.", ".txt"), "name.");
}

}  // namespace
}  // namespace lumbrak
