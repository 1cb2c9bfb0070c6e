#include "import/input_normalisation.h"

namespace lumbrak {

void NormaliseInput(Runtime& rt) { (void)rt; }

void LoadLineTable(Runtime& rt) { (void)rt; }

}  // namespace lumbrak
