/*
 * Checks how printed author names, author lists, ID cells and affiliated authors are brought to
 * one form, with small tables and literal inputs passed to the helpers of scopus_names.h. Author
 * lists are compared as flat strings, so that a name and its full form are checked together. The
 * last test holds FindText to the results of std::string_view::find.
 */
#include "exports/scopus_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbrak {
namespace {

// Hyphens and dots inside the initials go, and "Yu." is raised to YU. A name without initials gets
// no comma, and "Jr" follows the initials after a blank.
TEST(ScopusNamesTest, InitialsAreTheTrailingTokensOfCapitals) {
  const struct {
    const char* name;
    const char* au;
  } cases[] = {
      {"Che Ibrahim C.K.I.", "Che Ibrahim, CKI"},
      {"Siu K.-C.", "Siu, KC"},
      {"Bui T-D", "Bui, TD"},
      {"Laan Der Van D.C.", "Laan Der Van, DC"},
      {"Kalé L.", "Kalé, L"},
      {"Aristotle", "Aristotle"},
      {"Smith J. Jr.", "Smith, J Jr"},
      {"Ivanov Yu.A.", "Ivanov, YUA"},
  };
  for (const auto& c : cases) EXPECT_EQ(AuthorListName(c.name), c.au) << c.name;
}

// Joins the two forms of each author with a bar, so "Yagai, T|" means that no full name came out.
// An `expected` of -1 is what ConvertRow passes when the export has no ID column.
std::vector<std::string> Au(std::string_view authors, int expected,
                            std::string_view full = {}) {
  std::vector<std::string> out;
  for (const ScopusAuthor& a : ReadAuthors(authors, full, expected))
    out.push_back(a.au + "|" + a.full);
  return out;
}

TEST(ScopusNamesTest, FourLayoutsOfTheAuthorList) {
  using V = std::vector<std::string>;
  // To 2022.
  EXPECT_EQ(Au("Yagai T., Kimura Y.", 2), (V{"Yagai, T|", "Kimura, Y|"}));
  EXPECT_EQ(Au("Yagai T., Kimura Y.", -1), (V{"Yagai, T|", "Kimura, Y|"}));
  // 2018-2019: the count of IDs, or else the pieces of initials, tell it.
  EXPECT_EQ(Au("Xie, L., Jin, X.", 2), (V{"Xie, L|", "Jin, X|"}));
  EXPECT_EQ(Au("Xie, L., Jin, X.", -1), (V{"Xie, L|", "Jin, X|"}));
  // Three comma pieces make two authors: Jyoti has no initials, so the pieces can't simply be
  // taken in pairs.
  EXPECT_EQ(Au("Bansal, M., Jyoti", 2), (V{"Bansal, M|", "Jyoti|"}));
  EXPECT_EQ(Au("Smith, J., Jr., Doe, A.", 2), (V{"Smith, J Jr|", "Doe, A|"}));
  // 2023 on, with the full names (IDs dropped).
  EXPECT_EQ(Au("Hao J.; High R.; Siu K.-C.", 3,
               "Hao, Jie (57221302630); High, Robin (6701683718); Siu, Kam-Chuen (1)"),
            (V{"Hao, J|Hao, Jie", "High, R|High, Robin", "Siu, KC|Siu, Kam-Chuen"}));
  // August to October 2025.
  EXPECT_EQ(Au("E.A., Bradley, Elizabeth A.; B.G., Lockaby, B. Graeme", 2),
            (V{"Bradley, EA|Bradley, Elizabeth A.", "Lockaby, BG|Lockaby, B. Graeme"}));
  EXPECT_EQ(Au("[No author name available]", 0), V{});
}

TEST(ScopusNamesTest, IdsAndAffiliatedAuthors) {
  // The semicolon at the end must not count as a third ID.
  EXPECT_EQ(CountAuthorIds("57202138757;7402220509;"), 2);
  EXPECT_EQ(CountAuthorIds("57221302630; 6701683718"), 2);
  EXPECT_EQ(CountAuthorIds("[No author id available]"), 0);
  // The older layout has a comma inside the name, so the name ends at the second comma here, but
  // at the first in the newer layout below.
  const AffiliatedAuthor old =
      SplitAffiliatedAuthor("Phillips, J.C., Beckman Institute, Urbana, United States");
  EXPECT_EQ(old.name, "Phillips, J.C.");
  EXPECT_EQ(old.affiliation, "Beckman Institute, Urbana, United States");
  const AffiliatedAuthor now = SplitAffiliatedAuthor("Hao J., Department X, China");
  EXPECT_EQ(now.name, "Hao J.");
  EXPECT_EQ(now.affiliation, "Department X, China");
}

// FindText gives what find gives, whichever byte it searches by.
TEST(ScopusNamesTest, FindTextFindsTheFirstOccurrence) {
  // In the doi.org rows the first match is at 8; starting from 9 must skip it and give 17.
  const struct {
    std::string_view s, what;
    size_t from;
  } cases[] = {
      {"Smith J., https://doi.org/10.1/x, http://a", "https://", 0},
      {"Smith J., https://doi.org/10.1/x, http://a", "http://", 0},
      {"doi.org doi.org/ doi.org/", "doi.org/", 0},
      {"doi.org doi.org/ doi.org/", "doi.org/", 9},
      {"DO DOI DOI:", "DOI", 4},
      {"ab", "abc", 0},
      {"abc", "abc", 0},
      {"abc", "c", 3},
      {"xx. , yy. , ", ". , ", 3},
      {"", "a", 0},
  };
  for (const auto& c : cases)
    for (size_t rare = 0; rare < c.what.size(); ++rare)
      EXPECT_EQ(FindText(c.s, c.what, rare, c.from), c.s.find(c.what, c.from))
          << c.s << " / " << c.what << " by byte " << rare;
}

}  // namespace
}  // namespace lumbrak
