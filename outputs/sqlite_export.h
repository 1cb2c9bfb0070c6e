// The run's tables in one SQLite database (--sqlite FILE), for R, Python
// and every SQL tool: each table the run leaves (but the scratch table, the
// line table and the journal matrix's working copy) with its columns in
// order, lower case, one row per record with the record number as row id;
// indexes on the article number and the keys users join on; and a table
// `lumbrak_run` about the run. Built from the closed tables after the run,
// under a temporary name beside FILE that replaces FILE only when the
// database is complete and on the disk.
#ifndef LUMBRAK_OUTPUTS_SQLITE_EXPORT_H_
#define LUMBRAK_OUTPUTS_SQLITE_EXPORT_H_

#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace lumbrak {

// The tables copied, in this order.
extern const std::vector<std::string> kSqliteTables;

// What the database records about the run.
struct SqliteRun {
  std::string file;               // the database, an absolute name
  std::string version;            // the program's
  std::string tables_answer;      // "N" (imported) or another letter
  std::string duplicates_answer;  // "Y" (removed) or another letter
  // Set once before the run: the most pages the database may take (0: no
  // limit). Tests make a database that does not fit with it.
  long long page_limit = 0;
};

// Whether FILE may take the database of a run in `run_folder` (both
// absolute): an empty string when it may, else the one line that refuses
// it (its folder does not exist, it is a folder, or it is one of the
// run's own files, the exports named included).
std::string SqliteTargetRefusal(const std::string& file,
                                const std::string& run_folder,
                                const std::vector<std::string>& exports);

// Builds the database from the tables in the working folder. A failure
// (a table that cannot be read, a database that cannot be written) is
// reported through `rt` with the file named; with Retry the database is
// built again from the start. Whatever happens, no partial FILE and no
// temporary file stay behind.
void WriteSqliteDatabase(Runtime& rt, const SqliteRun& run);

}  // namespace lumbrak

#endif  // LUMBRAK_OUTPUTS_SQLITE_EXPORT_H_
