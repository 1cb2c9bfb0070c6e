#include "import/addresses.h"

namespace lumbrak {

void ReadAddresses(Runtime& rt) { (void)rt; }

}  // namespace lumbrak
