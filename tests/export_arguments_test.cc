// Exports named as arguments, as Web of Science saves them: the real binary
// joins them into data.txt and must leave every file as a run on the same
// bytes joined by hand does; names it cannot take, and a data.txt it would
// overwrite, stop it before anything is written.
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

// Two small exports with different articles: the sample, and the sample
// with its accession numbers changed, so that the order of the join shows.
std::string First() { return ReadFile(SourceDir() + "/sample/data.txt"); }
std::string Second() {
  std::string text = First();
  for (size_t at = 0; (at = text.find("\nUT ", at)) != std::string::npos;
       at += 4)
    text.replace(at + 4, 4, "ZZZZ");
  return text;
}

// The folder of a run on the bytes joined by hand, with the keys of the
// default answers typed.
Folder ByHand(const std::string& joined) {
  TempDir dir;
  WriteFile(dir.File("data.txt"), joined);
  const RunResult r = RunLumbrak(dir.path(), kImportRemove);
  EXPECT_EQ(r.status, 0) << r.err;
  return FolderFiles(dir.path());
}

// The run's folder without the exports that were put there to be named.
Folder Outputs(const std::string& dir, const std::vector<std::string>& names) {
  auto files = FolderFiles(dir);
  for (const std::string& n : names) files.erase(n);
  return files;
}

TEST(ExportArgumentsTest, JoinsTheNamedExportsInTheirOrder) {
  ASSERT_NE(First(), Second());
  const struct {
    const char* what;
    std::vector<std::string> files;  // put in the folder, with their bytes
    std::vector<std::string> args;
    std::string joined;
  } cases[] = {
      {"one file", {"savedrecs.txt"}, {"savedrecs.txt"}, First()},
      {"two in order",
       {"savedrecs.txt", "savedrecs (1).txt"},
       {"savedrecs.txt", "savedrecs (1).txt"},
       First() + Second()},
      {"two the other way",
       {"savedrecs.txt", "savedrecs (1).txt"},
       {"savedrecs (1).txt", "savedrecs.txt"},
       Second() + First()},
      {"a non-ASCII name",
       {"r\xC3\xA9sultats \xC3\xA9t\xC3\xA9.txt"},
       {"--keep-duplicates", "--", "r\xC3\xA9sultats \xC3\xA9t\xC3\xA9.txt"},
       First()},
      {"a byte-order mark", {"bom.txt"}, {"bom.txt"}, "\xEF\xBB\xBF" + First()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Folder bytes = {{"savedrecs.txt", First()},
                    {"savedrecs (1).txt", Second()},
                    {"r\xC3\xA9sultats \xC3\xA9t\xC3\xA9.txt", First()},
                    {"bom.txt", "\xEF\xBB\xBF" + First()}};
    for (const std::string& f : c.files) WriteFile(dir.File(f), bytes[f]);
    const RunResult r = RunLumbrakWithArgs(dir.path(), c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const bool keeps = c.args[0] == "--keep-duplicates";
    TempDir hand;
    WriteFile(hand.File("data.txt"), c.joined);
    ASSERT_EQ(
        RunLumbrak(hand.path(), keeps ? kImportKeep : kImportRemove).status, 0);
    EXPECT_EQ(Outputs(dir.path(), c.files), FolderFiles(hand.path()));
  }
}

// With a folder option the names are those of the folder the run started
// in; data.txt goes into the folder of the run.
TEST(ExportArgumentsTest, NamesAreTakenWhereTheRunStarted) {
  TempDir start, run;
  WriteFile(start.File("savedrecs.txt"), First());
  WriteFile(start.File("savedrecs (1).txt"), Second());
  const RunResult r = RunLumbrakWithArgs(
      start.path(), {"savedrecs.txt", "-C", run.path(), "savedrecs (1).txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FolderFiles(run.path()), ByHand(First() + Second()));
  EXPECT_EQ(FolderFiles(start.path()).size(), 2u);
}

TEST(ExportArgumentsTest, AnExistingDataTxtIsReplacedOnlyWhenAsked) {
  TempDir dir;
  WriteFile(dir.File("savedrecs.txt"), First());
  // The same bytes: nothing to replace, the run goes on.
  WriteFile(dir.File("data.txt"), First());
  ASSERT_EQ(RunLumbrakWithArgs(dir.path(), {"savedrecs.txt"}).status, 0);
  EXPECT_EQ(Outputs(dir.path(), {"savedrecs.txt"}), ByHand(First()));

  TempDir other;
  WriteFile(other.File("savedrecs.txt"), First());
  WriteFile(other.File("data.txt"), Second());
  const auto before = FolderFiles(other.path());
  RunResult r = RunLumbrakWithArgs(other.path(), {"savedrecs.txt"});
  EXPECT_EQ(r.status, kUsageExitStatus);
  EXPECT_EQ(r.err,
            "lumbrak: data.txt is there and differs from the exports named "
            "(--replace replaces it)\n");
  EXPECT_EQ(FolderFiles(other.path()), before);

  r = RunLumbrakWithArgs(other.path(), {"--replace", "savedrecs.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Outputs(other.path(), {"savedrecs.txt"}), ByHand(First()));
  // data.txt itself among the exports is read before it is replaced.
  r = RunLumbrakWithArgs(other.path(),
                         {"--replace", "data.txt", "savedrecs.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(other.File("data.txt")), First() + First());
}

TEST(ExportArgumentsTest, NamesItCannotTakeStopTheRunBeforeAnyWrite) {
  TempDir dir;
  WriteFile(dir.File("savedrecs.txt"), First());
  WriteFile(dir.File("notes.txt"), "Search of 3 March\r\n");
  WriteFile(dir.File("empty.txt"), "");
  // Records behind a first line that no export starts with.
  WriteFile(dir.File("damaged.txt"), "Search of 3 March\r\n" + First());
  fs::create_directory(dir.File("folder.txt"));
  const std::string try_help = " (try 'lumbrak --help')\n";
  const struct {
    std::vector<std::string> args;
    std::string report;
  } cases[] = {
      {{"savedrecs.txt", "missing.txt"},
       "lumbrak: cannot read export 'missing.txt': No such file or "
       "directory\n"},
      {{"notes.txt", "savedrecs.txt"},
       "lumbrak: 'notes.txt' holds no Web of Science record\n"},
      {{"savedrecs.txt", "empty.txt"},
       "lumbrak: 'empty.txt' holds no Web of Science record (it is empty)\n"},
      {{"damaged.txt"},
       "lumbrak: 'damaged.txt' is not a Web of Science export (it starts "
       "neither with FN or PT nor with a tab-delimited header)\n"},
      {{"folder.txt"},
       "lumbrak: cannot read export 'folder.txt': Is a directory\n"},
      {{"--from-tables", "savedrecs.txt"},
       "lumbrak: '--from-tables' and the exports named exclude each other" +
           try_help},
      {{"--replace"},
       "lumbrak: '--replace' goes with exports to join" + try_help},
      {{"savedrecs.txt", "-C", dir.File("missing")},
       "lumbrak: cannot run in folder '" + dir.File("missing") +
           "': No such file or directory\n"},
  };
  const auto before = FolderFiles(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const RunResult r = RunLumbrakWithArgs(dir.path(), c.args);
    EXPECT_EQ(r.status, kUsageExitStatus);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.report);
    EXPECT_EQ(FolderFiles(dir.path()), before);
  }
}

}  // namespace
}  // namespace lumbrak::testing
