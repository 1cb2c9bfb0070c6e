// Writes the two-mode citation network "mtrx.net" through the alternate file.
#ifndef LUMBRAK_DRIVER_NETWORK_WRITER_H_
#define LUMBRAK_DRIVER_NETWORK_WRITER_H_

#include "common/runtime.h"
#include "driver/journal_matrix.h"

namespace lumbrak {

void WriteNetwork(Runtime& rt, const MatrixCounts& counts);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_NETWORK_WRITER_H_
