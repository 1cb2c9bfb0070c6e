// ZUF: the import, data.txt to the relational tables, as a fixed sequence of
// stages.
#ifndef LUMBRAK_IMPORT_ZUF_H_
#define LUMBRAK_IMPORT_ZUF_H_

#include "import/input_normalisation.h"
#include "runtime/runtime.h"
#include "import/cited_references.h"
#include "import/multiline_fields.h"

namespace lumbrak {

// What the run does after the import.
struct ImportPlan {
  // Duplicate removal follows. It packs core, which rewrites the memo file
  // with the final texts alone, and deletes the cited references of
  // repeated articles: the import writes neither the memo texts in between
  // nor those references.
  bool removes_duplicates = false;

  MemoStores memo_stores() const {
    return removes_duplicates ? MemoStores::kFinalOnly : MemoStores::kEveryLine;
  }
  ReferenceRows reference_rows() const {
    return removes_duplicates ? ReferenceRows::kWithoutRepeatedArticles
                              : ReferenceRows::kAll;
  }
};

// ZUF: every stage of the import, then SC09. Returns what the line table
// was loaded from, for later walks of the same run (not usable when the
// import did not run).
LoadedLines RunImport(Runtime& rt, const ImportPlan& plan = {});

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_ZUF_H_
