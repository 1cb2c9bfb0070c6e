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

#include <memory>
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

// The same database built in two parts, so that most of it is made while
// the network stages run: the tables that no stage after the import
// changes are copied on a thread of their own as soon as the import is
// over, the rest once MAIN is done. Nothing is reported from that thread:
// a failure there has the whole database built again by Finish, whose
// reports reach the user as WriteSqliteDatabase's do.
class SqliteExport {
 public:
  SqliteExport(std::string file, long long page_limit);
  // Stops the early part and removes what it made, unless Finish completed
  // the database.
  ~SqliteExport();
  SqliteExport(const SqliteExport&) = delete;
  SqliteExport& operator=(const SqliteExport&) = delete;

  // Once the import's tables are final (after the import, or at once when
  // the tables exist): begins the early part.
  void StartWithImportTables();
  // After MAIN: the rest, as WriteSqliteDatabase (which it is when the
  // early part was never begun).
  void Finish(Runtime& rt, const SqliteRun& run);

 private:
  struct Early;
  std::string file_;
  long long page_limit_ = 0;
  std::unique_ptr<Early> early_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_OUTPUTS_SQLITE_EXPORT_H_
