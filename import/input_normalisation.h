// The first stages of the import: introduction and input check, data.txt normalised into data2.txt, the line table loaded.
#ifndef LUMBRAK_IMPORT_INPUT_NORMALISATION_H_
#define LUMBRAK_IMPORT_INPUT_NORMALISATION_H_

#include "common/runtime.h"

namespace lumbrak {

// Introduction, wait prompt, retry question. False when the user gives up
// (no data.txt); the caller then returns to the driver.
bool IntroduceAndCheckInput(Runtime& rt);
// data.txt -> data2.txt in blocks of 100 bytes.
void NormaliseInput(Runtime& rt);
// data2.txt -> the line table, split into tag and data.
void LoadLineTable(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_INPUT_NORMALISATION_H_
