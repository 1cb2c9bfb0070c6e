// Multi-line fields joined into core, and the name lists au, af and em.
#ifndef LUMBRAK_IMPORT_MULTILINE_FIELDS_H_
#define LUMBRAK_IMPORT_MULTILINE_FIELDS_H_

#include "runtime/runtime.h"
#include "import/input_normalisation.h"

namespace lumbrak {

// When the memo fields of a joined field are stored.
enum class MemoStores {
  // After each line, as the value grows. Each store appends the whole value
  // so far to the memo file and leaves the one before it there, so the file
  // ends up holding every stage of every text.
  kEveryLine,
  // Once, after the field's last line, with the same final value. For a run
  // that packs the article table afterwards (duplicate removal): the pack
  // rewrites the memo file with the final texts alone, so the stages in
  // between would be written only to be dropped.
  kFinalOnly,
};

// `loaded` is the line table's load in this run, when the walk may read
// its text (see LineWalk).
void JoinMultiLineFields(Runtime& rt,
                         MemoStores memo_stores = MemoStores::kEveryLine,
                         const LoadedLines* loaded = nullptr);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_MULTILINE_FIELDS_H_
