// Multi-line fields joined into core, and the name lists au, af and em.
#ifndef LUMBRAK_IMPORT_MULTILINE_FIELDS_H_
#define LUMBRAK_IMPORT_MULTILINE_FIELDS_H_

#include "common/runtime.h"

namespace lumbrak {

void JoinMultiLineFields(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_MULTILINE_FIELDS_H_
