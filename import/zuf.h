// ZUF: the import, data.txt to the relational tables, as a fixed sequence of
// stages.
#ifndef LUMBRAK_IMPORT_ZUF_H_
#define LUMBRAK_IMPORT_ZUF_H_

#include "common/runtime.h"
#include "import/multiline_fields.h"

namespace lumbrak {

// `memo_stores` says how the multi-line stage stores its memos (kFinalOnly
// only for a run that packs the article table next).
void Zuf(Runtime& rt, MemoStores memo_stores = MemoStores::kEveryLine);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_ZUF_H_
