// Keyword and category lists (de, id, wc) and every article's citation label.
#ifndef LUMBRAK_IMPORT_KEYWORD_LISTS_H_
#define LUMBRAK_IMPORT_KEYWORD_LISTS_H_

#include "runtime/runtime.h"

namespace lumbrak {

void SplitListsAndLabel(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_KEYWORD_LISTS_H_
