#include "driver/command_line.h"

#include <cstdio>
#include <utility>

#include "console/console.h"

#ifndef LUMBRAK_VERSION
#error "LUMBRAK_VERSION comes from project(... VERSION) in CMakeLists.txt"
#endif

namespace lumbrak {
namespace {

constexpr std::string_view kHelp =
    R"(Usage: lumbrak [-q] [--networks]
       lumbrak [-C FOLDER] [--import | --from-tables]
               [--remove-duplicates | --keep-duplicates] [-b] [-q] [--networks]
               [--sqlite FILE]
       lumbrak [-C FOLDER] [--keep-duplicates] [--replace] [-q] [--networks]
               [--sqlite FILE] [--] EXPORT...
       lumbrak -h | --help | -V | --version

Turns a Web of Science export into dBASE tables and Pajek network files.
Run it without arguments in the folder that holds the export, saved as
data.txt: it shows an introduction, asks two questions and writes its files
into that same folder. Given run options, it asks nothing and waits for no
key (see "Unattended runs").

Exports it reads: Web of Science "Plain Text", and "Tab-delimited" in UTF-8
or UTF-16, and Scopus CSV (below); the last two it reads as the plain text
of the same records (data.txt itself stays as it is). A file in which the
import would find no record (a CSV, RIS or BibTeX file, an empty file, ...)
is refused before anything is written: data.txt with status 1, an export
named with status 2.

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

On a terminal, a long run shows its progress in the terminal's title and,
when the terminal has more than 25 rows, in a line below the screen. When
the terminal is given back, one closing line says what the run made (the
articles, cited references, journals and arcs, the folder, the time) or at
which stage and why it stopped. Without a terminal, a run that ends well
writes that line to standard error (a run that stops writes its report
there); -q leaves the line out.

Files (in the folder it runs in):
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
  with --networks, after mtrx.net (works: the articles, then the works
  they cite that are not among them):
  cite.net                   articles to the works they cite
  wa.net, wj.net, wk.net     two-mode: works to authors, journals, keywords
  year.clu, dc.clu           partitions: year; 1 article, 0 only cited

Keys:
  in the questions  a letter answers; Enter keeps the value; Tab, Shift+Tab,
                    Up, Down change field; Esc, PgUp, PgDn, Ctrl+W end them
  in an error box   Left, Right, Tab choose "Quit", "Retry" or "Default";
                    Enter or the blank picks; the first letter picks at once
  Ctrl+C            while lumbrak waits for a key: cancels the run

Unattended runs: any run option below makes a run that reads no key. The
answers given are typed into the questions, the others keep their values;
then the run goes on as a scripted run whose input has run out: a wait for
a key passes at once, the disk-space warning goes on, and an error box
picks "Quit". On a terminal the screens and the progress show as usual;
otherwise the transcript of a scripted run is written. The files, temp.mem
included, are the same as after the same answers typed. For example:
  lumbrak -C /data/run --keep-duplicates

Exports as arguments: the files named (as Web of Science saves them,
savedrecs.txt, "savedrecs (1).txt", ...) are joined byte for byte (a
tab-delimited one as its plain text), in the order given, into data.txt in
the folder of the run, which then imports it unattended, as if data.txt had
been made by hand. Names are taken where lumbrak was started, also with -C.
A name that is not a readable file, a file that holds no record, or one that
starts neither like a plain-text export ("FN " or "PT ", a byte-order mark
allowed) nor with a tab-delimited header row, is refused before anything is
written. So is a data.txt that is there and differs from the join, unless
--replace is given. On Windows lumbrak expands * and ? itself. For example:
  lumbrak savedrecs*.txt

Scopus CSV exports (any columns ticked, the names in English) are read as
data.txt and as exports named, each row as one record of the same tables:
authors linked to their addresses, keywords, and the cited references in
the Web of Science form (first author, year, cited journal, volume, page).
Scopus gives no subject categories, so wc10.vec counts none; a reference
whose year or journal cannot be found is kept without them and counted in
the closing line. Scopus and Web of Science exports are not named together
(status 2). A header in another language, or a file damaged part-way (a
quote never closed, a row longer than the header), is refused with the
number of its row. For example:
  lumbrak scopus.csv

Scripted use (the other way): when standard input or output is not a
terminal, lumbrak reads its keys from standard input (CR or LF is Enter,
0x1B is Esc) and writes a plain transcript to standard output. When the
input runs out, a question keeps its value and an error box picks "Quit".
The import's introduction waits for a key too. For example:
  printf '\r\r\r' | lumbrak

Options:
  -C FOLDER, --directory=FOLDER
                        run in FOLDER instead of the current folder
  --import              answer "N" to the first question: import data.txt
                        (the default)
  --from-tables         answer "Y": build the network from the tables
                        already in the folder
  --remove-duplicates   answer "Y" to the second question (the default)
  --keep-duplicates     answer "N": keep repeated articles
  -b, --batch           read no key, with the answers left at their values
  --replace             let the exports named replace a different data.txt
  --networks            also write cite.net, wa.net, wj.net, wk.net,
                        year.clu and dc.clu (with or without the
                        questions; it answers none of them)
  --sqlite FILE, --sqlite=FILE
                        after the run, also write the tables into one
                        SQLite database FILE (taken where lumbrak was
                        started; replaced only once the new one is whole);
                        the questions and screens stay as they are
  --                    what follows names exports, whatever it looks like
  -q, --quiet           no closing line after a run that ends well (the
                        questions and screens stay; not a run option)
  -h, --help            print this help and exit
  -V, --version         print the version and exit

Exit status:
  0    the run ended normally, or the help or version was printed
  1    an error was reported and "Quit" was chosen (the report is on
       standard error), the run was stopped at the disk-space warning or
       the unfinished-import warning, data.txt holds no record, another
       run was working in the folder, the database of --sqlite could not be
       written (the other files stay as the run left them), or the help or
       version could not be written
  2    an argument was refused, or an unattended run was refused before
       it began: its folder cannot be used, it has no data.txt to import,
       an export named cannot be read or is none, or data.txt differs from
       the exports named; or the FILE of --sqlite is in a folder that does
       not exist or names one of the run's own files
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

Command Refused(std::string line) {
  Command command;
  command.action = CommandAction::kRefuse;
  command.refusal = std::move(line);
  return command;
}

Command Refuse(std::string_view what, std::string_view arg) {
  return Refused("lumbrak: " + std::string(what) + " '" + Shown(arg) +
                 "' (try 'lumbrak --help')\n");
}

// The options that answer a question: each names its letter for one of the
// two questions.
struct AnswerOption {
  std::string_view name;
  bool first_question;
  char letter;
};
constexpr AnswerOption kAnswerOptions[] = {
    {"--import", true, 'N'},
    {"--from-tables", true, 'Y'},
    {"--remove-duplicates", false, 'Y'},
    {"--keep-duplicates", false, 'N'},
};

}  // namespace

Command ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(args);
}

Command ParseCommandLine(const std::vector<std::string>& args) {
  Command command;
  if (args.size() <= 1) return command;
  // --help and --version stand alone.
  const std::string_view first = args[1];
  if (first == "--help" || first == "-h" || first == "--version" ||
      first == "-V") {
    if (args.size() > 2) return Refuse("unexpected argument", args[2]);
    command.action = (first == "--help" || first == "-h")
                         ? CommandAction::kHelp
                         : CommandAction::kVersion;
    return command;
  }
  // Which option gave each answer, for naming a contradiction.
  std::string_view answered_by[2];
  bool folder_given = false;
  bool options_end = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (options_end || arg.empty() || arg[0] != '-') {
      if (arg.empty())
        return Refused(
            "lumbrak: an export's name is empty (try 'lumbrak --help')\n");
      command.exports.emplace_back(arg);
      command.unattended = true;
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "--replace") {
      command.replace = true;
      command.unattended = true;
      continue;
    }
    if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "-V")
      return Refuse("unexpected argument", arg);
    if (arg == "--quiet" || arg == "-q") {
      command.quiet = true;
      continue;
    }
    if (arg == "--networks") {
      command.networks = true;
      continue;
    }
    // --sqlite FILE, --sqlite=FILE
    if (arg == "--sqlite" || arg.substr(0, 9) == "--sqlite=") {
      std::string_view file;
      if (arg == "--sqlite") {
        if (i + 1 >= args.size())
          return Refused(
              "lumbrak: option '--sqlite' needs a file (try 'lumbrak "
              "--help')\n");
        file = args[++i];
      } else {
        file = arg.substr(9);
      }
      if (!command.sqlite_file.empty()) return Refuse("a second database", file);
      if (file.empty())
        return Refused(
            "lumbrak: the database's name is empty (try 'lumbrak --help')\n");
      command.sqlite_file = std::string(file);
      continue;
    }
    if (arg == "--batch" || arg == "-b") {
      command.unattended = true;
      continue;
    }
    // -C DIR, -CDIR, --directory DIR, --directory=DIR
    std::string_view folder;
    bool is_folder = true;
    if (arg == "-C" || arg == "--directory") {
      if (i + 1 >= args.size())
        return Refused("lumbrak: option '" + std::string(arg) +
                       "' needs a folder (try 'lumbrak --help')\n");
      folder = args[++i];
    } else if (arg.size() > 2 && arg.substr(0, 2) == "-C") {
      folder = arg.substr(2);
    } else if (arg.substr(0, 12) == "--directory=") {
      folder = arg.substr(12);
    } else {
      is_folder = false;
    }
    if (is_folder) {
      if (folder_given) return Refuse("a second folder", folder);
      if (folder.empty())
        return Refused(
            "lumbrak: the folder name is empty (try 'lumbrak --help')\n");
      folder_given = true;
      command.folder = std::string(folder);
      command.unattended = true;
      continue;
    }
    const AnswerOption* answer = nullptr;
    for (const AnswerOption& o : kAnswerOptions)
      if (arg == o.name) answer = &o;
    if (answer == nullptr) return Refuse("unknown argument", arg);
    char& slot = answer->first_question ? command.tables_answer
                                        : command.duplicates_answer;
    std::string_view& by = answered_by[answer->first_question ? 0 : 1];
    if (slot != 0 && slot != answer->letter)
      return Refused("lumbrak: '" + std::string(by) + "' and '" +
                     std::string(arg) +
                     "' exclude each other (try 'lumbrak --help')\n");
    slot = answer->letter;
    by = arg;
    command.unattended = true;
  }
  if (options_end && command.exports.empty())
    return Refused("lumbrak: no export after '--' (try 'lumbrak --help')\n");
  if (command.replace && command.exports.empty())
    return Refused(
        "lumbrak: '--replace' goes with exports to join (try 'lumbrak "
        "--help')\n");
  if (!command.exports.empty() && !command.imports())
    return Refused("lumbrak: '" + std::string(answered_by[0]) +
                   "' and the exports named exclude each other (try 'lumbrak "
                   "--help')\n");
  return command;
}

std::vector<int> AnswerKeys(const Command& command) {
  std::vector<int> keys;
  if (command.tables_answer == 0 && command.duplicates_answer == 0)
    return keys;
  keys.push_back(command.tables_answer != 0 ? command.tables_answer
                                            : key::kEnter);
  if (command.duplicates_answer != 0) keys.push_back(command.duplicates_answer);
  return keys;
}

std::string ReportLine(std::string_view text) {
  return "lumbrak: " + Shown(text) + "\n";
}

std::string HelpText() { return std::string(kHelp); }

std::string ProgramVersion() { return LUMBRAK_VERSION; }

std::string VersionText() {
  return "lumbrak " LUMBRAK_VERSION
         "\n"
         "Web of Science exports to dBASE tables and Pajek network files.\n";
}

}  // namespace lumbrak
