// The first stages of the import: introduction and input check, data.txt
// normalised into data2.txt, the line table loaded.
#ifndef LUMBRAK_IMPORT_INPUT_NORMALISATION_H_
#define LUMBRAK_IMPORT_INPUT_NORMALISATION_H_

#include <string>
#include <string_view>

#include "common/runtime.h"

namespace lumbrak {

// Introduction, wait prompt, retry question. False when the user gives up
// (no data.txt); the caller then returns to the driver.
bool IntroduceAndCheckInput(Runtime& rt);
// data.txt -> data2.txt in blocks of 100 bytes.
void NormaliseInput(Runtime& rt);
// data2.txt -> the line table, split into tag and data.
void LoadLineTable(Runtime& rt);

// The size of the blocks data.txt is read in; it fixes where long lines are
// broken, so it is part of the form of data2.txt.
inline constexpr int kNormalisationBlock = 100;
// Put where a physical line ran through a whole block without a line end.
inline constexpr std::string_view kContinuationMarker = "|||";
// The tag of a continuation line; the rest of a broken line begins with it.
inline constexpr std::string_view kContinuationTag = "   ";

// Appends to `out` what data2.txt receives for one block: `read` holds the
// bytes the read delivered (at most one block; the rest of the block is
// blanks). A block shorter than a whole one is the last, and is written
// without its trailing blanks.
void NormaliseBlock(std::string_view read, std::string& out);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_INPUT_NORMALISATION_H_
