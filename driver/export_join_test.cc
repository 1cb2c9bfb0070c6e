/*
 * Checks which first bytes pass as an export and which files a name pattern stands for. The first
 * test runs through a table of short heads; the second fills a temporary folder and expands
 * patterns there with and without case folding.
 */
#include "driver/export_join.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_util.h"

namespace lumbrak {
namespace {

TEST(ExportJoinTest, AnExportStartsWithFnOrPtAfterAnOptionalMark) {
  // The mark is a literal of its own because an "F" directly behind "\xBF" would be read as a
  // further hex digit.
  const struct {
    std::string head;
    bool is_export;
  } cases[] = {
      {"FN Clarivate", true},
      {"PT J\r\n", true},
      {"\xEF\xBB\xBF"
       "FN C",
       true},
      {"\xEF\xBB\xBF"
       "PT J",
       true},
      {"", false},
      {"FN", false},
      {"fn x", false},
      {" FN x", false},
      {"\xEF\xBB"
       "FN x",
       false},
      {"AU Smith", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StartsLikeAnExport(c.head), c.is_export) << c.head;
}

TEST(ExportJoinTest, PatternsStandForTheFilesTheyMatchInNameOrder) {
  testing::TempDir dir;
  for (const char* name :
       {"savedrecs.txt", "savedrecs (1).txt", "savedrecs (2).txt",
        "SAVEDRECS (3).TXT", "other.txt", "savedrecs.txt.bak"})
    testing::WriteFile(dir.File(name), "PT J\r\n");
  // Makes "savedrecs (4).txtx", which must not match: the pattern has to reach the end of the
  // name.
  testing::WriteFile(dir.File("savedrecs (4).txt") + "x", "");
  const std::string in = dir.path() + "/";
  // A blank sorts before a dot, so the numbered files come ahead of "savedrecs.txt".
  EXPECT_EQ(ExpandPattern(in + "savedrecs*.txt", false),
            (std::vector<std::string>{in + "savedrecs (1).txt",
                                      in + "savedrecs (2).txt",
                                      in + "savedrecs.txt"}));
  // Folding affects the match but not the order: upper-case letters still sort before lower-case
  // ones.
  EXPECT_EQ(ExpandPattern(in + "savedrecs*.txt", true),
            (std::vector<std::string>{
                in + "SAVEDRECS (3).TXT", in + "savedrecs (1).txt",
                in + "savedrecs (2).txt", in + "savedrecs.txt"}));
  EXPECT_EQ(ExpandPattern(in + "savedrecs (?).txt", false),
            (std::vector<std::string>{in + "savedrecs (1).txt",
                                      in + "savedrecs (2).txt"}));
  EXPECT_EQ(ExpandPattern(in + "*.csv", false), std::vector<std::string>{});
  // Without a pattern character a name is itself, there or not.
  EXPECT_EQ(ExpandPattern(in + "missing.txt", false),
            std::vector<std::string>{in + "missing.txt"});
}

}  // namespace
}  // namespace lumbrak
