// Removes repeated articles (same accession number) from core and their cited
// references from cr.
#ifndef LUMBRAK_DRIVER_DUPLICATE_REMOVAL_H_
#define LUMBRAK_DRIVER_DUPLICATE_REMOVAL_H_

#include "common/runtime.h"
#include "driver/network_areas.h"
#include "import/multiline_fields.h"

namespace lumbrak {

// Takes core and cr as the opening step leaves them and leaves both packed
// in the same areas at their first record, core with the controlling index
// "uti", cr with "nr2"; the cr area current.
void RemoveDuplicates(Runtime& rt, const ArticleTables& tables);

// How the import before it stores the memos of joined fields. Removing
// duplicates packs core, which rewrites its memo file with the final texts
// alone: a run that will (`removes_duplicates`) need not store the texts in
// between. A run that keeps the tables as imported stores them all.
MemoStores ImportMemoStores(bool removes_duplicates);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_DUPLICATE_REMOVAL_H_
