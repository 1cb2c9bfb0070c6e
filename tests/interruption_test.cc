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
#include <string>
#include <thread>
#include <vector>

#include "tests/test_util.h"

namespace lumbrak {
namespace {

namespace fs = std::filesystem;
using testing::CopyFile;
using testing::CorpusDir;
using testing::CorpusMissing;
using testing::DrainFd;
using testing::ReadFile;
using testing::RunLumbrak;
using testing::RunResult;
using testing::StartLumbrak;
using testing::TempDir;

// Import, remove duplicates, and the key the import's introduction waits
// for.
constexpr const char* kKeys = "\r\r\r";
// A real export big enough that every stage takes a moment (856 records).
constexpr const char* kExport = "wos10.txt";

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> FolderFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    files[e.path().filename().string()] = ReadFile(e.path().string());
  }
  return files;
}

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

// A file of a table's pack in progress: the new memo or table file beside
// the old one ("core.dbt.XXXXXX").
Point PackUnderWay(const std::string& table_file) {
  return Point{"a pack of " + table_file + " under way",
               [table_file](const std::string& dir) {
                 const std::string prefix = table_file + ".";
                 std::error_code ec;
                 for (const auto& e : fs::directory_iterator(dir, ec)) {
                   if (e.path().filename().string().rfind(prefix, 0) == 0) {
                     return true;
                   }
                 }
                 return false;
               }};
}

struct Ending {
  bool interrupted = false;  // ended by the signal, not finished before
  int status = -1;
};

// Starts the program in `dir`, sends `signal` as soon as `point` is reached
// and waits for the end. A run that ends before the point is reached (or
// within the time limit) is reported as not interrupted.
Ending RunUntil(const std::string& dir, const Point& point, int signal) {
  testing::ChildProcess child = StartLumbrak(dir);
  ssize_t sent = write(child.in, kKeys, std::char_traits<char>::length(kKeys));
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

class Interruption : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CorpusMissing().empty()) GTEST_SKIP() << CorpusMissing();
    // The header date of the tables, fixed so that runs compare.
    setenv("LUMBRAK_DATE", "20260101", 1);
    export_ = ReadFile(CorpusDir() + "/" + kExport);
    ASSERT_FALSE(export_.empty()) << kExport;
    CopyFile(CorpusDir() + "/" + kExport, clean_dir_.path() + "/data.txt");
    clean_ = RunLumbrak(clean_dir_.path(), kKeys);
    ASSERT_EQ(clean_.status, 0) << clean_.err;
    clean_files_ = FolderFiles(clean_dir_.path());
  }

  // Ends a run at `point` by `signal`, then runs again in the same folder
  // and expects the clean run's files and screen.
  void InterruptAndRerun(const Point& point, int signal) {
    const std::string context =
        point.name + ", signal " + std::to_string(signal);
    TempDir dir;
    CopyFile(CorpusDir() + "/" + kExport, dir.path() + "/data.txt");
    Ending ending = RunUntil(dir.path(), point, signal);
    if (ending.interrupted) {
      EXPECT_EQ(ending.status, 128 + signal) << context;
      ++interrupted_;
    }
    EXPECT_EQ(ReadFile(dir.path() + "/data.txt"), export_) << context;

    RunResult again = RunLumbrak(dir.path(), kKeys);
    EXPECT_EQ(again.status, 0) << context << "\n" << again.err;
    EXPECT_EQ(again.err, "") << context;
    EXPECT_EQ(again.out, clean_.out) << context;
    ExpectSameFolder(clean_files_, FolderFiles(dir.path()), context);
  }

  std::vector<Point> Points() const {
    return {Grown("data2.txt", 0.5, clean_files_),
            Grown("data.dbf", 0.5, clean_files_),
            Grown("core.dbt", 0.3, clean_files_),
            Grown("cs.dbf", 0.5, clean_files_),
            Grown("cr.dbf", 0.5, clean_files_),
            Grown("temp.txt", 0.5, clean_files_),
            Exists("uti.ntx"),
            PackUnderWay("core.dbt"),
            Grown("cr1.dbf", 0.5, clean_files_),
            Exists("mtrx.net")};
  }

  TempDir clean_dir_;
  std::string export_;
  RunResult clean_;
  std::map<std::string, std::string> clean_files_;
  int interrupted_ = 0;
};

TEST_F(Interruption, CtrlCAnywhereThenTheSameRunGivesTheCleanOutputs) {
  for (const Point& point : Points()) InterruptAndRerun(point, SIGINT);
  // Most points lie well inside the run; a machine fast enough to finish a
  // stage between two looks at the folder may miss one or two.
  EXPECT_GE(interrupted_, static_cast<int>(Points().size()) - 3);
}

TEST_F(Interruption, KillAnywhereThenTheSameRunGivesTheCleanOutputs) {
  for (const Point& point : Points()) InterruptAndRerun(point, SIGKILL);
  EXPECT_GE(interrupted_, static_cast<int>(Points().size()) - 3);
}

}  // namespace
}  // namespace lumbrak
