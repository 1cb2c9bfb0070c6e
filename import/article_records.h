// One core record per article with its article number and single-line fields.
#ifndef LUMBRAK_IMPORT_ARTICLE_RECORDS_H_
#define LUMBRAK_IMPORT_ARTICLE_RECORDS_H_

#include "common/runtime.h"

namespace lumbrak {

void BuildArticleRecords(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_ARTICLE_RECORDS_H_
