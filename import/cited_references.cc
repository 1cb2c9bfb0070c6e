#include "import/cited_references.h"

namespace lumbrak {

void ReadCitedReferences(Runtime& rt) { (void)rt; }

}  // namespace lumbrak
