// Where the import stages start walking the line table.
#ifndef LUMBRAK_IMPORT_LINE_WALK_H_
#define LUMBRAK_IMPORT_LINE_WALK_H_

#include "common/table.h"

namespace lumbrak {

// Moves the line table from its top to the line after the first whose tag
// holds "PT" (by containment: the first tag may begin with a byte-order-mark
// byte). Every stage starts there, so that article k is the k-th record in
// all of them. At the end position when no tag holds "PT".
void SkipToFirstArticle(Table& lines, int tag_field);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_LINE_WALK_H_
