#include "import/line_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/import_stages.h"

namespace lumbrak {
namespace {

using testing::CrLfLines;
using testing::ImportStages;

TEST(LineWalkTest, TagTests) {
  struct Case {
    std::string tag;
    bool article;
    bool continuation;
  };
  const std::vector<Case> cases = {
      {"PT ", true, false},  {"PTX", false, false}, {"\xEFPT", false, false},
      {" PT", false, false}, {"   ", false, true},  {"  X", false, false},
      {"AU ", false, false}, {"ER ", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineWalk::IsArticleTag(c.tag), c.article) << c.tag;
    EXPECT_EQ(LineWalk::IsContinuationTag(c.tag), c.continuation) << c.tag;
  }
  EXPECT_TRUE(LineWalk::HasMarker("P1|||"));
  EXPECT_FALSE(LineWalk::HasMarker("P1||"));
  EXPECT_EQ(LineWalk::WithoutMarkers("a|||b||||c"), "ab|c");
}

// What the walk sees of each line from where it starts to the end: the tag,
// whether the line begins an article or continues a field, and whether it
// holds the marker.
std::vector<std::string> Walked(const std::string& data_txt) {
  ImportStages run(data_txt, ImportStages::kLineTable);
  LineWalk walk(run.rt(), 1);
  walk.Start();
  std::vector<std::string> seen;
  while (!walk.AtEnd()) {
    std::string line(walk.Tag());
    if (walk.AtArticleStart()) line += " article";
    if (walk.AtContinuation()) line += " continuation";
    if (walk.DataHasMarker()) line += " marker";
    seen.push_back(line);
    walk.Next();
  }
  // The end position reads as a blank record: it is neither.
  EXPECT_FALSE(walk.AtArticleStart());
  EXPECT_FALSE(walk.AtContinuation());
  return seen;
}

TEST(LineWalkTest, StartsAfterTheFirstArticleLine) {
  EXPECT_EQ(
      Walked(CrLfLines(
          {"FN x", "VR 1.0", "PT J", "AU A", "   B", "", "ER", "PT J", "ER"})),
      (std::vector<std::string>{"AU ", "    continuation", "    continuation",
                                "ER ", "PT  article", "ER "}));
}

TEST(LineWalkTest, MarkByteBeforeTheFirstTagStillStarts) {
  EXPECT_EQ(Walked("\xEF\xBB\xBFPT J\nAU A\n"),
            (std::vector<std::string>{"AU "}));
}

TEST(LineWalkTest, NoArticleLineLeavesNothingToWalk) {
  EXPECT_TRUE(Walked(CrLfLines({"FN x", "AU A", "   B", "ER"})).empty());
}

TEST(LineWalkTest, BrokenLineGoesOnAsContinuationLines) {
  // 6 bytes, then a title running through bytes 101 to 300: two breaks.
  const std::string title = "TI " + std::string(297, 't');
  EXPECT_EQ(Walked(CrLfLines({"PT J", title, "ER"})),
            (std::vector<std::string>{"TI  marker", "    continuation marker",
                                      "    continuation", "ER "}));
}

TEST(LineWalkTest, FollowsTheArticleTableAtEveryArticleLine) {
  ImportStages run(
      CrLfLines({"FN x", "PT J", "UT 1", "PT J", "PT J", "UT 3", "ER"}),
      ImportStages::kArticles);
  LineWalk walk(run.rt(), 1);
  walk.FollowArticles(2);
  walk.Start();
  std::vector<std::string> articles = {RTrim(walk.article())};
  while (!walk.AtEnd()) {
    if (walk.AtArticleStart()) {
      walk.NextArticle();
      articles.push_back(RTrim(walk.article()));
    }
    walk.Next();
  }
  EXPECT_EQ(articles, (std::vector<std::string>{"n1", "n2", "n3"}));
  EXPECT_EQ(walk.article().size(), 8u);
}

}  // namespace
}  // namespace lumbrak
