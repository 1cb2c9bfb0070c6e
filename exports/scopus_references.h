// The cited references of a Scopus CSV export, written in the form a Web
// of Science record gives them, `Surname I, YEAR, JOURNAL, Vvolume,
// Ppage[, DOI x]` (`[Anonymous], ...` without an author), so that the
// cited-reference stage finds the first author, the year and the cited
// journal where it finds them in a Web of Science reference.
//
// Scopus prints a References cell three ways, references separated by
// "; ":
//   to 2022:  Barth, C., Title (2015) Supercond. Sci. Technol., 28 (4). , Feb
//   2023-25:  Adkin A.L., Campbell A.D., Title, Neurosci. Lett., 435, 2,
//             pp. 120-125, (2008)
//   2026:     as 2023, with "; " between the cited authors as well
// A reference that ends in "(YYYY)" is read by the 2023 rule, any other by
// the rule to 2022. The 2026 layout is told from the others once per
// export, by how many pieces between "; " are a lone `Surname I.`.
#ifndef LUMBRAK_EXPORTS_SCOPUS_REFERENCES_H_
#define LUMBRAK_EXPORTS_SCOPUS_REFERENCES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrak {

// The cited journal: upper-cased, every ".", "," and '"' removed, runs of
// blanks made one, trimmed, cut to 40 bytes (never inside a character).
std::string CitedJournalKey(std::string_view source);

enum class ReferenceLayout {
  kAuthorsByComma,      // to 2025: "; " only between references
  kAuthorsBySemicolon,  // 2026: "; " between cited authors too
};

// Gathers the pieces of References cells until the layout is decided.
class ReferenceLayoutVote {
 public:
  void Add(std::string_view cell);
  int64_t pieces() const { return pieces_; }
  // Lone `Surname I.` pieces a quarter or more of all: 2026 (49-80% seen
  // there, at most 9% before).
  ReferenceLayout Decide() const;

 private:
  int64_t pieces_ = 0;
  int64_t lone_names_ = 0;
};

// The references of a cell, in order; empty pieces are none.
std::vector<std::string_view> SplitReferences(std::string_view cell,
                                              ReferenceLayout layout);

struct CitedReference {
  std::string text;
  // Year and journal both found. A reference that is not keeps what was
  // found: `Surname I` alone, or `Surname I, YEAR`.
  bool whole = false;
};
CitedReference ConvertReference(std::string_view reference);

}  // namespace lumbrak

#endif  // LUMBRAK_EXPORTS_SCOPUS_REFERENCES_H_
