// In-process helpers for tests of the procedures: a runtime on a scripted
// console without input (an error report then picks "Quit" and throws
// QuitRun), and small tables made and read through the table layer in the
// current directory.
#ifndef LUMBRAK_TESTS_TABLE_FIXTURE_H_
#define LUMBRAK_TESTS_TABLE_FIXTURE_H_

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "console/console.h"
#include "base/raw_file.h"
#include "runtime/runtime.h"
#include "table/table.h"
#include "runtime/table_create.h"
#include "base/values.h"
#include "tests/in_process_run.h"

namespace lumbrak::testing {

// Field name and value of one record; numeric fields take the number
// reading of the value.
using Row = std::vector<std::pair<std::string, std::string>>;

// Creates `name` with `fields` through a structure-extended table (as the
// procedures do), appends `rows` and closes everything again.
inline void MakeTable(Runtime& rt, const std::string& name,
                      const std::vector<FieldRow>& fields,
                      const std::vector<Row>& rows) {
  rt.Select(1);
  CreateStructExtended(rt, "fixture");
  AppendRowsAndCreate(rt, fields, name);
  Table& t = rt.table();
  for (const Row& row : rows) {
    t.AppendBlank();
    for (const auto& [field, value] : row) {
      const int f = t.FieldIndex(field);
      if (f < 0) throw std::logic_error("no field " + field + " in " + name);
      if (t.fields()[f].type == 'N') {
        t.PutNumber(f, ReadNumber(value));
      } else {
        t.PutText(f, value);
      }
    }
  }
  rt.CloseAll();
  RawErase("fixture.dbf");
}

// The named fields of every record of a table in record order, each right
// trimmed (numeric fields: their digits); marked records get a leading "*"
// in their first value.
inline std::vector<std::vector<std::string>> ReadRows(
    Runtime& rt, const std::string& name,
    const std::vector<std::string>& fields) {
  std::unique_ptr<Table> t = Table::Open(name, rt);
  if (!t) throw std::runtime_error("cannot open " + name);
  std::vector<std::vector<std::string>> rows;
  t->GoTop();
  while (!t->Eof()) {
    std::vector<std::string> row;
    for (const std::string& field : fields) {
      const int f = t->FieldIndex(field);
      if (f < 0) throw std::logic_error("no field " + field + " in " + name);
      if (t->fields()[f].type == 'N') {
        row.push_back(NumberDigits(t->GetNumber(f)));
      } else {
        row.push_back(RTrim(t->Raw(f)));
      }
    }
    if (t->Deleted() && !row.empty()) row[0] = "*" + row[0];
    rows.push_back(std::move(row));
    t->Skip();
  }
  t->Close();
  return rows;
}

// Article table rows with the fields most tests need.
inline Row CoreRow(const std::string& nr, const std::string& ut = "",
                   const std::string& label = "") {
  return {{"nr", nr}, {"ut", ut}, {"cr", label}};
}

inline Row CrRow(const std::string& nr, const std::string& journal) {
  return {{"nr", nr}, {"journalcr", journal}};
}

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_TABLE_FIXTURE_H_
