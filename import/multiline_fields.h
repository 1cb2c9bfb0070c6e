// Multi-line fields joined into core, and the name lists au, af and em.
#ifndef LUMBRAK_IMPORT_MULTILINE_FIELDS_H_
#define LUMBRAK_IMPORT_MULTILINE_FIELDS_H_

#include "runtime/runtime.h"
#include "import/input_normalisation.h"
#include "import/joined_fields.h"

namespace lumbrak {

// `joins_done`: the article records stage has stored the joined fields
// already (see BuildArticleRecords); the walk then makes the name lists
// alone. `loaded` is the line table's load in this run, when the walk may
// read its text (see LineWalk).
void JoinMultiLineFields(Runtime& rt,
                         MemoStores memo_stores = MemoStores::kEveryLine,
                         bool joins_done = false,
                         const LoadedLines* loaded = nullptr);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_MULTILINE_FIELDS_H_
