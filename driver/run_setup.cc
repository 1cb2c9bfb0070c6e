#include "driver/run_setup.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/file_system.h"
#include "catalogue/folder_names.h"
#include "driver/working_folder.h"

namespace lumbrak {

StepOutcome SetUpRun(const Command& command,
                     std::vector<std::string>* exports_out) {
  std::vector<std::string> exports;
  for (const std::string& name : command.exports) {
    std::vector<std::string> names = {name};
    if (ProgramExpandsPatterns()) {
      names = ExpandPattern(name, /*fold_case=*/true);
      if (names.empty())
        return {kUsageExitStatus, "no file matches '" + name + "'"};
    }
    exports.insert(exports.end(), names.begin(), names.end());
  }
  StepOutcome outcome = CheckExports(exports);
  if (outcome.status != 0) return outcome;
  // The names keep leading to the same files in the run's folder.
  for (std::string& name : exports) name = AbsolutePath(name);
  if (!command.folder.empty()) {
    if (const int err = ChangeWorkingFolder(command.folder))
      return {kUsageExitStatus, "cannot run in folder '" + command.folder +
                                    "': " + std::strerror(err)};
  }
  *exports_out = std::move(exports);
  return {};
}

StepOutcome PrepareInput(const Command& command,
                         const std::vector<std::string>& exports,
                         ConversionNotes* notes) {
  if (!exports.empty()) {
    const StepOutcome outcome =
        JoinExports(exports, kInputFile, command.replace, notes);
    if (outcome.status != 0) return outcome;
  }
  // With nobody to answer the import's retry question, a missing export
  // is refused before anything is written.
  if (command.unattended && command.imports() &&
      !CurrentFileSystem().IsOrdinaryFile(kInputFile))
    return {kUsageExitStatus, std::string("no ") + kInputFile +
                                  " to import in " + WorkingFolder()};
  return {};
}

}  // namespace lumbrak
