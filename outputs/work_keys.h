// How the Pajek network set tells works, names, journals and keywords
// apart: the keys that make two spellings of one thing the same vertex, the
// DOIs of a cited reference, and the texts of the labels.
#ifndef LUMBRAK_OUTPUTS_WORK_KEYS_H_
#define LUMBRAK_OUTPUTS_WORK_KEYS_H_

#include <string>
#include <string_view>
#include <vector>

namespace lumbrak {

// A citation label or a reference text as the key of its work, and a name
// as the key of its author: upper case (ASCII letters only), every "." and
// "," removed, runs of blanks made one, no blank at either end.
// "Ames R., 2010, Phys Rev" and "AMES R, 2010, PHYS REV" are both
// "AMES R 2010 PHYS REV"; "Abel, K" and "Abel K." are both "ABEL K".
std::string MatchKey(std::string_view text);
// The same into `out`, whose memory serves again.
void MatchKey(std::string_view text, std::string* out);

// A keyword as its key: upper case, runs of blanks made one, trimmed.
std::string KeywordKey(std::string_view text);

// A journal name as its key, as the cleaned copy of the cited references
// has it: upper case, every double quote an underscore, trailing blanks
// removed. Blank: no journal.
std::string JournalKey(std::string_view text);

// The DOIs of a reference's doi field, in upper case: "DOI 10.1/x" gives
// one, "DOI [10.1/a, DOI 10.1/b]" each of the list; a blank field none.
std::vector<std::string> ReferenceDois(std::string_view field);
// The same into `out` (emptied first).
void ReferenceDois(std::string_view field, std::vector<std::string>* out);

// True when a reference's first item is a year (only digits), not an
// author.
bool IsYearItem(std::string_view item);

// The author keywords of a DE field joined from its lines ("; " between
// them), each as its key, blank ones left out, in order.
std::vector<std::string> SplitKeywords(std::string_view field);

// A label as a vertex line holds it: trailing blanks removed, every double
// quote made a single quote, so that the label ends at its closing quote.
std::string VertexLabel(std::string_view text);

}  // namespace lumbrak

#endif  // LUMBRAK_OUTPUTS_WORK_KEYS_H_
