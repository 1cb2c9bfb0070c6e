// Looking up a field of the table in the current work area by name, as the
// procedures do when an expression names a field. A name the table does not
// have is "Variable does not exist" on the common error path (retry allowed),
// so a table made by another tool without the expected field ends the run
// with a report instead of reading outside the record.
#ifndef LUMBRAK_RUNTIME_FIELD_LOOKUP_H_
#define LUMBRAK_RUNTIME_FIELD_LOOKUP_H_

#include <string>
#include <string_view>

#include "base/error.h"
#include "runtime/runtime.h"
#include "base/values.h"

namespace lumbrak {

inline constexpr const char* kVariableSubsystem = "BASE";
inline constexpr int kVariableMissingCode = 1003;

// Index of the field `name` in the current table; reports until the user
// quits (or retries after the table has been put right).
inline int RequireField(Runtime& rt, std::string_view name) {
  for (;;) {
    const int index = rt.table().FieldIndex(name);
    if (index >= 0) return index;
    rt.Report(MakeReport(kVariableSubsystem, kVariableMissingCode,
                         "Variable does not exist", Upper(name), 0,
                         Choices::kRetry));
  }
}

}  // namespace lumbrak

#endif  // LUMBRAK_RUNTIME_FIELD_LOOKUP_H_
