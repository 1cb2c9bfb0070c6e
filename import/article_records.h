// One core record per article with its article number and single-line fields.
#ifndef LUMBRAK_IMPORT_ARTICLE_RECORDS_H_
#define LUMBRAK_IMPORT_ARTICLE_RECORDS_H_

#include "runtime/runtime.h"
#include "import/input_normalisation.h"

namespace lumbrak {

// `loaded` is the line table's load in this run, when the walk may read
// its text (see LineWalk).
void BuildArticleRecords(Runtime& rt, const LoadedLines* loaded = nullptr);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_ARTICLE_RECORDS_H_
