// Moving records between the current table and text files: delimited export
// and import (quoted character values, commas, CR LF, a final 0x1A) and the
// fixed-width import that loads the line table.
#ifndef LUMBRAK_COMMON_TEXT_TRANSFER_H_
#define LUMBRAK_COMMON_TEXT_TRANSFER_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/runtime.h"

namespace lumbrak {

// One line per unmarked record of the current table, in its current order;
// `fields` empty means all fields. ".txt" added when the name has none.
void ExportDelimited(Runtime& rt, std::string_view file,
                     const std::vector<std::string>& fields = {});
// Appends one record per line of the delimited text file.
void ImportDelimited(Runtime& rt, std::string_view file);
// Appends one record per CR LF line: the first W bytes (sum of the widths)
// are the record image, blank-filled when shorter.
void ImportFixedWidth(Runtime& rt, std::string_view file);

}  // namespace lumbrak

#endif  // LUMBRAK_COMMON_TEXT_TRANSFER_H_
