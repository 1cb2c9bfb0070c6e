#include "import/abstract_export.h"

namespace lumbrak {

void ExportAbstracts(Runtime& rt) { (void)rt; }

}  // namespace lumbrak
