// One cr row per cited reference, with its journal, DOI, first author and year.
#ifndef LUMBRAK_IMPORT_CITED_REFERENCES_H_
#define LUMBRAK_IMPORT_CITED_REFERENCES_H_

#include "common/runtime.h"

namespace lumbrak {

void ReadCitedReferences(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_CITED_REFERENCES_H_
