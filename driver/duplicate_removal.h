// Removes repeated articles (same accession number) from core and their cited references from cr.
#ifndef LUMBRAK_DRIVER_DUPLICATE_REMOVAL_H_
#define LUMBRAK_DRIVER_DUPLICATE_REMOVAL_H_

#include "common/runtime.h"

namespace lumbrak {

void RemoveDuplicates(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_DUPLICATE_REMOVAL_H_
