// Removes repeated articles (same accession number) from core and their cited
// references from cr.
#ifndef LUMBRAK_DRIVER_DUPLICATE_REMOVAL_H_
#define LUMBRAK_DRIVER_DUPLICATE_REMOVAL_H_

#include "runtime/runtime.h"
#include "driver/network_areas.h"

namespace lumbrak {

// Takes core and cr as the opening step leaves them and leaves both packed
// in the same areas at their first record, core with the controlling index
// "uti", cr with "nr2"; the cr area current.
void RemoveDuplicates(Runtime& rt, const ArticleTables& tables);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_DUPLICATE_REMOVAL_H_
