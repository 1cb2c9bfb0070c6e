// From core and cr to the distinct cited journals (jcr) and the article-by-journal counts (matrix).
#ifndef LUMBRAK_DRIVER_JOURNAL_MATRIX_H_
#define LUMBRAK_DRIVER_JOURNAL_MATRIX_H_

#include "common/runtime.h"

namespace lumbrak {

// Opens core (area 1) and cr with the index "nr2" (area 2); area 1 current.
void OpenCoreAndReferences(Runtime& rt);

struct MatrixCounts {
  int64_t articles = 0;
  int64_t journals = 0;
};
// Builds cr1, jcr.txt, jcr and matrix; leaves the state the writer expects.
MatrixCounts BuildJournalMatrix(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_JOURNAL_MATRIX_H_
