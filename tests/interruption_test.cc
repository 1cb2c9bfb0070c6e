// A run ended by Ctrl+C or a kill must be no obstacle to the next one: run
// again in the same folder with the same answers, the program leaves exactly
// the files of a run in a clean folder, and "data.txt" is never touched.
// The runs are ended at points found by watching the folder (a file that
// exists or has passed a share of its final size), so every point lies in
// the stage that writes that file whatever the speed of the machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/folder_lock.h"
#include "import/unfinished_import.h"
#include "tests/key_scripts.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

namespace fs = std::filesystem;
using testing::CorpusDir;
using testing::CorpusMissing;
using testing::DoubledExport;
using testing::FolderFiles;
using testing::kEnter;
using testing::kEsc;
using testing::kImportKeep;
using testing::kImportRemove;
using testing::kTablesExistRemove;
using testing::DrainFd;
using testing::ReadFile;
using testing::RunLumbrak;
using testing::RunResult;
using testing::StartLumbrak;
using testing::TempDir;

// A real export big enough that every stage takes a moment (500 records).
constexpr const char* kExport = "wos07.txt";

void ExpectSameFolder(const std::map<std::string, std::string>& want,
                      const std::map<std::string, std::string>& got,
                      const std::string& context) {
  for (const auto& [name, bytes] : want) {
    auto it = got.find(name);
    if (it == got.end()) {
      ADD_FAILURE() << context << ": " << name << " missing";
    } else if (it->second != bytes) {
      ADD_FAILURE() << context << ": " << name << " differs (" << bytes.size()
                    << " bytes wanted, " << it->second.size() << " found)";
    }
  }
  for (const auto& [name, bytes] : got) {
    if (want.count(name) == 0) {
      ADD_FAILURE() << context << ": " << name << " left behind";
    }
  }
}

// Where a run is ended: `reached` is asked about the folder again and again
// while the program runs.
struct Point {
  std::string name;
  std::function<bool(const std::string& dir)> reached;
};

int64_t SizeOf(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

// The point where `file` has grown past `share` of its size after a clean
// run.
Point Grown(const std::string& file, double share,
            const std::map<std::string, std::string>& clean) {
  int64_t limit =
      static_cast<int64_t>(static_cast<double>(clean.at(file).size()) * share);
  return Point{file + " past " + std::to_string(limit) + " bytes",
               [file, limit](const std::string& dir) {
                 return SizeOf(dir + "/" + file) > limit;
               }};
}

Point Exists(const std::string& file) {
  return Point{file + " exists", [file](const std::string& dir) {
                 return SizeOf(dir + "/" + file) >= 0;
               }};
}

struct Ending {
  bool interrupted = false;  // ended by the signal, not finished before
  int status = -1;
};

// Starts the program in `dir`, sends `signal` as soon as `point` is reached
// and waits for the end. A run that ends before the point is reached (or
// within the time limit) is reported as not interrupted.
Ending RunUntil(const std::string& dir, std::string_view keys,
                const Point& point, int signal) {
  testing::ChildProcess child = StartLumbrak(dir);
  ssize_t sent = write(child.in, keys.data(), keys.size());
  EXPECT_GT(sent, 0);
  close(child.in);
  std::string out;
  std::string err;
  std::thread out_reader([&] { out = DrainFd(child.out); });
  std::thread err_reader([&] { err = DrainFd(child.err); });

  Ending ending;
  int wait_status = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    pid_t done = waitpid(child.pid, &wait_status, WNOHANG);
    if (done == child.pid) break;
    if (point.reached(dir)) {
      kill(child.pid, signal);
      ending.interrupted = true;
      waitpid(child.pid, &wait_status, 0);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the run did not end: " << point.name;
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &wait_status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  out_reader.join();
  err_reader.join();
  close(child.out);
  close(child.err);
  ending.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                         : 128 + WTERMSIG(wait_status);
  return ending;
}

// The clean runs every interrupted run is compared with, made once.
struct CleanRun {
  std::map<std::string, std::string> before;  // the folder before the run
  RunResult result;
  std::map<std::string, std::string> after;
};

CleanRun MakeCleanRun(const std::map<std::string, std::string>& before,
                      std::string_view keys) {
  TempDir dir;
  for (const auto& [name, bytes] : before) {
    testing::WriteFile(dir.path() + "/" + name, bytes);
  }
  CleanRun run{before, RunLumbrak(dir.path(), keys), {}};
  run.after = FolderFiles(dir.path());
  return run;
}

class Interruption : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!CorpusMissing().empty()) return;
    // The header date of the tables, fixed so that runs compare.
    setenv("LUMBRAK_DATE", "20260101", 1);
    const std::string text = ReadFile(CorpusDir() + "/" + kExport);
    import_ = new CleanRun(MakeCleanRun({{"data.txt", text}}, kImportRemove));
    // Tables with every record twice, for a run from existing tables that
    // removes duplicates and so packs core and cr.
    const CleanRun doubled =
        MakeCleanRun({{"data.txt", DoubledExport(text)}}, kImportKeep);
    from_tables_ = new CleanRun(MakeCleanRun(doubled.after, kTablesExistRemove));
  }
  static void TearDownTestSuite() {
    delete import_;
    delete from_tables_;
    import_ = nullptr;
    from_tables_ = nullptr;
  }
  void SetUp() override {
    if (!CorpusMissing().empty()) GTEST_SKIP() << CorpusMissing();
    ASSERT_EQ(import_->result.status, 0) << import_->result.err;
    ASSERT_EQ(from_tables_->result.status, 0) << from_tables_->result.err;
  }

  // Ends a run of `clean` at `point` by `signal`, then runs again in the
  // same folder and expects the clean run's files and screen.
  void InterruptAndRerun(const CleanRun& clean, std::string_view keys,
                         const Point& point, int signal) {
    const std::string context =
        point.name + ", signal " + std::to_string(signal);
    TempDir dir;
    for (const auto& [name, bytes] : clean.before) {
      testing::WriteFile(dir.path() + "/" + name, bytes);
    }
    Ending ending = RunUntil(dir.path(), keys, point, signal);
    if (ending.interrupted) {
      EXPECT_EQ(ending.status, 128 + signal) << context;
      ++interrupted_;
    }
    EXPECT_EQ(ReadFile(dir.path() + "/data.txt"), clean.before.at("data.txt"))
        << context;

    RunResult again = RunLumbrak(dir.path(), keys);
    EXPECT_EQ(again.status, 0) << context << "\n" << again.err;
    EXPECT_EQ(again.err, "") << context;
    EXPECT_EQ(again.out, clean.result.out) << context;
    ExpectSameFolder(clean.after, FolderFiles(dir.path()), context);
  }

  // Points along the import, one in each stage that writes a file of its
  // own, the removal of duplicates and the network.
  static std::vector<Point> ImportPoints() {
    const auto& files = import_->after;
    return {Grown("data2.txt", 0.5, files),
            Grown("data.dbf", 0.5, files),
            Grown("core.dbt", 0.3, files),
            Grown("cs.dbf", 0.5, files),
            Grown("cr.dbf", 0.5, files),
            Grown("temp.txt", 0.5, files),
            Exists("uti.ntx"),
            Grown("cr1.dbf", 0.5, files),
            Exists("mtrx.net")};
  }

  // Points along the run from existing tables: the packs of core (its memo
  // file first) and of cr, the matrix.
  static std::vector<Point> PackPoints() {
    return {Exists("uti.ntx"), Exists("core.dbt.pack"), Exists("core.dbf.pack"),
            Exists("cr.dbf.pack"), Grown("cr1.dbf", 0.5, from_tables_->after)};
  }

  static CleanRun* import_;
  static CleanRun* from_tables_;
  int interrupted_ = 0;
};

CleanRun* Interruption::import_ = nullptr;
CleanRun* Interruption::from_tables_ = nullptr;

// Most points lie well inside the run; a machine fast enough to finish a
// stage between two looks at the folder may miss one or two.
constexpr int kMayMiss = 2;

// Ctrl+C while no key is awaited ends the process as a kill does (the
// terminal put back first); the points alternate between the two.
int SignalFor(size_t point) { return point % 2 == 0 ? SIGINT : SIGKILL; }

TEST_F(Interruption,
       CutShortDuringTheImportThenTheSameRunGivesTheCleanOutputs) {
  const std::vector<Point> points = ImportPoints();
  for (size_t i = 0; i < points.size(); ++i) {
    InterruptAndRerun(*import_, kImportRemove, points[i], SignalFor(i));
  }
  EXPECT_GE(interrupted_, static_cast<int>(points.size()) - kMayMiss);
}

// A pack cut short leaves its new files beside the table; the next open of
// the table finishes or undoes it, so the next run packs as a clean one.
TEST_F(Interruption, CutShortDuringAPackThenTheSameRunGivesTheCleanOutputs) {
  const std::vector<Point> points = PackPoints();
  for (size_t i = 0; i < points.size(); ++i) {
    InterruptAndRerun(*from_tables_, kTablesExistRemove, points[i], SignalFor(i));
  }
  EXPECT_GE(interrupted_, static_cast<int>(points.size()) - kMayMiss);
}

// An import killed halfway leaves its mark: a run on the tables says so
// before it writes anything. Keys that end there, or Esc, stop it with exit
// status 1 and the folder as it was; Enter goes on to the network the
// tables allow. A complete import leaves no mark behind.
TEST_F(Interruption, AKilledImportIsSaidToBeUnfinishedBeforeARunOnItsTables) {
  EXPECT_EQ(import_->after.count(kUnfinishedImportMark), 0u);
  EXPECT_EQ(from_tables_->after.count(kUnfinishedImportMark), 0u);
  TempDir dir;
  testing::WriteFile(dir.path() + "/data.txt", import_->before.at("data.txt"));
  const Ending ending = RunUntil(dir.path(), kImportRemove,
                                 Grown("cr.dbf", 0.5, import_->after), SIGKILL);
  if (!ending.interrupted) GTEST_SKIP() << "the import ended before the point";
  ASSERT_TRUE(testing::FileExists(dir.path() + "/" + kUnfinishedImportMark));

  const auto killed = FolderFiles(dir.path());
  const std::string esc = std::string(kTablesExistRemove) + std::string(kEsc);
  for (std::string_view keys : {kTablesExistRemove, std::string_view(esc)}) {
    RunResult stopped = RunLumbrak(dir.path(), keys);
    EXPECT_EQ(stopped.status, 1) << stopped.err;
    EXPECT_EQ(stopped.err,
              "\r\nStopped: the import in this folder was not finished");
    for (const char* text :
         {"The last import into this folder did not finish: its tables are "
          "partial.",
          "Missing tables: de, id, wc, wc10.",
          "A new import (answer N to the first question) makes them whole.",
          "Press Enter to go on anyway, Esc to stop."}) {
      EXPECT_NE(stopped.out.find(text), std::string::npos)
          << text << "\n" << stopped.out;
    }
    ExpectSameFolder(killed, FolderFiles(dir.path()), "stopped");
  }

  RunResult on = RunLumbrak(
      dir.path(), std::string(kTablesExistRemove) + std::string(kEnter));
  EXPECT_EQ(on.status, 0) << on.err;
  EXPECT_TRUE(testing::FileExists(dir.path() + "/mtrx.net"));
  EXPECT_TRUE(testing::FileExists(dir.path() + "/" + kUnfinishedImportMark));

  // A new import makes the tables whole and takes the mark away.
  RunResult again = RunLumbrak(dir.path(), kImportRemove);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, import_->result.out);
  ExpectSameFolder(import_->after, FolderFiles(dir.path()), "imported again");
}

// A second run started in the folder while the first works there stops at
// once, says why, and changes no byte; the first goes on to the files and
// screen of a lone run. The first is held still (SIGSTOP) at each point
// while the second runs, so the folder cannot change under the comparison.
class SecondRun : public Interruption {
 protected:
  // `point` null: the first run waits at its questions, before any file.
  void StartBeside(const Point* point) {
    const std::string context = point ? point->name : "at the questions";
    TempDir dir;
    testing::WriteFile(dir.path() + "/data.txt",
                       import_->before.at("data.txt"));
    testing::ChildProcess first = StartLumbrak(dir.path());
    std::mutex mu;
    std::string out;
    std::thread out_reader([&] {
      char buf[4096];
      for (;;) {
        const ssize_t n = read(first.out, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard<std::mutex> lock(mu);
        out.append(buf, static_cast<size_t>(n));
      }
    });
    std::string err;
    std::thread err_reader([&] { err = DrainFd(first.err); });
    auto send_keys = [&] {
      EXPECT_GT(write(first.in, kImportRemove.data(), kImportRemove.size()),
                0);
      close(first.in);
    };
    auto reached = [&] {
      if (point) return point->reached(dir.path());
      std::lock_guard<std::mutex> lock(mu);
      return out.find("(Y/N)") != std::string::npos;
    };
    if (point) send_keys();

    bool stopped = false;
    int wait_status = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(first.pid, &wait_status, WNOHANG) == first.pid) break;
      if (reached()) {
        kill(first.pid, SIGSTOP);
        waitpid(first.pid, &wait_status, WUNTRACED);
        stopped = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (stopped) {
      ++interrupted_;
      const auto before = FolderFiles(dir.path());
      RunResult second = RunLumbrak(dir.path(), kImportRemove);
      EXPECT_EQ(second.status, 1) << context;
      EXPECT_NE(second.out.find(kFolderTakenText), std::string::npos)
          << context << "\n" << second.out;
      EXPECT_EQ(second.err,
                std::string("\r\nStopped: ") + kFolderTakenReason)
          << context;
      ExpectSameFolder(before, FolderFiles(dir.path()), context + ", second");
      // Nor does one given an export to replace data.txt with.
      TempDir elsewhere;
      const std::string other = elsewhere.path() + "/savedrecs.txt";
      testing::WriteFile(other, "FN x\r\nVR 1.0\r\nPT J\r\nER\r\nEF\r\n");
      RunResult joining = testing::RunLumbrakWithArgs(
          dir.path(), {"--replace", other});
      EXPECT_EQ(joining.status, 1) << context << "\n" << joining.err;
      ExpectSameFolder(before, FolderFiles(dir.path()),
                       context + ", second with an export");
      kill(first.pid, SIGCONT);
    }
    if (!point) send_keys();
    waitpid(first.pid, &wait_status, 0);
    out_reader.join();
    err_reader.join();
    close(first.out);
    close(first.err);
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0)
        << context << "\n" << err;
    EXPECT_EQ(out, import_->result.out) << context;
    ExpectSameFolder(import_->after, FolderFiles(dir.path()),
                     context + ", first");
  }
};

TEST_F(SecondRun, BesideAWorkingOneStopsAndChangesNothing) {
  const auto& files = import_->after;
  const std::vector<Point> points = {
      Grown("data2.txt", 0.5, files),  // before the first table
      Grown("data.dbf", 0.5, files), Grown("cr.dbf", 0.5, files),
      Exists("uti.ntx"),  // the network stages
      Grown("cr1.dbf", 0.5, files)};
  StartBeside(nullptr);
  for (const Point& point : points) StartBeside(&point);
  EXPECT_GE(interrupted_, static_cast<int>(points.size()) + 1 - kMayMiss);
}

}  // namespace
}  // namespace lumbrak
