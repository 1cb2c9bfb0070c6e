#include "import/unfinished_import.h"

#include <algorithm>
#include <string_view>

#include "base/error.h"
#include "base/file_system.h"
#include "base/file_writer.h"
#include "catalogue/folder_names.h"

namespace lumbrak {

const std::vector<std::string> kImportTables = {
    kLineTable,          kAuthorTable,        kFullNameTable,    kEmailTable,
    kAddressTable,       kReprintTable,       kReferenceTable,   kArticleTable,
    kAuthorAddressTable, kAuthorKeywordTable, kKeywordPlusTable, kCategoryTable,
    kCategoryCountTable};

namespace {

constexpr std::string_view kMarkText =
    "An import of data.txt into this folder began and has not finished:\r\n"
    "its tables are incomplete. Run lumbrak here and answer N to the first\r\n"
    "question to import again; this file goes when an import is complete.\r\n";

// The warning stands two rows below the question screen, at its column, as
// the disk-space warning does (the two never show in the same run).
constexpr int kWarningRow = 19;
constexpr int kWarningCol = 3;
constexpr const char* kNotFinishedText =
    "The last import into this folder did not finish: its tables are partial.";
constexpr const char* kMissingText = "Missing tables: ";
constexpr const char* kNoneMissingText =
    "Every table exists, but not every one was filled to the end.";
constexpr const char* kImportAgainText =
    "A new import (answer N to the first question) makes them whole.";
constexpr const char* kGoOnOrStop = "Press Enter to go on anyway, Esc to stop.";
constexpr const char* kStopReason = "the import in this folder was not finished";

// Makes `path` durable. A failure is reported as a failing write of the
// file (Quit only: what a failed sync lost cannot be written again); false
// when the report returned all the same. A file system that cannot sync
// gives no failure.
bool SyncOrReport(ErrorPath& errors, const std::string& path) {
  const int err = CurrentFileSystem().Sync(path);
  if (err == 0 || err == ENOSYS) return true;
  errors.Report(MakeReport(kTableSubsystem, errc::kWrite, errc::kWriteError,
                           path, err, Choices::kQuitOnly));
  return false;
}

}  // namespace

void MarkImportBegun(Runtime& rt) {
  FileWriter mark(&rt,
                  FileReports{kTableSubsystem, errc::kCreateTextFile,
                              Choices::kRetry, Choices::kRetry},
                  /*buffer_bytes=*/0);
  if (!mark.Create(kUnfinishedImportMark)) return;
  mark.Write(kMarkText);
  mark.Close();
  // On the disk before any table is: a table whose mark a power cut lost
  // would pass for a finished one.
  if (SyncOrReport(rt, kUnfinishedImportMark)) SyncOrReport(rt, kWorkingFolder);
}

void MarkImportFinished(Runtime& rt) {
  FileSystem& fs = CurrentFileSystem();
  std::vector<std::string> names;
  if (const int err = fs.ListFolder(kWorkingFolder, &names); err != 0) {
    rt.Report(MakeReport(kTableSubsystem, errc::kWrite, errc::kWriteError,
                         kWorkingFolder, err, Choices::kQuitOnly));
    return;
  }
  std::sort(names.begin(), names.end());
  // Every file the import wrote, and whatever else is there (a file that
  // nothing wrote costs next to nothing); the export is only read. Hidden
  // files are none of the import's: among them the folder's lock, which on
  // Windows is a file that nobody else may open.
  std::vector<std::string> written;
  for (const std::string& name : names) {
    if (name == kUnfinishedImportMark || name == kInputFile) continue;
    if (name.empty() || name.front() == '.') continue;
    if (!fs.IsOrdinaryFile(name)) continue;
    written.push_back(name);
  }
  // All of them on their way to the disk first: the syncs then wait for
  // the disk together, not one file after another.
  for (const std::string& name : written) fs.StartSync(name);
  for (const std::string& name : written) {
    if (!SyncOrReport(rt, name)) return;
  }
  // The folder's entries, so that no new file's name is lost.
  if (!SyncOrReport(rt, kWorkingFolder)) return;
  // A mark that cannot be erased only warns again; erasing reports nothing.
  fs.Remove(kUnfinishedImportMark);
  fs.Sync(kWorkingFolder);
}

std::vector<std::string> MissingImportTables() {
  FileSystem& fs = CurrentFileSystem();
  std::vector<std::string> missing;
  for (const std::string& table : kImportTables) {
    if (!fs.IsOrdinaryFile(TableFile(table))) missing.push_back(table);
  }
  return missing;
}

void CheckImportFinished(Console& con) {
  if (!CurrentFileSystem().IsOrdinaryFile(kUnfinishedImportMark)) return;
  const std::vector<std::string> missing = MissingImportTables();
  std::string list;
  for (const std::string& table : missing) {
    list += list.empty() ? "" : ", ";
    list += table;
  }
  con.Say(kWarningRow, kWarningCol, kNotFinishedText);
  con.Say(kWarningRow + 1, kWarningCol,
          missing.empty() ? std::string(kNoneMissingText)
                          : kMissingText + list + ".");
  con.Say(kWarningRow + 2, kWarningCol, kImportAgainText);
  con.Say(kWarningRow + 3, kWarningCol, kGoOnOrStop);
  // An unattended run never builds a network from half an import: the end
  // of a script's keys stops it, as Esc does.
  if (con.EnterOrEsc() && !con.input_exhausted()) return;
  throw StopRun(kStopReason);
}

}  // namespace lumbrak
