// An import is whole or is said to be unfinished. Before it writes any table
// the import leaves a mark in the folder, and it takes the mark away only
// once every stage has run and every file it wrote is on the disk (flushed
// and synced). A run on the tables that finds the mark knows they are half
// made, whatever killed the import (a kill, a crash, a power cut), and says
// so before it builds anything.
//
// The mark is a small file of its own, not the header byte that dBASE keeps
// for an unfinished change: the tables stay exactly the bytes a finished
// import would have written so far, so every other dBASE reader still reads
// every table (some refuse or offer to repair a table with that byte set),
// and tables made earlier or elsewhere, which have no mark beside them, are
// used as they always were.
#ifndef LUMBRAK_IMPORT_UNFINISHED_IMPORT_H_
#define LUMBRAK_IMPORT_UNFINISHED_IMPORT_H_

#include <string>
#include <vector>

#include "catalogue/folder_names.h"
#include "runtime/runtime.h"

namespace lumbrak {

// The tables (".dbf") an import leaves, in the order it makes them.
extern const std::vector<std::string> kImportTables;

// Leaves the mark, on the disk, before the import writes anything else.
void MarkImportBegun(Runtime& rt);

// After the last stage: makes every file of the folder durable, then takes
// the mark away. A failing sync is reported as a failing write of that file
// and leaves the mark.
void MarkImportFinished(Runtime& rt);

// The import tables that do not exist in the working folder.
std::vector<std::string> MissingImportTables();

// Before a run on existing tables writes anything: when the mark is there,
// says that the import was not finished, which tables are missing and that
// a new import makes them, and asks. Enter goes on; Esc, or the end of a
// script's keys, stops the run (StopRun) with nothing written.
void CheckImportFinished(Console& con);

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_UNFINISHED_IMPORT_H_
