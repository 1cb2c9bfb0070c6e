// One core record per article with its article number and single-line fields.
#ifndef LUMBRAK_IMPORT_ARTICLE_RECORDS_H_
#define LUMBRAK_IMPORT_ARTICLE_RECORDS_H_

#include <optional>

#include "runtime/runtime.h"
#include "import/joined_fields.h"
#include "import/input_normalisation.h"

namespace lumbrak {

// With `joins`, the same walk also joins the multi-line fields into the
// records, storing memos as `*joins` says, exactly as the multi-line stage
// would; it returns whether it did (core has every joined field with the
// type it takes). Each record is then written once instead of twice. Also
// stores the citation label that the keywords stage will find (see
// SplitListsAndLabel). `loaded` is the line table's load in this run, when
// the walk may read its text (see LineWalk).
bool BuildArticleRecords(Runtime& rt,
                         std::optional<MemoStores> joins = std::nullopt,
                         const LoadedLines* loaded = nullptr);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_ARTICLE_RECORDS_H_
