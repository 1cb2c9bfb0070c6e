// The five ways tables are made: an empty structure-extended table, a table
// from a structure-extended table, a copy of the current table's structure,
// a structure-extended description of it, and a full copy in its current
// order. All act on the current work area of the runtime.
#ifndef LUMBRAK_RUNTIME_TABLE_CREATE_H_
#define LUMBRAK_RUNTIME_TABLE_CREATE_H_

#include <string_view>

#include "runtime/runtime.h"

namespace lumbrak {

// Closes the current area's table, creates `name` as an empty structure-
// extended table (FIELD_NAME C10, FIELD_TYPE C1, FIELD_LEN N3, FIELD_DEC N3)
// and opens it there.
void CreateStructExtended(Runtime& rt, std::string_view name);
// Closes the current area's table, reads the field list from `source`,
// creates `name` (with ".dbt" when it has memo fields) and opens it there.
void CreateFrom(Runtime& rt, std::string_view name, std::string_view source);
// Creates `name` empty with the current table's fields; not opened.
void CopyStructure(Runtime& rt, std::string_view name);
// Creates `name` as a structure-extended table describing the current
// table's fields; not left open. No table in the area: nothing happens.
void CopyStructureExtended(Runtime& rt, std::string_view name);
// Copies every record (marked ones stay marked) in the current order to
// `name`; the source is left at its end position.
void CopyTable(Runtime& rt, std::string_view name);

}  // namespace lumbrak

#endif  // LUMBRAK_RUNTIME_TABLE_CREATE_H_
