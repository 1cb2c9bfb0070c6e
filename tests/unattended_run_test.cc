// Runs given their folder and answers as options: the real binary, with no
// key to read, must leave every file (temp.mem included), the transcript and
// the exit status exactly as a scripted run typing the same answers does;
// a refused combination, folder or missing export writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "tests/key_scripts.h"
#include "tests/test_util.h"

namespace lumbrak::testing {
namespace {

namespace fs = std::filesystem;

// The export of the sample with each record twice, so that the answer to
// the duplicates question changes the tables.
std::string Export() {
  return DoubledExport(ReadFile(SourceDir() + "/sample/data.txt"));
}

// A folder as each case starts from: with the export, and for a run from
// the tables with the tables an earlier import left.
enum class Start { kExport, kTables, kEmpty };

void Prepare(const TempDir& dir, Start start) {
  if (start == Start::kEmpty) return;
  WriteFile(dir.File("data.txt"), Export());
  if (start == Start::kTables) {
    RunResult r = RunLumbrak(dir.path(), kImportRemove);
    ASSERT_EQ(r.status, 0) << r.err;
  }
}

struct Case {
  const char* name;
  Start start;
  std::vector<std::string> options;  // "@" stands for the folder's name
  std::string_view keys;             // the same answers typed
  int status;
};

TEST(UnattendedRunTest, OptionsLeaveWhatTheSameAnswersTypedLeave) {
  const Case cases[] = {
      // Typed: the answers, Enter or the filled field ends the read, a key
      // for the import's introduction.
      {"batch", Start::kExport, {"--batch"}, kImportRemove, 0},
      {"short batch", Start::kExport, {"-b"}, kImportRemove, 0},
      {"folder", Start::kExport, {"-C", "@"}, kImportRemove, 0},
      {"folder joined", Start::kExport, {"-C@"}, kImportRemove, 0},
      {"folder long", Start::kExport, {"--directory=@"}, kImportRemove, 0},
      {"folder long apart",
       Start::kExport,
       {"--directory", "@"},
       kImportRemove,
       0},
      {"import", Start::kExport, {"--import"}, "N\r\r", 0},
      {"remove", Start::kExport, {"--remove-duplicates"}, "\rY\r", 0},
      {"keep", Start::kExport, {"--keep-duplicates"}, kImportKeep, 0},
      {"import keep",
       Start::kExport,
       {"--import", "--keep-duplicates"},
       "NN\r",
       0},
      {"all",
       Start::kExport,
       {"--keep-duplicates", "-b", "-C", "@", "--import", "--import"},
       "NN\r",
       0},
      {"tables", Start::kTables, {"--from-tables"}, kTablesExistRemove, 0},
      {"tables keep",
       Start::kTables,
       {"--from-tables", "--keep-duplicates", "-C", "@"},
       kTablesExistKeep,
       0},
      // Nothing to build from: the error box picks "Quit", as at the end
      // of scripted input.
      {"tables missing",
       Start::kEmpty,
       {"--from-tables"},
       kTablesExistRemove,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir typed, given, elsewhere;
    Prepare(typed, c.start);
    Prepare(given, c.start);
    const RunResult want = RunLumbrak(typed.path(), c.keys);
    std::vector<std::string> args;
    for (const std::string& o : c.options) {
      const size_t at = o.find('@');
      args.push_back(at == std::string::npos
                         ? o
                         : o.substr(0, at) + given.path() + o.substr(at + 1));
    }
    // With a folder option the run starts elsewhere.
    const bool moves = args != c.options;
    const RunResult got =
        RunLumbrakWithArgs(moves ? elsewhere.path() : given.path(), args);
    EXPECT_EQ(want.status, c.status) << want.err;
    EXPECT_EQ(got.status, want.status) << got.err;
    EXPECT_EQ(got.out, want.out);
    // Standard error names each run's own folder, and its closing line the
    // run's time.
    const auto in_any_folder = [](std::string text, const std::string& dir) {
      for (size_t at; (at = text.find(dir)) != std::string::npos;)
        text.replace(at, dir.size(), "FOLDER");
      return text;
    };
    const ClosingLineParts want_err = SplitClosingLine(want.err);
    const ClosingLineParts got_err = SplitClosingLine(got.err);
    EXPECT_EQ(want_err.found, c.status == 0) << want.err;
    EXPECT_EQ(got_err.found, want_err.found) << got.err;
    EXPECT_EQ(got_err.made, want_err.made);
    EXPECT_EQ(in_any_folder(got_err.rest, given.path()),
              in_any_folder(want_err.rest, typed.path()));
    const auto want_files = FolderFiles(typed.path());
    EXPECT_EQ(FolderFiles(given.path()), want_files);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    if (c.status == 0) {
      EXPECT_EQ(want_files.count("mtrx.net"), 1u);
    }
  }
}

// The answers change what is written: the comparison above is not one of
// runs that would be alike whatever the options said.
TEST(UnattendedRunTest, TheAnswersReachTheMemoryFileAndTheTables) {
  TempDir keep, remove;
  Prepare(keep, Start::kExport);
  Prepare(remove, Start::kExport);
  ASSERT_EQ(RunLumbrakWithArgs(keep.path(), {"--keep-duplicates"}).status, 0);
  ASSERT_EQ(RunLumbrakWithArgs(remove.path(), {"--batch"}).status, 0);
  const std::string kept = ReadFile(keep.File("temp.mem"));
  const std::string removed = ReadFile(remove.File("temp.mem"));
  ASSERT_EQ(kept.size(), 69u);
  ASSERT_EQ(removed.size(), 69u);
  // V1A's value comes first, then V1's.
  EXPECT_EQ(kept[32], 'N');
  EXPECT_EQ(kept[66], 'N');
  EXPECT_EQ(removed[32], 'Y');
  EXPECT_EQ(removed[66], 'N');
  EXPECT_NE(ReadFile(keep.File("core.dbf")), ReadFile(remove.File("core.dbf")));
}

// Keys waiting on standard input are not read: a pipe that never ends does
// not hold the run up, and its bytes do not answer anything.
TEST(UnattendedRunTest, ReadsNoKeyFromAnInputThatNeverEnds) {
  TempDir typed, given;
  Prepare(typed, Start::kExport);
  Prepare(given, Start::kExport);
  const RunResult want = RunLumbrak(typed.path(), kImportRemove);
  // The shell opens a FIFO for reading and writing as lumbrak's standard
  // input: it has a writer, so a read would wait for ever.
  const RunResult got = RunCommand(
      given.path(),
      {"/usr/bin/timeout", "60", "/bin/sh", "-c",
       "mkfifo keys && printf 'YN' > keys.txt && exec \"$0\" --batch 0<>keys",
       LUMBRAK_BIN});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, want.out);
  auto files = FolderFiles(given.path());
  files.erase("keys.txt");
  EXPECT_EQ(files, FolderFiles(typed.path()));
}

// A run without a terminal that ends well says what it made on standard
// error, one of a kind in the singular, whether its answers were typed or
// given; -q leaves that line out and changes nothing else: the questions
// are asked (it is no run option), the transcript and files are the same.
TEST(UnattendedRunTest, ARunThatEndsWellSaysWhatItMadeOnStandardError) {
  const std::string sample = ReadFile(SourceDir() + "/sample/data.txt");
  const std::string one_record =
      sample.substr(0, sample.find("\nER\n") + 4) + "EF\n";
  // Two of the sample's four records are one article.
  const std::string sample_made =
      "3 articles, 12 cited references, 7 journals, 11 arcs";
  const struct {
    const char* name;
    const std::string& input;
    std::vector<std::string> args;
    std::string_view keys;
    std::string made;  // empty: no closing line
  } cases[] = {
      {"typed", sample, {}, kImportRemove, sample_made},
      {"given", sample, {"--batch"}, "", sample_made},
      {"one record", one_record, {"-b"}, "",
       "1 article, 5 cited references, 5 journals, 5 arcs"},
      {"typed, quiet", sample, {"-q"}, kImportRemove, ""},
      {"given, quiet", sample, {"--quiet", "--batch"}, "", ""},
  };
  TempDir reference;
  WriteFile(reference.File("data.txt"), sample);
  const RunResult typed = RunLumbrak(reference.path(), kImportRemove);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("data.txt"), c.input);
    const RunResult r = RunLumbrak(dir.path(), c.keys, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.made.empty()) {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, typed.out);
      EXPECT_EQ(FolderFiles(dir.path()), FolderFiles(reference.path()));
      continue;
    }
    EXPECT_TRUE(IsClosingLine(r.err, dir.path())) << r.err;
    EXPECT_EQ(SplitClosingLine(r.err).made, c.made);
  }
}

TEST(UnattendedRunTest, RefusedRunsSayWhyOnOneLineAndWriteNothing) {
  TempDir dir, empty;
  WriteFile(dir.File("data.txt"), Export());
  const std::string try_help = " (try 'lumbrak --help')\n";
  const std::string missing = dir.File("missing");
  const struct {
    std::vector<std::string> args;
    std::string report;
  } cases[] = {
      {{"--import", "--from-tables"},
       "lumbrak: '--import' and '--from-tables' exclude each other" + try_help},
      {{"--keep-duplicates", "-b", "--remove-duplicates"},
       "lumbrak: '--keep-duplicates' and '--remove-duplicates' exclude each "
       "other" +
           try_help},
      {{"-C"}, "lumbrak: option '-C' needs a folder" + try_help},
      {{"-b", "--directory"},
       "lumbrak: option '--directory' needs a folder" + try_help},
      {{"--directory="}, "lumbrak: the folder name is empty" + try_help},
      {{"-C", ".", "-C", "."}, "lumbrak: a second folder '.'" + try_help},
      {{"--batch", "--help"},
       "lumbrak: unexpected argument '--help'" + try_help},
      {{"--import", "--tables"},
       "lumbrak: unknown argument '--tables'" + try_help},
      {{"-C", missing},
       "lumbrak: cannot run in folder '" + missing +
           "': No such file or directory\n"},
      {{"-C", dir.File("data.txt")},
       "lumbrak: cannot run in folder '" + dir.File("data.txt") +
           "': Not a directory\n"},
      // An import with nobody to answer its retry question.
      {{"-C", empty.path()},
       "lumbrak: no data.txt to import in " + empty.path() + "\n"},
      {{"--keep-duplicates", "-C", empty.path()},
       "lumbrak: no data.txt to import in " + empty.path() + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const RunResult r = RunLumbrakWithArgs(dir.path(), c.args);
    EXPECT_EQ(r.status, kUsageExitStatus);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.report);
    const auto files = FolderFiles(dir.path());
    EXPECT_EQ(files.size(), 1u);
    EXPECT_TRUE(fs::is_empty(empty.path()));
  }
}

}  // namespace
}  // namespace lumbrak::testing
