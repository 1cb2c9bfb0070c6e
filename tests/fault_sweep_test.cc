// The whole program under a failing disk: MAIN with the default answers
// (import, then remove duplicates) on a small export, once for every file
// call of a kind that the run makes, with that call failing. Each run must
// end in the report that belongs to the failing operation and, with "Quit",
// in exit status 1; data.txt stays as it was, and every file that the
// undisturbed run had finished before that call is byte for byte as the
// undisturbed run left it. Where the report offers "Retry", a second run
// answers it once the fault is lifted and must end with exactly the files
// of the undisturbed run.
//
// Every kind of call is swept: open, create, lock, read, write, truncate,
// close, rename, remove. Writes alternate between a write that places
// nothing and one that places half its bytes before the disk is full.
// Faults in the Quit runs stay (a disk that stays full fails the closing
// writes too); in the Retry runs only the one call fails. Some failures are
// quiet by design: the look at data.txt's size before the import, erasing,
// and a table held elsewhere (given up as with "Default"); for them only
// the files are checked.
//
// A second sweep fails the calls of every kind with the page writers on
// their workers, counting the calls on each file (the one order that
// threads keep).
//
// Both are made again over the direct path: the file system takes the
// writes past the platform's cache that the page files make of their whole
// blocks, so each of those is a write call of its own that can fail, and
// must be reported exactly as an ordinary write is.
//
// The files are kept in memory (MemoryFileSystem), so the many runs cost no
// real file calls. The small exports make a few hundred calls in all, each
// swept; a larger one would be swept at every call up to kEvery and then at
// a stride.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "base/error.h"
#include "base/file_system.h"
#include "runtime/runtime.h"
#include "table/header_clock.h"
#include "driver/main_procedure.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/key_scripts.h"
#include "tests/memory_file_system.h"
#include "tests/test_util.h"
#include "tests/whole_run.h"

namespace lumbrak::testing {
namespace {

// The error box takes the first letter of a choice.
constexpr std::string_view kRetryKey = "R";

struct Outcome {
  int status = 0;  // 0, or 1 after "Quit"
  // The report that ended the run, then any made while closing.
  std::vector<ErrorReport> reports;
  std::map<std::string, std::string> files;  // the folder afterwards
  std::vector<FsCallRecord> calls;
  std::vector<FsCallRecord> raw_calls;  // temporary files by their own names
  int failure = -1;  // position in `calls` of the failed call
};

// The calls with the names of temporary files, which differ from run to
// run, replaced by the name of the file they stand beside and "~".
std::vector<FsCallRecord> StableNames(std::vector<FsCallRecord> calls) {
  std::map<std::string, std::string> names;
  for (const FsCallRecord& c : calls) {
    if (c.temporary && !c.failed) {
      // "core.dbt.XXXXXX" beside "core.dbt"
      names[c.path] = c.path.substr(0, c.path.rfind('.')) + "~";
    }
  }
  for (FsCallRecord& c : calls) {
    if (c.temporary && c.failed) c.path += "~";  // never made: still `beside`
    if (auto it = names.find(c.path); it != names.end()) c.path = it->second;
    if (auto it = names.find(c.from_path); it != names.end())
      c.from_path = it->second;
  }
  return calls;
}

// Whether the file system takes the direct writes it is asked for, or
// refuses them all (the calls are then those of the ordinary path).
enum class Path { kOrdinary, kDirect };

// Runs the program as its start does, on a folder in memory holding only
// data.txt, with `keys` as the keyboard and `fault` (when given) armed.
Outcome RunProgram(const std::string& data_txt, std::string_view keys,
                   const Fault* fault, WorkOn work_on = WorkOn::kCaller,
                   Path path = Path::kOrdinary) {
  // The files are in memory; the real folder the run stands in must stay
  // empty, which shows that every file call went through the seam.
  TempDir dir;
  // Every call on this thread, in one order: the N-th call is the same one
  // on every run, so a fault armed for it strikes the same call.
  // (On workers, only the calls on one file come in one order.)
  MemoryFileSystem memory(work_on);
  memory.Put("data.txt", data_txt);
  FaultInjectingFileSystem fs(memory, work_on);
  if (path == Path::kDirect) fs.TakeDirectWrites(INT_MAX);
  if (fault != nullptr) fs.Inject(*fault);
  const WholeRun run = RunWholeProgram(dir.path(), keys, fs);
  Outcome o;
  o.status = run.status;
  o.reports = run.reports;
  o.raw_calls = fs.calls();
  o.calls = StableNames(o.raw_calls);
  o.failure = fs.first_failure();
  o.files = memory.Files();
  EXPECT_TRUE(FolderFiles(dir.path()).empty()) << "a file call passed by";
  return o;
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

bool Changes(FsCall call) {
  return call == FsCall::kCreate || call == FsCall::kWrite ||
         call == FsCall::kTruncate || call == FsCall::kRename ||
         call == FsCall::kRemove;
}

// For every file the run changed, the position of its last change.
std::map<std::string, int> LastChanges(const std::vector<FsCallRecord>& calls) {
  std::map<std::string, int> last;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (!Changes(calls[i].call)) continue;
    last[calls[i].path] = static_cast<int>(i);
    if (!calls[i].from_path.empty())
      last[calls[i].from_path] = static_cast<int>(i);
  }
  return last;
}

// The look at data.txt's size before the import (MAIN's disk-space check,
// before the memory file): when it cannot open the file it only skips the
// warning, and the import's own open reports.
bool IsSizeLook(const std::vector<FsCallRecord>& calls, size_t at) {
  if (calls[at].call != FsCall::kOpen || calls[at].path != "data.txt")
    return false;
  for (size_t i = 0; i < at; ++i) {
    if (calls[i].path == "temp.mem") return false;
  }
  return true;
}

// Whether the file closed at `at` was created or written since it was
// last opened.
bool WrittenSinceOpened(const std::vector<FsCallRecord>& calls, size_t at) {
  for (size_t i = at; i-- > 0;) {
    const FsCallRecord& c = calls[i];
    if (c.path != calls[at].path) continue;
    if (c.call == FsCall::kOpen) return false;
    // A temporary file is made empty; a pack that only renames it and opens
    // it again under the table's lock writes nothing through it.
    if (c.call == FsCall::kCreate && c.temporary) return false;
    if (c.call == FsCall::kCreate || c.call == FsCall::kWrite ||
        c.call == FsCall::kTruncate)
      return true;
  }
  return false;
}

// The description of the report the program makes when the call at `at`
// fails; empty where it reports nothing.
std::string ExpectedDescription(const std::vector<FsCallRecord>& calls,
                                size_t at) {
  const FsCallRecord& c = calls[at];
  // The call before it on the same file: with the page writers on their
  // workers, a write of another file may come between the two.
  const FsCallRecord* before = nullptr;
  for (size_t i = at; i-- > 0;) {
    if (calls[i].path == c.path) {
      before = &calls[i];
      break;
    }
  }
  auto right_after = [&](FsCall call) {
    return before != nullptr && before->call == call;
  };
  if (IsSizeLook(calls, at)) return "";
  // A pack's new files are part of writing the packed table.
  if (EndsWith(c.path, ".pack") && c.call != FsCall::kClose &&
      c.call != FsCall::kRemove)
    return "Write error";
  switch (c.call) {
    case FsCall::kOpen:
      return "Open error";
    case FsCall::kLock:
      // A table held elsewhere is given up quietly, as with "Default"; a
      // table file that cannot be created is reported.
      return right_after(FsCall::kCreate) ? "Create error" : "";
    case FsCall::kCreate:
      // The new memo file of a pack is part of writing the memo.
      return c.temporary ? "Write error" : "Create error";
    case FsCall::kRead:
      // The memory file and the header of a memo file are read as part of
      // opening them.
      if (EndsWith(c.path, ".mem")) return "Open error";
      if (EndsWith(c.path, ".dbt") && right_after(FsCall::kOpen))
        return "Open error";
      return "Read error";
    case FsCall::kWrite:
      // The memory file and the header of a new memo file are written as
      // part of creating them.
      if (EndsWith(c.path, ".mem")) return "Create error";
      if (EndsWith(c.path, ".dbt") && right_after(FsCall::kCreate))
        return "Create error";
      return "Write error";
    case FsCall::kTruncate:
    case FsCall::kRename:
      return "Write error";
    case FsCall::kClose:
      // Only a file written since it was opened may have lost data.
      if (!WrittenSinceOpened(calls, at)) return "";
      return EndsWith(c.path, ".mem") ? "Create error" : "Write error";
    case FsCall::kRemove:
      return "";  // erasing reports nothing
  }
  return "?";
}

// The keys of a run whose error box, if any, is answered "Retry". The box of
// a failure before the import's introduction comes before its key. The
// import's first call is on data.txt after the memory file (MAIN looks at
// data.txt's size before it saves the memory file).
std::string RetryKeys(const Outcome& reference, int failure) {
  int introduction_done = static_cast<int>(reference.calls.size());
  bool memory_file = false;
  for (size_t i = 0; i < reference.calls.size(); ++i) {
    memory_file |= reference.calls[i].path == "temp.mem";
    if (memory_file && reference.calls[i].path == "data.txt") {
      introduction_done = static_cast<int>(i);
      break;
    }
  }
  std::string keys(kImportRemove);
  keys.insert(failure < introduction_done ? keys.size() - 1 : keys.size(),
              kRetryKey);
  return keys;
}

// The calls of `kind` the sweep fails: every one up to kEvery, then every
// kStride-th, and the last. Under the race detector, which has only the
// page writers' threads to look at, a sparser part of the sweep.
#if defined(__SANITIZE_THREAD__)
constexpr int kEvery = 40;
constexpr int kStride = 23;
#else
constexpr int kEvery = 400;
constexpr int kStride = 7;
#endif

std::vector<int> CallsToFail(int total) {
  std::vector<int> n;
  for (int i = 1; i <= total; ++i) {
    if (i <= kEvery || (i - kEvery) % kStride == 0 || i == total)
      n.push_back(i);
  }
  return n;
}

struct KindSweep {
  FsCall call;
  int error;
};

constexpr KindSweep kKinds[] = {
    {FsCall::kWrite, ENOSPC},
    {FsCall::kCreate, ENOSPC},
    {FsCall::kOpen, EACCES},
    {FsCall::kRead, EIO},
    {FsCall::kLock, kSharingViolation},
    {FsCall::kTruncate, EIO},
    {FsCall::kRename, EACCES},
    {FsCall::kClose, EIO},
    {FsCall::kRemove, EACCES},
};

std::string Describe(const Outcome& o) {
  std::string s;
  for (const ErrorReport& r : o.reports) s += "\n  report: " + r.Message();
  if (o.failure >= 0) {
    const FsCallRecord& c = o.calls[static_cast<size_t>(o.failure)];
    s += std::string("\n  failed: ") + FsCallName(c.call) + " " + c.path;
  }
  return s;
}

class FaultSweepTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    HeaderDate d{2024, 5, 17};
    FixHeaderDate(&d);
  }
  void TearDown() override { FixHeaderDate(nullptr); }

  // Runs the sweep of one kind against the undisturbed `reference`, made
  // on `path`: the calls `ns` of the kind (1-based), each in a run of its
  // own, the fault staying (persistent) or, when `alone` is set too, in a
  // second run failing that call alone. Returns how many of the failed
  // calls were direct writes.
  int Sweep(const std::string& data, const Outcome& reference,
            const KindSweep& kind, const std::vector<int>& ns,
            Path path = Path::kOrdinary, bool alone = false) {
    int direct = 0;
    std::vector<std::pair<int, bool>> runs;
    for (int n : ns) {
      runs.emplace_back(n, true);
      if (alone) runs.emplace_back(n, false);
    }
    const std::map<std::string, int> last = LastChanges(reference.calls);
    int total = 0;
    for (const FsCallRecord& c : reference.calls) total += c.call == kind.call;
    for (const auto& [n, persistent] : runs) {
      Fault fault{.call = kind.call, .nth = n, .error = kind.error};
      fault.short_write = kind.call == FsCall::kWrite && n % 2 == 0;
      fault.persistent = persistent;
      Outcome o = RunProgram(data, kImportRemove, &fault, WorkOn::kCaller,
                             path);
      SCOPED_TRACE(std::string(FsCallName(kind.call)) + " " +
                   std::to_string(n) + (persistent ? "" : " alone") +
                   Describe(o));
      EXPECT_GE(o.failure, 0) << "the run did not reach the call";
      if (o.failure < 0) return direct;
      const size_t at = static_cast<size_t>(o.failure);
      const FsCallRecord& failed = o.calls[at];
      direct += failed.direct;
      // The run is the undisturbed one up to the failure.
      EXPECT_LT(at, reference.calls.size());
      if (at >= reference.calls.size()) return direct;
      EXPECT_EQ(reference.calls[at].path, failed.path);

      const std::string expected = ExpectedDescription(o.calls, at);
      if (!expected.empty()) {
        EXPECT_FALSE(o.reports.empty()) << "no report";
        if (o.reports.empty()) return direct;
        const ErrorReport& r = o.reports[0];
        EXPECT_EQ(r.description, expected);
        // A pack's new files are reported as the ones they replace.
        EXPECT_TRUE(r.target == failed.path || failed.path == r.target + "~" ||
                    failed.path == r.target + ".pack")
            << r.target;
        EXPECT_EQ(o.status, 1);
      }
      EXPECT_EQ(o.files["data.txt"], data);
      for (const auto& [path, change] : last) {
        if (change >= o.failure) continue;
        auto want = reference.files.find(path);
        auto got = o.files.find(path);
        if (want == reference.files.end()) {
          EXPECT_EQ(got, o.files.end()) << path << " is back";
        } else if (got == o.files.end()) {
          ADD_FAILURE() << path << " is gone";
        } else {
          EXPECT_TRUE(got->second == want->second) << path << " changed";
        }
      }

      if (expected.empty() || o.reports.empty() || !o.reports[0].can_retry)
        continue;
      fault.persistent = false;
      Outcome again = RunProgram(data, RetryKeys(reference, o.failure), &fault,
                                 WorkOn::kCaller, path);
      SCOPED_TRACE("after Retry" + Describe(again));
      EXPECT_EQ(again.status, 0);
      EXPECT_EQ(again.reports.size(), 0u);
      EXPECT_TRUE(again.files == reference.files);
      for (const auto& [path, bytes] : reference.files) {
        EXPECT_TRUE(again.files[path] == bytes) << path << " differs";
      }
    }
    // One call further the fault is never reached: the undisturbed run.
    Fault beyond{.call = kind.call, .nth = total + 1, .error = kind.error};
    Outcome o =
        RunProgram(data, kImportRemove, &beyond, WorkOn::kCaller, path);
    EXPECT_EQ(o.failure, -1) << FsCallName(kind.call) << " " << total + 1;
    EXPECT_TRUE(o.files == reference.files);
    return direct;
  }
};

TEST_P(FaultSweepTest, EveryFailingCallEndsInItsReport) {
  if (GetParam().empty()) GTEST_SKIP() << CorpusMissing();
  const std::string data = ReadFile(GetParam());
  const Outcome reference = RunProgram(data, kImportRemove, nullptr);
  ASSERT_EQ(reference.status, 0) << Describe(reference);
  ASSERT_TRUE(reference.files.count("mtrx.net"));
  // The run is repeatable: the sweep compares against it.
  ASSERT_TRUE(RunProgram(data, kImportRemove, nullptr).files == reference.files);
  for (const KindSweep& kind : kKinds) {
    int total = 0;
    for (const FsCallRecord& c : reference.calls) total += c.call == kind.call;
    Sweep(data, reference, kind, CallsToFail(total));
    if (HasFailure()) return;
  }
}

// The positions (1-based, among the writes) of the writes in `calls` made
// past the platform's cache.
std::vector<int> DirectWrites(const std::vector<FsCallRecord>& calls) {
  std::vector<int> n;
  int writes = 0;
  for (const FsCallRecord& c : calls) {
    if (c.call != FsCall::kWrite) continue;
    ++writes;
    if (c.direct) n.push_back(writes);
  }
  return n;
}

// Over the direct path the run makes the same files, and every direct
// write fails in a run of its own, as a write that places nothing or half
// its bytes: the same report as an ordinary write's, the same files kept,
// the same end after "Retry". Each fails once with the disk staying full
// and once alone, where writing the bytes again the ordinary way would
// succeed and hide the failure. (The writes of a small export are few: all
// of them are failed.)
TEST_P(FaultSweepTest, EveryFailingDirectWriteEndsInItsReport) {
  if (GetParam().empty()) GTEST_SKIP() << CorpusMissing();
  const std::string data = ReadFile(GetParam());
  const Outcome ordinary = RunProgram(data, kImportRemove, nullptr);
  const Outcome reference = RunProgram(data, kImportRemove, nullptr,
                                       WorkOn::kCaller, Path::kDirect);
  ASSERT_EQ(reference.status, 0) << Describe(reference);
  ASSERT_TRUE(reference.files == ordinary.files);
  const std::vector<int> direct = DirectWrites(reference.raw_calls);
  ASSERT_FALSE(direct.empty()) << "no direct write made";
  EXPECT_EQ(Sweep(data, reference, KindSweep{FsCall::kWrite, ENOSPC}, direct,
                  Path::kDirect, /*alone=*/true),
            2 * static_cast<int>(direct.size()))
      << "a failed call was not the direct write";
  std::printf("%zu direct writes failed, each in two runs of its own\n",
              direct.size());
}

std::string SampleExport() { return SourceDir() + "/sample/data.txt"; }
std::string SmallRealExport() {
  return CorpusMissing().empty() ? CorpusDir() + "/wos03.txt" : "";
}

INSTANTIATE_TEST_SUITE_P(Exports, FaultSweepTest,
                         ::testing::Values(SampleExport(), SmallRealExport()));

// The same with the page writers on their workers, for every kind of call:
// the calls on one file come in one order, so the N-th call of a kind on a
// file is the same call on every run, whichever thread makes it. A failure
// on a worker is reported as the write of that file, by the next operation
// that depends on it; with "Retry" once the fault is lifted the run ends
// with the files of the undisturbed run.
//
// Every write, create, lock, truncate, rename and remove of each file is
// failed; of the opens, reads and closes, which a table's file makes many
// of, the first kEveryOnAFile of each file, then every kStrideOnAFile-th
// and the last. Under the address sanitizer, several times slower, the
// first and the last call of each kind on each file, and a seeded third of
// those between them; under the race detector, slower still, a seeded
// eighth of them all, and every rename (the few that put packs in place).
constexpr int kEveryOnAFile = 6;
constexpr int kStrideOnAFile = 5;
#if defined(__SANITIZE_THREAD__)
constexpr unsigned kOneIn = 8;
constexpr bool kFirstAndLast = false;
#elif defined(__SANITIZE_ADDRESS__)
constexpr unsigned kOneIn = 3;
constexpr bool kFirstAndLast = true;
#else
constexpr unsigned kOneIn = 1;
constexpr bool kFirstAndLast = true;
#endif

std::vector<int> CallsToFailOnAFile(FsCall call, int total,
                                    std::mt19937& rng) {
  const bool all = call != FsCall::kOpen && call != FsCall::kRead &&
                   call != FsCall::kClose;
  std::vector<int> n;
  for (int i = 1; i <= total; ++i) {
    if (!all && i > kEveryOnAFile && (i - kEveryOnAFile) % kStrideOnAFile != 0 &&
        i != total)
      continue;
    if ((kFirstAndLast && (i == 1 || i == total)) ||
        call == FsCall::kRename || rng() % kOneIn == 0)
      n.push_back(i);
  }
  return n;
}

// What one failed call on the workers came to.
struct WorkerFault {
  bool reached = false;
  bool direct = false;  // the failed call was a direct write
  bool reported = false;
  bool retried = false;
};

class WorkerFaultSweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeaderDate d{2024, 5, 17};
    FixHeaderDate(&d);
  }
  void TearDown() override { FixHeaderDate(nullptr); }

  // Fails the call `fault` names on the workers (a fault on one file) and
  // checks the run against the undisturbed `reference`, made on `path`:
  // data.txt kept, the report of that file's operation, and after "Retry"
  // the files of the undisturbed run.
  WorkerFault FailOnTheWorkers(const std::string& data,
                               const Outcome& reference, Fault fault,
                               Path path) {
    WorkerFault w;
    Outcome o = RunProgram(data, kImportRemove, &fault, WorkOn::kWorkers, path);
    SCOPED_TRACE(std::string(FsCallName(fault.call)) + " " +
                 std::to_string(fault.nth) + " on " + fault.path + Describe(o));
    EXPECT_GE(o.failure, 0) << "the run did not reach the call";
    if (o.failure < 0) return w;
    w.reached = true;
    EXPECT_EQ(o.files["data.txt"], data);
    const size_t at = static_cast<size_t>(o.failure);
    w.direct = o.calls[at].direct;
    const std::string expected = ExpectedDescription(o.calls, at);
    if (expected.empty()) return w;
    w.reported = true;
    EXPECT_FALSE(o.reports.empty()) << "no report";
    if (o.reports.empty()) return w;
    const ErrorReport& r = o.reports[0];
    EXPECT_EQ(r.description, expected);
    // A pack's new files are reported as the ones they replace.
    EXPECT_TRUE(fault.path.rfind(r.target, 0) == 0) << r.target;
    EXPECT_EQ(o.status, 1);
    if (!r.can_retry) return w;
    w.retried = true;
    fault.persistent = false;
    Outcome again = RunProgram(data, RetryKeys(reference, o.failure), &fault,
                               WorkOn::kWorkers, path);
    EXPECT_EQ(again.status, 0) << Describe(again);
    EXPECT_TRUE(again.files == reference.files);
    return w;
  }

  // Big enough for the line table to outgrow its page cache, whose evicted
  // pages go to the workers; every record twice, so that a pack runs.
  static std::string WorkersExport() {
    return DoubledExport(ReadFile(CorpusDir() + "/wos04.txt"));
  }
};

TEST_F(WorkerFaultSweepTest, EveryFailingCallOnTheWorkersEndsInItsReport) {
  if (!CorpusMissing().empty()) GTEST_SKIP() << CorpusMissing();
  const std::string data = WorkersExport();
  const Outcome reference =
      RunProgram(data, kImportRemove, nullptr, WorkOn::kWorkers);
  ASSERT_EQ(reference.status, 0) << Describe(reference);
  // A table caches 4 MiB of its file.
  ASSERT_GT(reference.files.at("data.dbf").size(), size_t{4} << 20);
  // The same files as with every call on this thread.
  ASSERT_TRUE(reference.files ==
              RunProgram(data, kImportRemove, nullptr).files);
  std::mt19937 rng(39);
  for (const KindSweep& kind : kKinds) {
    // Calls by the name the program gave the file (a temporary one by its
    // own, which the memory file system makes the same on every run; its
    // create by the name of the file it is made beside).
    std::map<std::string, int> calls;
    for (const FsCallRecord& c : reference.raw_calls) {
      if (c.call != kind.call) continue;
      ++calls[c.call == FsCall::kCreate && c.temporary
                  ? c.path.substr(0, c.path.rfind('.'))
                  : c.path];
    }
    int swept = 0;
    int reported = 0;
    int retried = 0;
    for (const auto& [path, count] : calls) {
      for (int n : CallsToFailOnAFile(kind.call, count, rng)) {
        const Fault fault{.call = kind.call, .nth = n, .error = kind.error,
                          .short_write = kind.call == FsCall::kWrite && n % 2 == 0,
                          .persistent = true, .path = path};
        const WorkerFault w =
            FailOnTheWorkers(data, reference, fault, Path::kOrdinary);
        if (HasFailure()) return;
        swept += w.reached;
        reported += w.reported;
        retried += w.retried;
      }
    }
    std::printf("%s: %d failed, each in a run of its own, on %zu files "
                "(%d reported, %d retried)\n",
                FsCallName(kind.call), swept, calls.size(), reported, retried);
    if (kind.call == FsCall::kWrite) {
      EXPECT_GT(swept, 0);
    }
  }
}

// The direct writes of each file on the workers, failed: the first and the
// last of each file, and a seeded sample of kDirectBetween between them.
// Each fails with the disk staying full and, in a run of its own, alone
// (where writing the bytes again the ordinary way would hide it), and must
// be reported as a write of its file, no later than the next operation
// that depends on it, as an ordinary write is. Under the race detector the
// first of each file, alone.
#if defined(__SANITIZE_THREAD__)
constexpr size_t kDirectBetween = 0;
constexpr bool kDirectLast = false;
constexpr bool kDirectStaying = false;
#elif defined(__SANITIZE_ADDRESS__)
constexpr size_t kDirectBetween = 1;
constexpr bool kDirectLast = true;
constexpr bool kDirectStaying = true;
#else
constexpr size_t kDirectBetween = 3;
constexpr bool kDirectLast = true;
constexpr bool kDirectStaying = true;
#endif

TEST_F(WorkerFaultSweepTest, FailingDirectWritesOnTheWorkersEndInTheirReport) {
  if (!CorpusMissing().empty()) GTEST_SKIP() << CorpusMissing();
  const std::string data = WorkersExport();
  const Outcome reference = RunProgram(data, kImportRemove, nullptr,
                                       WorkOn::kWorkers, Path::kDirect);
  ASSERT_EQ(reference.status, 0) << Describe(reference);
  ASSERT_TRUE(reference.files ==
              RunProgram(data, kImportRemove, nullptr).files);
  // For each file, the positions among its writes of the direct ones.
  std::map<std::string, int> writes;
  std::map<std::string, std::vector<int>> direct;
  for (const FsCallRecord& c : reference.raw_calls) {
    if (c.call != FsCall::kWrite) continue;
    const int n = ++writes[c.path];
    if (c.direct) direct[c.path].push_back(n);
  }
  ASSERT_FALSE(direct.empty()) << "no direct write made";
  std::mt19937 rng(45);
  int swept = 0, from_direct = 0, reported = 0, retried = 0;
  for (auto& [path, ns] : direct) {
    std::vector<int> pick = {ns.front()};
    if (kDirectLast && ns.size() > 1) pick.push_back(ns.back());
    std::vector<int> between(ns.begin() + 1, ns.end() - (ns.size() > 1));
    std::shuffle(between.begin(), between.end(), rng);
    between.resize(std::min(between.size(), kDirectBetween));
    pick.insert(pick.end(), between.begin(), between.end());
    for (int n : pick) {
      for (bool persistent : {true, false}) {
        if (persistent && !kDirectStaying) continue;
        const Fault fault{.call = FsCall::kWrite, .nth = n, .error = ENOSPC,
                          .short_write = n % 2 == 0, .persistent = persistent,
                          .path = path};
        const WorkerFault w =
            FailOnTheWorkers(data, reference, fault, Path::kDirect);
        if (HasFailure()) return;
        swept += w.reached;
        from_direct += w.direct;
        reported += w.reported;
        retried += w.retried;
      }
    }
  }
  std::printf("direct writes: %d failed, each in a run of its own, on %zu "
              "files (%d reported, %d retried)\n",
              swept, direct.size(), reported, retried);
  EXPECT_EQ(from_direct, swept) << "a failed call was not the direct write";
  EXPECT_EQ(reported, swept);
}

}  // namespace
}  // namespace lumbrak::testing
