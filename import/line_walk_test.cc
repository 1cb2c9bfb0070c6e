#include "import/line_walk.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// Everything a walk shows after each of a fixed mix of steps forward and
// back: whether it is at the end, the tag and the data.
std::vector<std::string> Stepped(LineWalk& walk) {
  static const char kSteps[] = "NNBNNBBNNNNB";
  std::vector<std::string> seen;
  auto look = [&](char step) {
    seen.push_back(std::string(1, step) + (walk.AtEnd() ? "|end|" : "|") +
                   std::string(walk.Tag()) + "|" + std::string(walk.Data()));
  };
  walk.Start();
  look('S');
  for (size_t i = 0; !walk.AtEnd() && seen.size() < 2000; ++i) {
    const char step = kSteps[i % (sizeof kSteps - 1)];
    if (step == 'N') {
      walk.Next();
    } else {
      walk.Back();
    }
    look(step);
  }
  walk.Back();
  look('B');
  walk.Next();
  look('N');
  walk.Next();
  look('N');
  return seen;
}

// Reading the text the line table was loaded from shows the same records as
// reading the table, whatever the text holds, and the walk goes on in the
// table when the text was changed after the load.
TEST(LineWalkTest, ReadingTheLoadedTextSeesTheTableRecords) {
  const std::string long_line = "AB " + std::string(400, 'x') + "\r\n";
  struct Case {
    const char* name;
    std::string text;   // data2.txt as loaded
    std::string after;  // data2.txt after the load ("-": as loaded)
  };
  const std::string kKept = "-";
  const std::vector<Case> cases = {
      {"plain", "FN x\r\nPT J\r\nAU A\r\n   B\r\nER\r\nPT J\r\nER\r\n", kKept},
      {"lone CR, long line, no last line end",
       "PT J\r\nTI a\rb\r\n" + long_line + "\r\n\r\nAU Z", kKept},
      {"end-of-file byte", "PT J\r\nAU A\r\nER\r\n\x1a", kKept},
      {"no article line", "FN x\r\nAU A\r\n", kKept},
      {"empty", "", kKept},
      // Changed after the load: the table is read, from the start when the
      // size tells, else from where the text runs out.
      {"text cut short", "PT J\r\nAU A\r\nAU B\r\nAU C\r\nER\r\n",
       "PT J\r\nAU A\r\nAU"},
      {"same size, a line fewer", "PT J\r\nAU A\r\nER\r\n\r\n",
       "PT J\r\nAU A\r\nER\r\n \x1a"},
  };
  for (const Case& c : cases) {
    ImportStages run("PT J\nER\n", ImportStages::kLineTable);
    run.Put("data2.txt", c.text);
    const LoadedLines loaded = LoadLineTable(run.rt());
    ASSERT_TRUE(loaded.usable) << c.name;
    if (c.after != kKept) {
      run.Put("data2.txt", c.after);
    }
    std::vector<std::string> from_table;
    {
      LineWalk walk(run.rt(), 1);
      from_table = Stepped(walk);
    }
    LineWalk walk(run.rt(), 1, &loaded);
    EXPECT_EQ(Stepped(walk), from_table) << c.name;
  }
}

// A text that cannot be opened any more is an open error, as at the load.
TEST(LineWalkTest, LoadedTextThatCannotBeOpenedIsReported) {
  ImportStages run("PT J\nER\n", ImportStages::kLineTable);
  run.Remove("data2.txt");
  LineWalk walk(run.rt(), 1, &run.loaded());
  EXPECT_THROW(walk.Start(), QuitRun);
}

}  // namespace
}  // namespace lumbrak
