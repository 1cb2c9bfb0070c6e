// The driver's dialogue run end to end: the real binary with keys on its
// standard input, in a temporary folder.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "base/error.h"
#include "tests/test_util.h"

namespace lumbrak::testing {
namespace {

constexpr const char* kIntroAndQuestions =
    "\r\n"
    "\r\nThe program lumbrak.exe writes a citation network in the Pajek format"
    "\r\nfrom WoS data. The data has to be saved in the \"Plain Text\" format."
    "\r\nThe input file is to be (re)named \"data.txt\"."
    "\r\n"
    "\r\nA file mtrx.net contains the (asymmetrical) citation matrix. "
    "\r\nThe row variables are the citing articles; the column variables the"
    "\r\ncited ones. "
    "\r\n"
    "\r\n@15,3 Do you have the data already organized "
    "\r\n@16,3 in .dbf files (by ZUF.exe)?      (Y/N) "
    "\r\n@16,43 [N]"
    "\r\n@17,3 Remove duplicates first?         (Y/N) "
    "\r\n@17,43 [Y]";

// The memory file holding the two answers.
std::string MemoryFile(char v1, char v1a) {
  auto entry = [](std::string_view name, char value) {
    std::string e(32, '\0');
    e.replace(0, name.size(), name);
    e[11] = '\xC3';
    e[16] = 2;
    return e + value + '\0';
  };
  return entry("V1A", v1a) + entry("V1", v1) + "\x1A";
}

int64_t RecordCount(const std::string& dbf) {
  std::string h = ReadFile(dbf).substr(0, 8);
  if (h.size() < 8) return -1;
  int64_t n = 0;
  for (int i = 7; i >= 4; --i) n = n * 256 + static_cast<unsigned char>(h[i]);
  return n;
}

// The sample export holds four articles, the last a repeat of an earlier
// one: duplicate removal leaves three.
void PutSample(const TempDir& dir) {
  CopyFile(SourceDir() + "/sample/data.txt", dir.File("data.txt"));
}

bool ImportRan(const RunResult& r) {
  return r.out.find("\r\nAny key >") != std::string::npos;
}

struct Answers {
  const char* name;
  const char* keys;  // the two answers, then a key for the import's wait
  char v1, v1a;      // as saved
  bool imports;
  int64_t articles;  // in core.dbf after the run
};

class DriverAnswersTest : public ::testing::TestWithParam<Answers> {};

TEST_P(DriverAnswersTest, SavedAnswersDecideImportAndDuplicateRemoval) {
  const Answers& a = GetParam();
  TempDir dir;
  PutSample(dir);
  if (!a.imports) {
    // The tables of an earlier run, without duplicate removal.
    RunResult first = RunLumbrak(dir.path(), "\rn\r");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(RecordCount(dir.File("core.dbf")), 4);
  }
  RunResult r = RunLumbrak(dir.path(), a.keys);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(IsClosingLine(r.err, dir.path())) << r.err;
  EXPECT_EQ(r.out.substr(0, std::string(kIntroAndQuestions).size()),
            kIntroAndQuestions);
  EXPECT_EQ(ReadFile(dir.File("temp.mem")), MemoryFile(a.v1, a.v1a));
  EXPECT_EQ(ImportRan(r), a.imports);
  EXPECT_EQ(RecordCount(dir.File("core.dbf")), a.articles);
  EXPECT_TRUE(FileExists(dir.File("mtrx.net")));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DriverAnswersTest,
    ::testing::Values(
        Answers{"EnterTwiceKeepsTheDefaults", "\r\r\r", 'N', 'Y', true, 3},
        Answers{"CrLfIsOneEnter", "\r\n\r\n\r\n", 'N', 'Y', true, 3},
        Answers{"EscInTheFirstFieldKeepsBoth", "\x1b\r", 'N', 'Y', true, 3},
        Answers{"LowerCaseNoIsNo", "n\r\r", 'N', 'Y', true, 3},
        Answers{"NoInTheSecondFieldKeepsDuplicates", "\rn\r", 'N', 'N', true,
                4},
        Answers{"YesSkipsTheImport", "y\r", 'Y', 'Y', false, 3},
        Answers{"AnyOtherCharacterSkipsBoth", "x ", 'X', ' ', false, 4}),
    [](const ::testing::TestParamInfo<Answers>& info) {
      return info.param.name;
    });

TEST(DriverDialogueTest, MemoryFileThatCannotBeCreated) {
  TempDir dir;
  PutSample(dir);
  ASSERT_EQ(mkdir(dir.File("temp.mem").c_str(), 0755), 0);
  RunResult r = RunLumbrak(dir.path(), "\r\r");  // the box gets no key: Quit
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err.rfind("\r\nError BASE/2006  Create error: temp.mem (DOS Error 21)"
                  "\r\nCalled from MAIN(",
                  0),
      0u)
      << r.err;
  EXPECT_NE(r.out.find("| Error BASE/2006  Create error: temp.mem |"),
            std::string::npos);
  EXPECT_FALSE(FileExists(dir.File("data2.txt")));  // the import never began
}

TEST(DriverDialogueTest, DefaultAtBothMemoryFileErrorsGoesOnWithoutAnswers) {
  TempDir dir;
  PutSample(dir);
  ASSERT_EQ(mkdir(dir.File("temp.mem").c_str(), 0755), 0);
  // Defaults, "Default" at the save, a key for the import's wait, "Default"
  // at the restore: the run goes on, with no answer left to ask for
  // duplicate removal.
  RunResult r = RunLumbrak(dir.path(), "\r\rd\rd");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Error BASE/2006  Create error: temp.mem"),
            std::string::npos);
  EXPECT_NE(r.out.find("Error BASE/2005  Open error: temp.mem"),
            std::string::npos);
  EXPECT_TRUE(ImportRan(r));
  EXPECT_EQ(RecordCount(dir.File("core.dbf")), 4);
  EXPECT_TRUE(FileExists(dir.File("mtrx.net")));
}

constexpr const char* kNoCoreReport =
    "\r\nError DBFNTX/1001  Open error: core.dbf (DOS Error 2)"
    "\r\nCalled from MAIN(";

TEST(DriverDialogueTest, NoInputAndNoTablesEndsInTheOpenError) {
  TempDir dir;
  RunResult r = RunLumbrak(dir.path(), "\r\r");
  EXPECT_EQ(r.status, 1);
  // A line in words, then the report as it always was.
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(r.err.rfind("lumbrak: no data.txt in " + folder +
                            " to import; save a Web of Science export there "
                            "as data.txt, or name the exports: lumbrak "
                            "savedrecs.txt" +
                            kNoCoreReport,
                        0),
            0u)
      << r.err;
  // The retry question was asked once and declined by the end of the keys.
  EXPECT_NE(r.out.find("\r\n@10,10  There is no file data.txt"
                       "\r\n@11,10  Retry? (Y/N) "
                       "\r\n@11,25 [ ]"),
            std::string::npos);
  EXPECT_NE(r.out.find("| Error DBFNTX/1001  Open error: core.dbf |"),
            std::string::npos);
  EXPECT_NE(r.out.find("| (DOS Error 2)"), std::string::npos);
  EXPECT_FALSE(FileExists(dir.File("mtrx.net")));
  EXPECT_EQ(ReadFile(dir.File("temp.mem")), MemoryFile('N', 'Y'));
}

// "Y" where there are no tables: the line says so and points to the import,
// of the data.txt that is there or of an export yet to be saved; the report,
// the status and the folder are those of any open error.
TEST(DriverDialogueTest, TablesSaidToExistWhereThereAreNoneSaysWhatWouldWork) {
  for (const bool with_data : {true, false}) {
    SCOPED_TRACE(with_data ? "data.txt there" : "empty folder");
    TempDir dir;
    if (with_data) PutSample(dir);
    RunResult r = RunLumbrak(dir.path(), "y\r");
    EXPECT_EQ(r.status, 1);
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    EXPECT_EQ(
        r.err.rfind("lumbrak: no tables in " + folder +
                        " to build the network from (core.dbf is missing); "
                        "answer N to import " +
                        (with_data ? "data.txt"
                                   : "a Web of Science export saved there as "
                                     "data.txt") +
                        kNoCoreReport,
                    0),
        0u)
        << r.err;
    EXPECT_NE(r.out.find("| Error DBFNTX/1001  Open error: core.dbf |"),
              std::string::npos);
    Folder want = {{"temp.mem", MemoryFile('Y', 'Y')}};
    if (with_data) want["data.txt"] = ReadFile(SourceDir() + "/sample/data.txt");
    EXPECT_TRUE(FolderFiles(dir.path()) == want);
  }
}

// A folder that holds a core.dbf it cannot open is not said to hold none.
TEST(DriverDialogueTest, AnUnreadableArticleTableKeepsTheBareReport) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("core.dbf").c_str(), 0755), 0);
  RunResult r = RunLumbrak(dir.path(), "y\r");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("\r\nError DBFNTX/1001  Open error: core.dbf", 0), 0u)
      << r.err;
}

TEST(DriverDialogueTest, RetryQuestionAnsweredNoWithTablesOfAnEarlierRun) {
  TempDir dir;
  PutSample(dir);
  ASSERT_EQ(RunLumbrak(dir.path(), "\rn\r").status, 0);
  const std::string earlier = ReadFile(dir.File("mtrx.net"));
  std::remove(dir.File("data.txt").c_str());
  std::remove(dir.File("mtrx.net").c_str());
  // Import asked for, no data.txt: "x" asks again, "N" declines; the
  // network comes from the tables left by the first run.
  RunResult r = RunLumbrak(dir.path(), "\rn\rxN");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.File("mtrx.net")), earlier);
}

TEST(DriverDialogueTest, NullInputNeverHangs) {
  TempDir empty;
  RunResult r = RunLumbrakWithNullInput(empty.path(), 60);
  EXPECT_EQ(r.status, 1);  // 124 would be the time limit
  EXPECT_NE(r.err.find("Error DBFNTX/1001  Open error: core.dbf"),
            std::string::npos);

  TempDir with_data;
  PutSample(with_data);
  r = RunLumbrakWithNullInput(with_data.path(), 60);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(FileExists(with_data.File("mtrx.net")));
}

TEST(DriverDialogueTest, CtrlCCancels) {
  TempDir dir;
  PutSample(dir);
  RunResult r = RunLumbrak(dir.path(), "\x03");
  EXPECT_EQ(r.status, kCancelExitStatus);
  EXPECT_EQ(r.err.rfind("\r\nCancelled at: MAIN(", 0), 0u) << r.err;
  EXPECT_FALSE(FileExists(dir.File("temp.mem")));

  // At the import's wait: both procedures are named, innermost first.
  r = RunLumbrak(dir.path(), "\r\r\x03");
  EXPECT_EQ(r.status, kCancelExitStatus);
  EXPECT_EQ(r.err.rfind("\r\nCancelled at: ZUF(", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(")\r\nMAIN("), std::string::npos) << r.err;
  EXPECT_FALSE(FileExists(dir.File("data2.txt")));
}

// The scheduler's state letter of a process ('R' running, 'S' sleeping).
char ProcessState(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2]
                                                               : '?';
}

TEST(DriverDialogueTest, InterruptWhileWaitingCancels) {
  TempDir dir;
  const ChildProcess child = StartLumbrak(dir.path());
  const pid_t pid = child.pid;
  // Wait until the question screen is shown and the read waits for a key.
  std::string shown;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (shown.find("@17,43 [Y]") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    struct pollfd p = {child.out, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(child.out, buf, sizeof buf);
    if (n <= 0) break;
    shown.append(buf, static_cast<size_t>(n));
  }
  ASSERT_NE(shown.find("@17,43 [Y]"), std::string::npos) << shown;
  // The field is shown just before the read begins; wait until the process
  // sleeps in it.
  for (int i = 0; i < 100 && ProcessState(pid) != 'S'; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, SIGINT);
  const std::string err_text = DrainFd(child.err);
  close(child.in);
  close(child.out);
  close(child.err);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));  // not ended by the signal itself
  EXPECT_EQ(WEXITSTATUS(status), kCancelExitStatus);
  EXPECT_EQ(err_text.rfind("\r\nCancelled at: MAIN(", 0), 0u) << err_text;
}

}  // namespace
}  // namespace lumbrak::testing
