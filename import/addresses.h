// Addresses (cs), reprint addresses (rp) and address-author links (csau).
#ifndef LUMBRAK_IMPORT_ADDRESSES_H_
#define LUMBRAK_IMPORT_ADDRESSES_H_

#include "common/runtime.h"

namespace lumbrak {

void ReadAddresses(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_ADDRESSES_H_
