#include "outputs/work_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbrak {
namespace {

TEST(WorkKeys, MatchKeyMakesSpellingsOfOneWorkEqual) {
  struct Case {
    const char* text;
    const char* key;
  };
  const Case cases[] = {
      {"Ames R., 2010, PHYS REV, V5, P10", "AMES R 2010 PHYS REV V5 P10"},
      {"Ames R, 2010, PHYS REV, V5, P10   ", "AMES R 2010 PHYS REV V5 P10"},
      {"Lee T, 2000, Nature, V1, P2", "LEE T 2000 NATURE V1 P2"},
      {"  Abel,   K ", "ABEL K"},
      {"Abel K.", "ABEL K"},
      {"A . B", "A B"},
      {"", ""},
      {"   ", ""},
      // Only ASCII letters change case: other bytes stay as they are.
      {"M\xfcller J", "M\xfcLLER J"},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchKey(c.text), c.key) << c.text;
}

TEST(WorkKeys, KeywordsKeepTheirPunctuation) {
  EXPECT_EQ(KeywordKey("  co-citation   analysis, web "),
            "CO-CITATION ANALYSIS, WEB");
  EXPECT_EQ(SplitKeywords("graphs; Physics"),
            (std::vector<std::string>{"GRAPHS", "PHYSICS"}));
  // Blank elements are left out, a missing blank after ";" costs nothing.
  EXPECT_EQ(SplitKeywords(" a;;  ;b ;c;"),
            (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(SplitKeywords("   ").empty());
}

TEST(WorkKeys, JournalAsTheCleanedCopyHasIt) {
  EXPECT_EQ(JournalKey("Nature   "), "NATURE");
  EXPECT_EQ(JournalKey("J \"Q\" Rev"), "J _Q_ REV");
  EXPECT_EQ(JournalKey("    "), "");
}

TEST(WorkKeys, ReferenceDois) {
  struct Case {
    const char* field;
    std::vector<std::string> dois;
  };
  const Case cases[] = {
      {"DOI 10.1/x", {"10.1/X"}},
      {"DOI 10.1/x   ", {"10.1/X"}},
      {"DOI [10.1/a, 10.1/b]", {"10.1/A", "10.1/B"}},
      {"DOI [10.1/a, DOI 10.1/b]", {"10.1/A", "10.1/B"}},
      // A list cut at the field's end still gives what it holds.
      {"DOI [10.1/a, 10.1/b", {"10.1/A", "10.1/B"}},
      {"DOI [10.1/a, , ]", {"10.1/A"}},
      {"", {}},
      {"   ", {}},
      {"DOI ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReferenceDois(c.field), c.dois) << c.field;
}

TEST(WorkKeys, YearItemsAndLabels) {
  EXPECT_TRUE(IsYearItem("2003"));
  EXPECT_TRUE(IsYearItem(" 1999 "));
  EXPECT_FALSE(IsYearItem("Abel K"));
  EXPECT_FALSE(IsYearItem("19XX"));
  EXPECT_FALSE(IsYearItem(""));
  EXPECT_EQ(VertexLabel("Abel K, 1998, \"J\" REV   "), "Abel K, 1998, 'J' REV");
}

}  // namespace
}  // namespace lumbrak
