#include "import/multiline_fields.h"

namespace lumbrak {

void JoinMultiLineFields(Runtime& rt) { (void)rt; }

}  // namespace lumbrak
