// One cr row per cited reference, with its journal, DOI, first author and year.
#ifndef LUMBRAK_IMPORT_CITED_REFERENCES_H_
#define LUMBRAK_IMPORT_CITED_REFERENCES_H_

#include <string>
#include <string_view>

#include "runtime/runtime.h"
#include "import/input_normalisation.h"

namespace lumbrak {

// Which articles' references become rows of cr.
enum class ReferenceRows {
  kAll,
  // Not those of an article that repeats an earlier one (same UT), for a
  // run that removes duplicates next: the removal would delete exactly
  // these rows and pack them away, so cr is written as the pack would leave
  // it. Every row is kept when the article numbers are not n1, n2, ... in
  // record order, the one case where the two could differ.
  kWithoutRepeatedArticles,
};

// The index the network stages make on cr first: its rows by article. The
// walk builds it as it writes cr, so that in the same run the index comes
// without reading cr back.
inline constexpr const char* kReferencesByArticleIndex = "nr2";
inline constexpr const char* kReferencesByArticleKey = "nr";

// `loaded` is the line table's load in this run, when the walk may read
// its text (see LineWalk).
void ReadCitedReferences(Runtime& rt, ReferenceRows rows = ReferenceRows::kAll,
                         const LoadedLines* loaded = nullptr);

// The cited journal of a reference text (its DOI part already split off):
// the third item, or the second when the reference begins with a year; a
// trailing number of four characters is dropped, and a journal that is a
// number itself becomes "PATENT". Empty when the text has too few items.
std::string CitedJournal(std::string_view reference);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_CITED_REFERENCES_H_
