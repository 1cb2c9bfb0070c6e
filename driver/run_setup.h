// What a run given arguments does before its front end exists: the exports
// named are expanded (where the shell leaves that to the program) and
// checked where they were named, and the run goes into its folder
// (SetUpRun); then, once the run holds its folder, the exports are joined
// into data.txt and an unattended import without a data.txt is refused
// (PrepareInput). Nothing is written unless every check before the join
// passed.
#ifndef LUMBRAK_DRIVER_RUN_SETUP_H_
#define LUMBRAK_DRIVER_RUN_SETUP_H_

#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/export_join.h"

namespace lumbrak {

// Status 0 to go on with the run; otherwise the exit status and the line
// for standard error (without "lumbrak: " and the newline).
// `exports` receives the files to join, as absolute names.
StepOutcome SetUpRun(const Command& command, std::vector<std::string>* exports);
// `notes` receives what the conversion of the exports could not carry.
StepOutcome PrepareInput(const Command& command,
                         const std::vector<std::string>& exports,
                         ConversionNotes* notes);

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_RUN_SETUP_H_
