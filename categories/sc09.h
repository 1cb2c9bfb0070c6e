// SC09: the category vector wc10.vec and the batch file batch.txt.
#ifndef LUMBRAK_CATEGORIES_SC09_H_
#define LUMBRAK_CATEGORIES_SC09_H_

#include "runtime/runtime.h"

namespace lumbrak {

// SC09: both files, one after the other.
void WriteCategoryFiles(Runtime& rt);
void WriteCategoryVector(Runtime& rt);
void WriteBatchFile(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_CATEGORIES_SC09_H_
