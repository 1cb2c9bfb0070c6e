// The program's arguments end to end: the real binary in a folder holding a
// data.txt, which --help, --version and a refused argument must leave as it
// was.
#include "driver/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/test_util.h"

namespace lumbrak::testing {
namespace {

namespace fs = std::filesystem;

// Every entry of a folder with its bytes and time of last change.
using Snapshot =
    std::map<std::string, std::pair<std::string, fs::file_time_type>>;

Snapshot Take(const std::string& dir) {
  Snapshot s;
  for (const auto& e : fs::directory_iterator(dir))
    s[e.path().filename().string()] = {ReadFile(e.path().string()),
                                       fs::last_write_time(e.path())};
  return s;
}

// A folder ready for a run: a data.txt and a table left from an earlier one.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.File("data.txt"),
              "FN Web of Science\r\nVR 1.0\r\nPT J\r\nER\r\nEF\r\n");
    WriteFile(dir_.File("core.dbf"), std::string("\x03\x7E\x01\x01", 4));
    before_ = Take(dir_.path());
  }
  void ExpectFolderUntouched() const { EXPECT_EQ(Take(dir_.path()), before_); }

  TempDir dir_;
  Snapshot before_;
};

size_t Lines(const std::string& s) {
  return std::count(s.begin(), s.end(), '\n');
}

TEST_F(CommandLineTest, HelpPrintsTheWholeTextAndEnds) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    RunResult r = RunLumbrakWithArgs(dir_.path(), {option});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, HelpText());
    EXPECT_EQ(r.err, "");
    ExpectFolderUntouched();
  }
  // What a user looks for in it: how to call it, what it reads and writes,
  // how to script it, what it shows, how it ends.
  for (const char* phrase :
       {"Usage: lumbrak", "data.txt", "core.dbf", "mtrx.net", "wc10.vec",
        "batch.txt", "abstract.txt", "Remove duplicates first?", "Esc",
        "\"Quit\", \"Retry\" or \"Default\"", "Ctrl+C", "standard input",
        "--version", "-V", "\n  2 ", "\n  130 ", "free on disk", "-C FOLDER",
        "--directory=FOLDER", "--import", "--from-tables",
        "--remove-duplicates", "--keep-duplicates", "--batch",
        "reads no key", "progress", "closing line", "EXPORT...", "--replace",
        "savedrecs*.txt", "--sqlite FILE"}) {
    EXPECT_NE(HelpText().find(phrase), std::string::npos) << phrase;
  }
  for (size_t start = 0, nl;
       (nl = HelpText().find('\n', start)) != std::string::npos; start = nl + 1)
    EXPECT_LE(nl - start, 79u) << HelpText().substr(start, nl - start);
}

TEST_F(CommandLineTest, VersionNamesTheBuiltVersion) {
  for (const char* option : {"--version", "-V"}) {
    SCOPED_TRACE(option);
    RunResult r = RunLumbrakWithArgs(dir_.path(), {option});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("lumbrak " LUMBRAK_VERSION "\n", 0), 0u) << r.out;
    EXPECT_EQ(Lines(r.out), 2u);
    EXPECT_EQ(r.err, "");
    ExpectFolderUntouched();
  }
}

TEST_F(CommandLineTest, AnyOtherArgumentIsRefusedOnOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string report;
  };
  const std::string try_help = " (try 'lumbrak --help')\n";
  const Case cases[] = {
      {{"--foo"}, "lumbrak: unknown argument '--foo'" + try_help},
      {{"-x"}, "lumbrak: unknown argument '-x'" + try_help},
      {{"--HELP"}, "lumbrak: unknown argument '--HELP'" + try_help},
      {{"-help"}, "lumbrak: unknown argument '-help'" + try_help},
      {{"--"}, "lumbrak: no export after '--'" + try_help},
      {{""}, "lumbrak: an export's name is empty" + try_help},
      {{"data.txt", "--help"},
       "lumbrak: unexpected argument '--help'" + try_help},
      {{"--help", "extra"}, "lumbrak: unexpected argument 'extra'" + try_help},
      {{"-V", "-h"}, "lumbrak: unexpected argument '-h'" + try_help},
      {{"--sqlite"}, "lumbrak: option '--sqlite' needs a file" + try_help},
      {{"--sqlite="}, "lumbrak: the database's name is empty" + try_help},
      {{"--sqlite", "a.db", "--sqlite=b.db"},
       "lumbrak: a second database 'b.db'" + try_help},
      // A control byte would break the line or drive the terminal.
      {{"-a\nb\x1b[2J"},
       "lumbrak: unknown argument '-a\\x0Ab\\x1B[2J'" + try_help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult r = RunLumbrakWithArgs(dir_.path(), c.args);
    EXPECT_EQ(r.status, kUsageExitStatus);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.report);
    EXPECT_EQ(Lines(r.err), 1u);
    ExpectFolderUntouched();
  }
}

// Output that goes nowhere must not end as a success.
TEST_F(CommandLineTest, AnUnwritableStandardOutputFails) {
  for (const char* redirect : {">/dev/full", ">&-"}) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(option) + " " + redirect);
      RunResult r = RunCommand(
          dir_.path(),
          {"/bin/sh", "-c", std::string("exec \"$0\" \"$1\" ") + redirect,
           LUMBRAK_BIN, option});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.rfind("lumbrak: cannot write to standard output: ", 0),
                0u)
          << r.err;
      EXPECT_EQ(Lines(r.err), 1u);
      ExpectFolderUntouched();
    }
  }
}

// The manual page says what --help says.
TEST(ManualPageTest, NamesTheOptionsAndExitStatusesOfTheHelp) {
  const std::string page = ReadFile(SourceDir() + "/doc/lumbrak.1");
  ASSERT_FALSE(page.empty());
  for (const char* section :
       {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS",
        ".SH FILES", ".SH KEYS", ".SH \"EXIT STATUS\"", ".SH EXAMPLES"})
    EXPECT_NE(page.find(section), std::string::npos) << section;
  // roff writes a minus as \- ; an exit status is the tag of its own .TP item.
  for (const char* text : {"\\-h", "\\-\\-help", "\\-V", "\\-\\-version",
                           "\\-C", "\\-\\-directory", "\\-\\-import",
                           "\\-\\-from\\-tables", "\\-\\-remove\\-duplicates",
                           "\\-\\-keep\\-duplicates", "\\-\\-batch",
                           "\\-\\-replace", "\\-\\-sqlite", "EXPORT",
                           "data.txt", "mtrx.net", "wc10.vec", ".TP\n.B 0\n",
                           ".TP\n.B 1\n", ".TP\n.B 2\n", ".TP\n.B 130\n"})
    EXPECT_NE(page.find(text), std::string::npos) << text;
}

// When groff is there, the page renders without a warning.
TEST(ManualPageTest, RendersWithoutWarnings) {
  if (access("/usr/bin/groff", X_OK) != 0)
    GTEST_SKIP() << "groff is not installed";
  TempDir dir;
  RunResult r =
      RunCommand(dir.path(), {"/usr/bin/groff", "-man", "-Tutf8", "-ww", "-z",
                              SourceDir() + "/doc/lumbrak.1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace lumbrak::testing
