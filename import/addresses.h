// Addresses (cs), reprint addresses (rp) and address-author links (csau).
#ifndef LUMBRAK_IMPORT_ADDRESSES_H_
#define LUMBRAK_IMPORT_ADDRESSES_H_

#include "runtime/runtime.h"
#include "import/input_normalisation.h"

namespace lumbrak {

// `loaded` is the line table's load in this run, when the walk may read
// its text (see LineWalk).
void ReadAddresses(Runtime& rt, const LoadedLines* loaded = nullptr);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_ADDRESSES_H_
