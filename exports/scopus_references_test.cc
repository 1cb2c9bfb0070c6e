#include "exports/scopus_references.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbrak {
namespace {

TEST(ScopusReferencesTest, EachLayoutInTheWebOfScienceForm) {
  const struct {
    const char* scopus;
    const char* wos;
    bool whole;
  } cases[] = {
      // To 2022.
      {"Barth, C., Title of it (2015) Supercond. Sci. Technol., 28 (4). , Feb",
       "Barth C, 2015, SUPERCOND SCI TECHNOL, V28", true},
      {"Kalé, L., Skeel, R., Brunner, R., (1999) J Comp Phys, 151, pp. 283-312",
       "Kalé L, 1999, J COMP PHYS, V151, P283", true},
      {"Chen, P.-N., Rached, Z., A title, with commas (2004) IEEE Trans Inf "
       "Theory, 50 (4), pp. 663-678",
       "Chen PN, 2004, IEEE TRANS INF THEORY, V50, P663", true},
      {"Cai, L., Gao, H., Multi-stage auto-encoders (2019), pp. 630-638",
       "Cai L, 2019", false},
      {"(2018), pp. 1-2", "[Anonymous], 2018", false},
      {"Goodfellow, I., Bengio, Y., Deep Learning (2016), MIT press",
       "Goodfellow I, 2016, MIT PRESS", true},
      {"Abadi, M., (2015) TensorFlow, , https://www.tensorflow.org/",
       "Abadi M, 2015, TENSORFLOW", true},
      // 2023 to 2025.
      {"Adkin A.L., Campbell A.D., Title, Neuroscience Letters, 435, 2, pp. "
       "120-125, (2008)",
       "Adkin AL, 2008, NEUROSCIENCE LETTERS, V435, P120", true},
      {"Colligan K., Weld. J., 78, pp. 229-237, (1999)",
       "Colligan K, 1999, WELD J, V78, P229", true},
      {"The global epidemic of low back pain, Lancet Rheumatol, 5, (2023)",
       "[Anonymous], 2023, LANCET RHEUMATOL, V5", true},
      {"Gratiy S.L., Et al., (2017)", "Gratiy SL, 2017", false},
      {"Poincare H., 9, pp. 464-488, (1900)", "Poincare H, 1900", false},
      {"Kang W., Huang Y., Proc. IEEE, 104, pp. 2040-2061, (2016), "
       "https://doi.org/10.1109/JPROC.2016.1",
       "Kang W, 2016, PROC IEEE, V104, P2040, DOI 10.1109/JPROC.2016.1", true},
      // 2026 (split already).
      {"Cheng M.; Xue Y.; Cui M., Title, Spine (Phila Pa 1976), 50, pp. "
       "E128-E139, (2025)",
       "Cheng M, 2025, SPINE (PHILA PA 1976), V50, PE128", true},
      // DOI marks.
      {"Ng H., Waves, Nature Physics, 3, pp. 4-5, (2010), DOI: 10.1/x.",
       "Ng H, 2010, NATURE PHYSICS, V3, P4, DOI 10.1/x", true},
      {"Ng H., (2010) Nat Phys, 3, dx.doi.org/10.2/y",
       "Ng H, 2010, NAT PHYS, V3, DOI 10.2/y", true},
      {"Lone Author", "Lone Author", false},
  };
  for (const auto& c : cases) {
    const CitedReference r = ConvertReference(c.scopus);
    EXPECT_EQ(r.text, c.wos) << c.scopus;
    EXPECT_EQ(r.whole, c.whole) << c.scopus;
  }
}

TEST(ScopusReferencesTest, CitedJournalKey) {
  EXPECT_EQ(CitedJournalKey(" J.  Informetr., "), "J INFORMETR");
  EXPECT_EQ(CitedJournalKey("Journal of Informetrics"), "JOURNAL OF INFORMETRICS");
  EXPECT_EQ(CitedJournalKey("Week 2011: \"Wave to the\""), "WEEK 2011: WAVE TO THE");
  EXPECT_EQ(CitedJournalKey(std::string(50, 'a')), std::string(40, 'A'));
  // Never cut inside a character: 39 letters and a two-byte one.
  EXPECT_EQ(CitedJournalKey(std::string(39, 'a') + "\xC3\xA9"), std::string(39, 'A'));
}

TEST(ScopusReferencesTest, The2026LayoutIsDecidedOnceAndSplitAfterTheYear) {
  const std::string old_cell =
      "Kang W., Huang Y., Proc. IEEE, 104, pp. 1-2, (2016); Nagaosa N., Nat. "
      "Nanotechnol., 8, pp. 899-911, (2013)";
  const std::string new_cell =
      "Cheng M.; Xue Y.; Cui M., Title, Spine, 50, (2025); Liu F.; Li C., "
      "Other, Lancet, 3, (2020)";
  ReferenceLayoutVote before, after;
  before.Add(old_cell);
  after.Add(new_cell);
  EXPECT_EQ(before.Decide(), ReferenceLayout::kAuthorsByComma);
  EXPECT_EQ(after.Decide(), ReferenceLayout::kAuthorsBySemicolon);
  EXPECT_EQ(SplitReferences(old_cell, ReferenceLayout::kAuthorsByComma).size(), 2u);
  const auto split = SplitReferences(new_cell, ReferenceLayout::kAuthorsBySemicolon);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[1], "Liu F.; Li C., Other, Lancet, 3, (2020)");
}

}  // namespace
}  // namespace lumbrak
