// MAIN: introduction, the two questions, the import on request, then the
// network stages.
#ifndef LUMBRAK_DRIVER_MAIN_PROCEDURE_H_
#define LUMBRAK_DRIVER_MAIN_PROCEDURE_H_

#include "runtime/runtime.h"

namespace lumbrak {

// What a run writes beyond what it always writes.
struct MainOutputs {
  bool networks = false;  // the Pajek network set after mtrx.net
};

// MAIN: the whole run of the program.
void RunMain(Runtime& rt, const MainOutputs& outputs = {});

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_MAIN_PROCEDURE_H_
