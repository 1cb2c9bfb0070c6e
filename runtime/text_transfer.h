// Moving records between the current table and text files: delimited export
// and import (quoted character values, commas, CR LF, a final 0x1A) and the
// fixed-width import that loads the line table.
#ifndef LUMBRAK_RUNTIME_TEXT_TRANSFER_H_
#define LUMBRAK_RUNTIME_TEXT_TRANSFER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/runtime.h"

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

// Changes a record image (delete flag first, record_length() bytes) in
// place before it is appended.
using RecordTransform = std::function<void(char* image)>;
// ImportFixedWidth with `transform` applied to each record as it is loaded,
// so a load followed by a pass of the same change over every record costs
// one write of the table instead of two. Returns the size of the file it
// read (-1 when it could not be opened or is no plain file), by which a
// caller can tell the same file later.
int64_t ImportFixedWidthWith(Runtime& rt, std::string_view file,
                             const RecordTransform& transform);

}  // namespace lumbrak

#endif  // LUMBRAK_RUNTIME_TEXT_TRANSFER_H_
