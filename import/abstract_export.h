// abstract.txt, one line per article with an abstract; ends with a clear-all.
#ifndef LUMBRAK_IMPORT_ABSTRACT_EXPORT_H_
#define LUMBRAK_IMPORT_ABSTRACT_EXPORT_H_

#include "runtime/runtime.h"

namespace lumbrak {

void ExportAbstracts(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_ABSTRACT_EXPORT_H_
