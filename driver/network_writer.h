// Writes the two-mode citation network "mtrx.net" through the alternate file.
#ifndef LUMBRAK_DRIVER_NETWORK_WRITER_H_
#define LUMBRAK_DRIVER_NETWORK_WRITER_H_

#include "runtime/runtime.h"
#include "driver/network_areas.h"

namespace lumbrak {

// Takes the tables as the matrix stage leaves them; all four stay open
// (core indexed by "index1", jcr by "index2", matrix by "nr"), the matrix
// area current.
void WriteNetwork(Runtime& rt, const MatrixTables& tables);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_NETWORK_WRITER_H_
