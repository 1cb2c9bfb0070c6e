// The program's arguments: none runs the dialogue; --help and --version
// (-h, -V) print and end; anything else is refused. Decided before the
// front end exists, so these never touch the terminal or the folder.
#ifndef LUMBRAK_DRIVER_COMMAND_LINE_H_
#define LUMBRAK_DRIVER_COMMAND_LINE_H_

#include <string>
#include <string_view>

namespace lumbrak {

// Exit status for a refused argument (the usual status of a usage error).
inline constexpr int kUsageExitStatus = 2;

enum class CommandAction { kRun, kHelp, kVersion, kRefuse };

struct Command {
  CommandAction action = CommandAction::kRun;
  // For kRefuse: the one-line report for standard error, with its newline.
  std::string refusal;
};

// argv[0] is the program's own name and is not looked at.
Command ParseCommandLine(int argc, const char* const* argv);

// The texts of --help and --version, each ending in a newline.
std::string HelpText();
std::string VersionText();

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_COMMAND_LINE_H_
