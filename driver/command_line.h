// The program's arguments: none runs the dialogue; --help and --version
// (-h, -V) print and end; the run options name a folder to run in and the
// answers, and make a run that reads no key; -q leaves out the closing
// line, on its own or with the others; other arguments name exports
// to join into data.txt (after "--" whatever they look like); anything else
// is refused.
// Decided before the front end exists, so a refusal never touches the
// terminal or the folder.
#ifndef LUMBRAK_DRIVER_COMMAND_LINE_H_
#define LUMBRAK_DRIVER_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace lumbrak {

// Exit status for a refused argument (the usual status of a usage error),
// and for a run refused before it began (a folder that cannot be used, no
// data.txt to import).
inline constexpr int kUsageExitStatus = 2;

enum class CommandAction { kRun, kHelp, kVersion, kRefuse };

struct Command {
  CommandAction action = CommandAction::kRun;
  // For kRefuse: the one-line report for standard error, with its newline.
  std::string refusal;
  // For kRun. Any run option makes the run unattended: it reads no key.
  bool unattended = false;
  std::string folder;  // to run in; empty for the current one
  // The answers to the two questions as they would be typed ("N" imports,
  // "Y" removes duplicates); 0 where the option was not given.
  char tables_answer = 0;
  char duplicates_answer = 0;
  // Exports to join into data.txt first, in this order, as named.
  std::vector<std::string> exports;
  bool replace = false;  // an existing, different data.txt may go
  // No closing line after a run that ends well (-q, --quiet); the
  // questions, screens and reports are as without it.
  bool quiet = false;
  // Writes the Pajek network set (cite.net, wa.net, wj.net, wk.net,
  // year.clu, dc.clu) after mtrx.net. An output option only: it neither
  // answers a question nor makes the run unattended.
  bool networks = false;
  // --sqlite: the database to write after the run, as named (taken where
  // lumbrak was started); empty for none. An output option: it leaves the
  // run keyed.
  std::string sqlite_file;

  // The run imports data.txt (the first answer is left at its "N").
  bool imports() const { return tables_answer == 0 || tables_answer == 'N'; }
};

// argv[0] is the program's own name and is not looked at.
Command ParseCommandLine(int argc, const char* const* argv);
Command ParseCommandLine(const std::vector<std::string>& args);

// The keys an unattended run types into the question screen: for each
// question up to the last one answered, its letter, or Enter to keep the
// value shown. Both left as they are: no key.
std::vector<int> AnswerKeys(const Command& command);

// One line for standard error, with its newline: "lumbrak: <text>".
std::string ReportLine(std::string_view text);

// The texts of --help and --version, each ending in a newline.
std::string HelpText();
std::string VersionText();
// The version alone, "1.0.0".
std::string ProgramVersion();

}  // namespace lumbrak

#endif  // LUMBRAK_DRIVER_COMMAND_LINE_H_
