#include "import/keyword_lists.h"

namespace lumbrak {

void SplitListsAndLabel(Runtime& rt) { (void)rt; }

}  // namespace lumbrak
