// MAIN: introduction, the two questions, the import on request, then the
// network stages.
#ifndef LUMBRAK_DRIVER_MAIN_PROCEDURE_H_
#define LUMBRAK_DRIVER_MAIN_PROCEDURE_H_

#include "runtime/runtime.h"

namespace lumbrak {

// MAIN: the whole run of the program.
void RunMain(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_MAIN_PROCEDURE_H_
