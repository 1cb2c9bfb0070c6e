// The new files a pack builds beside a table: "core.dbf.pack" for
// "core.dbf", "core.dbt.pack" for its memo file. A pack writes the packed
// table and memo file there and replaces the old files only when both are
// complete, so a pack that fails or is cut short leaves the table as it was.
//
// The names are fixed (not unique) so that a run can find the files that an
// interrupted run left and finish or undo that pack. The protocol, made to
// hold through a power cut as well (durable_replace.h; a file system may
// keep any of the renames it was not told to sync):
//   1. create the new memo file and sync the folder, then create the new
//      table file; write both, sync both and sync the folder;
//   2. rename the new memo file over the old one (the commit point) and
//      sync the folder;
//   3. rename the new table file over the old one and sync the folder.
// A new table file beside a table with memo fields without a new memo file
// therefore means the crash came between 2 and 3: the old memo file is gone
// and the new table file belongs to the new one, so it is put in place. In
// every other case the old pair is whole and the new files are removed, the
// table file first (a removal cut short between the two leaves a new memo
// file alone, which is again removed).
//
// Whoever calls these functions holds the table's exclusive lock, so no other
// run can be packing the same table.
#ifndef LUMBRAK_TABLE_PACK_FILES_H_
#define LUMBRAK_TABLE_PACK_FILES_H_

#include <string>

#include "base/file_system.h"

namespace lumbrak {

// "core.dbf" -> "core.dbf.pack".
std::string PackFileFor(const std::string& path);

// Creates the pack file of `path` (replacing one left by an earlier run),
// open for reads and writes, with the permissions of `path` when that
// exists; with `lock`, held exclusively as a table file is. 0 with *handle
// set, or the file system's error.
int CreatePackFile(const std::string& path, bool lock, FileHandle* handle);

// Removes the pack files of a table (`memo_path` empty for a table without
// memo file), the table's first; files that do not exist are no failure.
void RemovePackFiles(const std::string& table_path,
                     const std::string& memo_path);

// Looks for the files of an interrupted pack of a table and finishes or
// undoes it (see above). True when the new table file was put in place: a
// table file opened before must then be opened anew.
bool RecoverInterruptedPack(const std::string& table_path,
                            const std::string& memo_path, bool has_memo);

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_PACK_FILES_H_
