// MAIN: introduction, the two questions, the import on request, then the
// network stages.
#ifndef LUMBRAK_DRIVER_MAIN_PROCEDURE_H_
#define LUMBRAK_DRIVER_MAIN_PROCEDURE_H_

#include <functional>
#include <string>

#include "runtime/runtime.h"

namespace lumbrak {

// What a run writes beyond what it always writes.
struct MainOutputs {
  bool networks = false;  // the Pajek network set after mtrx.net
  // Called, when given, once the import's tables are what the rest of the
  // run leaves (after the import, or when the tables exist), before the
  // network stages.
  std::function<void()> tables_final;
};

// The two answers of the run, as they stood when MAIN ended.
struct MainAnswers {
  std::string tables;      // "N": the run imported
  std::string duplicates;  // "Y": repeated articles were removed
};

// MAIN: the whole run of the program.
MainAnswers RunMain(Runtime& rt, const MainOutputs& outputs = {});

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_MAIN_PROCEDURE_H_
