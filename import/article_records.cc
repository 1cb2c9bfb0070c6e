#include "import/article_records.h"

namespace lumbrak {

void BuildArticleRecords(Runtime& rt) { (void)rt; }

}  // namespace lumbrak
