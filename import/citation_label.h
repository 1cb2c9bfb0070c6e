// An article's citation label: the article's own reference in the form of a
// cited reference.
#ifndef LUMBRAK_IMPORT_CITATION_LABEL_H_
#define LUMBRAK_IMPORT_CITATION_LABEL_H_

#include <string>
#include <string_view>

namespace lumbrak {

// "AUTHOR, YEAR, JOURNAL, Vvolume, Ppage": the first author's name as au
// stores it with its commas removed (empty when the article has none), the
// year, the journal in capitals, the volume and the first page, each
// without trailing blanks.
std::string CitationLabel(std::string_view first_author, std::string_view py,
                          std::string_view j9, std::string_view vl,
                          std::string_view bp);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_CITATION_LABEL_H_
