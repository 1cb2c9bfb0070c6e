// From core and cr to the distinct cited journals (jcr) and the
// article-by-journal counts (matrix).
#ifndef LUMBRAK_DRIVER_JOURNAL_MATRIX_H_
#define LUMBRAK_DRIVER_JOURNAL_MATRIX_H_

#include "runtime/runtime.h"
#include "driver/network_areas.h"

namespace lumbrak {

// Opens core and cr, indexes cr on "nr" into "nr2"; the core area current.
ArticleTables OpenCoreAndReferences(Runtime& rt);

// Builds cr1, jcr.txt, jcr and matrix from the tables as the opening step
// (or duplicate removal) leaves them; jcr takes cr's place.
MatrixTables BuildJournalMatrix(Runtime& rt, const ArticleTables& in);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_JOURNAL_MATRIX_H_
