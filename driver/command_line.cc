#include "driver/command_line.h"

#include <cstdio>

#ifndef LUMBRAK_VERSION
#error "LUMBRAK_VERSION comes from project(... VERSION) in CMakeLists.txt"
#endif

namespace lumbrak {
namespace {

constexpr std::string_view kHelp =
    R"(Usage: lumbrak [-h | --help | -V | --version]

Turns a Web of Science "Plain Text" export into dBASE tables and Pajek
network files. Run it without arguments in the folder that holds the export,
saved as data.txt: it shows an introduction, asks two questions and writes
its files into that same folder.

Questions (one letter each; Enter keeps the value shown):
  "Do you have the data already organized in .dbf files?"
      N (default) imports data.txt; any other answer builds the network
      from the tables already in the folder.
  "Remove duplicates first?"
      Y (default) removes repeated articles (same accession number UT)
      and their references before the network is built.

Before an import, lumbrak warns when less than 18 x data.txt is free on disk.

One run per folder: a second lumbrak started in a folder where one is
working says so and stops with status 1, without touching a file. The
lock goes with the process, however it ends; it leaves no file behind.

Files (in the current folder):
  data.txt                   the export (read)
  core.dbf, core.dbt         one record per article, abstracts in the memo
  au af em cs rp csau cr     authors, addresses, cited references (.dbf)
  de id wc                   keywords and subject categories (.dbf)
  jcr matrix cr1 wc10 data   journals, article-by-journal counts, ... (.dbf)
  mtrx.net                   two-mode article-by-cited-journal network
  wc10.vec                   vector of the 224 subject categories
  batch.txt, abstract.txt    batch citation file, abstracts
  jcr.txt data2.txt temp.txt temp.mem temp.dbf *.ntx   intermediate files
  import.unfinished          only after an import that did not finish; a
                             run on its tables warns and asks first

Keys:
  in the questions  a letter answers; Enter keeps the value; Tab, Shift+Tab,
                    Up, Down change field; Esc, PgUp, PgDn, Ctrl+W end them
  in an error box   Left, Right, Tab choose "Quit", "Retry" or "Default";
                    Enter or the blank picks; the first letter picks at once
  Ctrl+C            while lumbrak waits for a key: cancels the run

Scripted use: when standard input or output is not a terminal, lumbrak reads
its keys from standard input (CR or LF is Enter, 0x1B is Esc) and writes a
plain transcript to standard output. When the input runs out, a question
keeps its value and an error box picks "Quit". For example:
  printf '\r\r\r' | lumbrak

Options:
  -h, --help     print this help and exit
  -V, --version  print the version and exit

Exit status:
  0    the run ended normally, or the help or version was printed
  1    an error was reported and "Quit" was chosen (the report is on
       standard error), the run was stopped at the disk-space warning or
       the unfinished-import warning, another run was working in the
       folder, or the help or version could not be written
  2    an argument was refused
  130  the run was cancelled with Ctrl+C
)";

// An argument as shown in the refusal: control bytes as \xNN, so that the
// report stays on one line whatever was typed.
std::string Shown(std::string_view arg) {
  std::string s;
  for (unsigned char c : arg) {
    if (c < 0x20 || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      s += hex;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

Command Refuse(std::string_view what, std::string_view arg) {
  return {CommandAction::kRefuse, "lumbrak: " + std::string(what) + " '" +
                                      Shown(arg) +
                                      "' (try 'lumbrak --help')\n"};
}

}  // namespace

Command ParseCommandLine(int argc, const char* const* argv) {
  if (argc <= 1) return {};
  const std::string_view first = argv[1];
  Command command;
  if (first == "--help" || first == "-h") {
    command.action = CommandAction::kHelp;
  } else if (first == "--version" || first == "-V") {
    command.action = CommandAction::kVersion;
  } else {
    return Refuse("unknown argument", first);
  }
  // The options take no operands and do not combine.
  if (argc > 2) return Refuse("unexpected argument", argv[2]);
  return command;
}

std::string HelpText() { return std::string(kHelp); }

std::string VersionText() {
  return "lumbrak " LUMBRAK_VERSION
         "\n"
         "Web of Science exports to dBASE tables and Pajek network files.\n";
}

}  // namespace lumbrak
