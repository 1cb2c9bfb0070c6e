// Field definitions for tests that make tables through the table layer
// itself, without a structure-extended table.
#ifndef LUMBRAK_TESTS_FIELD_DEFS_H_
#define LUMBRAK_TESTS_FIELD_DEFS_H_

#include "table/table.h"

namespace lumbrak::testing {

// A field as a table's header describes it; the table computes the offset.
inline FieldDef Field(const char* name, char type, int width,
                      int decimals = 0) {
  FieldDef f;
  f.name = name;
  f.type = type;
  f.width = width;
  f.decimals = decimals;
  return f;
}

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_FIELD_DEFS_H_
