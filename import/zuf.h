// ZUF: the import, data.txt to the relational tables, as a fixed sequence of
// stages.
#ifndef LUMBRAK_IMPORT_ZUF_H_
#define LUMBRAK_IMPORT_ZUF_H_

#include "common/runtime.h"

namespace lumbrak {

void Zuf(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_ZUF_H_
