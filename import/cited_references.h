// One cr row per cited reference, with its journal, DOI, first author and year.
#ifndef LUMBRAK_IMPORT_CITED_REFERENCES_H_
#define LUMBRAK_IMPORT_CITED_REFERENCES_H_

#include <string>
#include <string_view>

#include "common/runtime.h"

namespace lumbrak {

void ReadCitedReferences(Runtime& rt);

// The cited journal of a reference text (its DOI part already split off):
// the third item, or the second when the reference begins with a year; a
// trailing number of four characters is dropped, and a journal that is a
// number itself becomes "PATENT". Empty when the text has too few items.
std::string CitedJournal(std::string_view reference);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_CITED_REFERENCES_H_
