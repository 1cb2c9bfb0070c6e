// The table catalogue: every table's fields in one place, and GENERATE, which
// creates the eight import tables empty.
#ifndef LUMBRAK_CATALOGUE_CATALOGUE_H_
#define LUMBRAK_CATALOGUE_CATALOGUE_H_

#include <string_view>
#include <vector>

#include "runtime/runtime.h"

namespace lumbrak {

// One row of a structure-extended table: name, type letter, width (0 for memo).
struct FieldRow {
  const char* name;
  const char* type;
  int width;
};

// Appends the rows to the structure-extended table open in the current area
// and creates `name` from it (the new table stays open in that area).
void AppendRowsAndCreate(Runtime& rt, const std::vector<FieldRow>& rows,
                         std::string_view name);

namespace catalogue {
extern const std::vector<FieldRow> kData;   // line table
extern const std::vector<FieldRow> kNames;  // au, af, em
extern const std::vector<FieldRow> kCs;
extern const std::vector<FieldRow> kCr;
extern const std::vector<FieldRow> kCore;
extern const std::vector<FieldRow> kCsau;
extern const std::vector<FieldRow> kWc10;
extern const std::vector<FieldRow> kJcr;
}  // namespace catalogue

// GENERATE: creates the tables of the import, empty.
void CreateImportTables(Runtime& rt);

}  // namespace lumbrak

#endif  // LUMBRAK_CATALOGUE_CATALOGUE_H_
