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

TEST(FileNameTest, WildcardMatchUnderEitherLetterRule) {
  struct Case {
    const char* pattern;
    const char* name;
    bool exact;   // under LetterCase::kExact
    bool folded;  // under LetterCase::kFolded
  } cases[] = {
      {"savedrecs*.txt", "savedrecs (1).txt", true, true},
      {"savedrecs*.txt", "SavedRecs.TXT", false, true},
      {"*", "", true, true},
      {"?", "", false, false},
      {"d?ta.txt", "data.txt", true, true},
      {"d?ta.txt", "dta.txt", false, false},
      {"*.txt", "a.txt.bak", false, false},
      {"a*b*c", "aXbYbZc", true, true},   // goes back past a false start
      {"a*c", "abcbd", false, false},
      {"[d]ata.txt", "data.txt", false, false},  // brackets are bytes
      {"Ä*", "ä.txt", false, false},  // only ASCII letters fold
      // A name that holds "*": the pattern's "*" is still a wildcard, so
      // the name's "*" is no shortcut past the bytes after it.
      {"x*z.txt", "x*yz.txt", true, true},
      {"x*y.txt", "x*yz.txt", false, false},
      {"x*", "x*", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name, LetterCase::kExact), c.exact)
        << c.pattern << " " << c.name;
    EXPECT_EQ(WildcardMatch(c.pattern, c.name, LetterCase::kFolded), c.folded)
        << c.pattern << " " << c.name;
  }
  EXPECT_TRUE(HasWildcard("a?"));
  EXPECT_TRUE(HasWildcard("*"));
  EXPECT_FALSE(HasWildcard("[a].txt"));
}

}  // namespace
}  // namespace lumbrak
