// MAIN: introduction, the two questions, the import on request, then the
// network stages.
#ifndef LUMBRAK_DRIVER_MAIN_PROCEDURE_H_
#define LUMBRAK_DRIVER_MAIN_PROCEDURE_H_

#include <string>

#include "runtime/runtime.h"

namespace lumbrak {

// The two answers of the run, as they stood when MAIN ended.
struct MainAnswers {
  std::string tables;      // "N": the run imported
  std::string duplicates;  // "Y": repeated articles were removed
};

// MAIN: the whole run of the program.
MainAnswers RunMain(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_MAIN_PROCEDURE_H_
