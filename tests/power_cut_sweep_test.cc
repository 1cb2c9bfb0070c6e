// The whole program under power cuts. Two runs are cut: a default run
// (import, duplicate removal, network) on an export with a repeated
// article, and a "tables exist" run with duplicate removal on the tables of
// an import that kept it. Each is cut at every Sync call it makes and at a
// seeded sample of its writes (file, n), once in the worst case (nothing
// unsynced kept) and in seeded variants (some unsynced writes and name
// changes kept, some writes torn at a sector). On the folder each cut
// leaves, the next run is made twice: on the tables ("Y", removing
// duplicates, with no key left for the question about an unfinished
// import) and as a new import ("N"). Each must
//   - say that the import was not finished and stop, or
//   - end with the files of the same runs made without the cut, or
//   - end as it would have without the cut run at all (the cut took
//     everything that run did, which it had not yet called done).
// The files are in memory (PowerCutFileSystem), the page writers on their
// workers.
//
// Both runs are cut again with the page files' whole blocks written past
// the platform's cache (taken by the file system as direct writes, which
// stay in the disk's volatile cache until their file is synced): at a
// stride of the Sync calls and at a seeded sample of the direct writes.
// Every promise must hold as on the ordinary path, for it rests on the
// syncs alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "table/header_clock.h"
#include "tests/key_scripts.h"
#include "tests/power_cut_file_system.h"
#include "tests/test_util.h"
#include "tests/whole_run.h"

namespace lumbrak::testing {
namespace {

using Files = std::map<std::string, std::string>;

constexpr const char* kNotFinished =
    "the import in this folder was not finished";

// The writes cut at, per run (a seeded sample), and the variants of each
// cut besides the worst case: more at the Sync calls, where the run's
// promises are made.
#if defined(__SANITIZE_THREAD__)
// Some thirty times slower under the race detector, which looks at the
// page writers' threads, not at the cuts: every fifth sync and a few
// seeded writes.
constexpr size_t kWritePoints = 8;
constexpr int kSyncVariants = 1;
constexpr int kSyncStride = 5;
#elif defined(__SANITIZE_ADDRESS__)
// Several times slower under the sanitizers: a seeded part of the sweep.
constexpr size_t kWritePoints = 50;
constexpr int kSyncVariants = 3;
constexpr int kSyncStride = 1;
#else
constexpr size_t kWritePoints = 200;
constexpr int kSyncVariants = 3;
constexpr int kSyncStride = 1;
#endif
constexpr int kWriteVariants = 1;

// The same over the direct path, a leaner part: every kDirectSyncStride-th
// Sync call and kDirectWritePoints of the direct writes, each in the worst
// case and one seeded variant. Under the race detector, whose threads are
// those of the ordinary path, the default run alone at a few points.
#if defined(__SANITIZE_THREAD__)
constexpr int kDirectSyncStride = 26;
constexpr size_t kDirectWritePoints = 2;
constexpr bool kDirectTablesExistRun = false;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kDirectSyncStride = 4;
constexpr size_t kDirectWritePoints = 8;
constexpr bool kDirectTablesExistRun = true;
#else
constexpr int kDirectSyncStride = 2;
constexpr size_t kDirectWritePoints = 16;
constexpr bool kDirectTablesExistRun = true;
#endif

// Whether the file system takes the direct writes the page files ask for.
enum class Writes { kOrdinary, kDirect };

// Where a sweep cuts, and on which path the runs write.
struct Plan {
  Writes writes = Writes::kOrdinary;
  int sync_stride = kSyncStride;
  int sync_variants = kSyncVariants;
  size_t write_points = kWritePoints;  // seeded, among the writes of `writes`
  int write_variants = kWriteVariants;
};

Plan DirectPlan() {
  return Plan{.writes = Writes::kDirect,
              .sync_stride = kDirectSyncStride,
              .sync_variants = 1,
              .write_points = kDirectWritePoints,
              .write_variants = 1};
}

struct Result {
  int status = 0;
  std::string stop_reason;
  std::string report;  // the one that ended the run
  Files files;
  // The same end as `want`: every file of `want` with its bytes; files
  // that only a cut run left behind (a half-written intermediate, an empty
  // temporary) may stand beside them, and are collected in `extra`.
  bool Matches(const Result& want, std::set<std::string>* extra) const {
    if (status != want.status || stop_reason != want.stop_reason ||
        report != want.report)
      return false;
    for (const auto& [name, bytes] : want.files) {
      auto it = files.find(name);
      if (it == files.end() || it->second != bytes) return false;
    }
    for (const auto& entry : files) {
      if (want.files.count(entry.first) == 0) extra->insert(entry.first);
    }
    return true;
  }
};

// A run on a folder that holds `files`, all on the disk.
Result RunOn(const Files& files, std::string_view keys,
             PowerCutFileSystem& fs) {
  for (const auto& [name, bytes] : files) fs.Put(name, bytes);
  TempDir dir;
  const WholeRun run = RunWholeProgram(dir.path(), keys, fs);
  return Result{run.status, run.stop_reason,
                run.reports.empty() ? "" : run.reports[0].Message(),
                fs.Files()};
}

Result RunOn(const Files& files, std::string_view keys,
             Writes writes = Writes::kOrdinary) {
  PowerCutFileSystem fs;
  if (writes == Writes::kDirect) fs.TakeDirectWrites();
  return RunOn(files, keys, fs);
}

// An export with repeated articles: a real one with every record four
// times, or without the corpus the sample with its first record again.
std::string ExportWithRepeats() {
  if (CorpusMissing().empty())
    return DoubledExport(DoubledExport(ReadFile(CorpusDir() + "/wos04.txt")));
  const std::string sample = ReadFile(SourceDir() + "/sample/data.txt");
  const size_t first = sample.find("\nPT ");
  const size_t second = sample.find("\nPT ", first + 1);
  const size_t end = sample.rfind("\nEF");
  if (first == std::string::npos || second == std::string::npos ||
      end == std::string::npos)
    return sample;
  return sample.substr(0, end) + sample.substr(first, second - first) +
         sample.substr(end);
}

struct Counts {
  int cuts = 0;
  int worst = 0;
  int variants = 0;
  int not_finished = 0;  // next "Y" run stopped
  int as_uncut = 0;      // next run's files those of the uncut runs
  int as_never_run = 0;  // next run's as without the cut run
};

class PowerCutSweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeaderDate d{2024, 5, 17};
    FixHeaderDate(&d);
  }
  void TearDown() override { FixHeaderDate(nullptr); }

  // Cuts the run `keys` on `start` everywhere `plan` cuts.
  void Sweep(const char* what, const Files& start, std::string_view keys,
             const Plan& plan = Plan{}) {
    const auto began = std::chrono::steady_clock::now();
    const bool direct = plan.writes == Writes::kDirect;
    PowerCutFileSystem counting;
    if (direct) counting.TakeDirectWrites();
    const Result cut_run = RunOn(start, keys, counting);
    ASSERT_EQ(cut_run.status, 0) << cut_run.stop_reason;
    // The next runs after the uncut run, and without it.
    const Result y_after = RunOn(cut_run.files, kTablesExistRemove, plan.writes);
    const Result n_after = RunOn(cut_run.files, kImportRemove, plan.writes);
    const Result y_instead = RunOn(start, kTablesExistRemove, plan.writes);
    const Result n_instead = RunOn(start, kImportRemove, plan.writes);
    ASSERT_EQ(y_after.status, 0) << y_after.stop_reason;
    ASSERT_EQ(n_after.status, 0);
    if (direct) {
      // The same files as on the ordinary path.
      ASSERT_TRUE(cut_run.files == RunOn(start, keys).files);
    }

    std::vector<CutPoint> points;
    for (int n = 1; n <= counting.syncs(); n += plan.sync_stride)
      points.push_back(CutPoint{.file = "", .n = n, .seed = {}});
    std::vector<CutPoint> writes;
    if (direct) {
      writes = counting.direct_writes();
      ASSERT_FALSE(writes.empty()) << "no direct write made";
    } else {
      for (const auto& [file, count] : counting.writes()) {
        for (int n = 1; n <= count; ++n)
          writes.push_back(CutPoint{.file = file, .n = n, .seed = {}});
      }
    }
    std::mt19937 pick(39);
    std::shuffle(writes.begin(), writes.end(), pick);
    writes.resize(std::min(writes.size(), plan.write_points));
    points.insert(points.end(), writes.begin(), writes.end());

    Counts counts;
    std::set<std::string> extra;
    uint32_t seed = 0;
    for (const CutPoint& point : points) {
      const int variants =
          point.file.empty() ? plan.sync_variants : plan.write_variants;
      for (int variant = -1; variant < variants; ++variant) {
        CutPoint cut = point;
        if (variant >= 0) cut.seed = ++seed;
        SCOPED_TRACE(std::string(what) + ": cut at " +
                     (cut.file.empty() ? "sync" : "write to " + cut.file) +
                     " " + std::to_string(cut.n) +
                     (cut.seed ? ", variant " + std::to_string(*cut.seed)
                               : ", worst case"));
        PowerCutFileSystem fs;
        if (direct) fs.TakeDirectWrites();
        fs.Arm(cut);
        RunOn(start, keys, fs);
        ASSERT_TRUE(fs.cut()) << "the cut point was not reached";
        ++counts.cuts;
        ++(cut.seed ? counts.variants : counts.worst);
        const Files left = fs.AfterCut();
        const Result y = RunOn(left, kTablesExistRemove, plan.writes);
        if (y.stop_reason == kNotFinished) {
          ++counts.not_finished;
        } else if (y.Matches(y_after, &extra)) {
          ++counts.as_uncut;
        } else if (y.Matches(y_instead, &extra)) {
          ++counts.as_never_run;
        } else {
          ADD_FAILURE() << "the run on the tables: " << Differences(y, y_after);
        }
        // A new import reads only data.txt: what the cut left matters to it
        // only through what it does not overwrite. Made after the worst
        // cases, which leave the least.
        if (!cut.seed) {
          const Result n = RunOn(left, kImportRemove, plan.writes);
          EXPECT_TRUE(n.Matches(n_after, &extra) ||
                      n.Matches(n_instead, &extra))
              << "the new import: " << Differences(n, n_after);
        }
        if (HasFailure()) return;
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began)
            .count();
    std::printf(
        "%s: %d sync points, %zu write points; %d cuts (%d worst case, %d "
        "variants); next run on the tables: %d said the import was not "
        "finished, %d as after the uncut run, %d as without the cut run; "
        "%.1f s\n",
        what, static_cast<int>(points.size() - writes.size()), writes.size(),
        counts.cuts, counts.worst,
        counts.variants, counts.not_finished, counts.as_uncut,
        counts.as_never_run, seconds);
    std::string left;
    for (const std::string& name : extra) left += " " + name;
    std::printf("%s: files a cut left beside those of the next run:%s\n", what,
                left.c_str());
    RecordProperty(std::string(what) + "_cuts", counts.cuts);
    EXPECT_EQ(counts.not_finished + counts.as_uncut + counts.as_never_run,
              counts.cuts);
  }

  static std::string Differences(const Result& got, const Result& want) {
    std::string s = "status " + std::to_string(got.status) + " (" +
                    got.stop_reason + got.report + ")";
    for (const auto& [name, bytes] : want.files) {
      auto it = got.files.find(name);
      if (it == got.files.end())
        s += "; " + name + " missing";
      else if (it->second != bytes)
        s += "; " + name + " differs";
    }
    for (const auto& [name, bytes] : got.files) {
      if (want.files.count(name) == 0) s += "; " + name + " extra";
    }
    return s;
  }
};

TEST_F(PowerCutSweepTest, DefaultRun) {
  Sweep("default run", {{"data.txt", ExportWithRepeats()}}, kImportRemove);
}

TEST_F(PowerCutSweepTest, TablesExistRunRemovingDuplicates) {
  // The tables of an import that kept the repeated article.
  const Result import = RunOn({{"data.txt", ExportWithRepeats()}}, kImportKeep);
  ASSERT_EQ(import.status, 0);
  Sweep("tables-exist run", import.files, kTablesExistRemove);
}

TEST_F(PowerCutSweepTest, DefaultRunWithDirectWrites) {
  Sweep("default run, direct writes", {{"data.txt", ExportWithRepeats()}},
        kImportRemove, DirectPlan());
}

TEST_F(PowerCutSweepTest, TablesExistRunWithDirectWrites) {
  if (!kDirectTablesExistRun) GTEST_SKIP() << "the default run's sweep only";
  const Result import = RunOn({{"data.txt", ExportWithRepeats()}}, kImportKeep,
                              Writes::kDirect);
  ASSERT_EQ(import.status, 0);
  Sweep("tables-exist run, direct writes", import.files, kTablesExistRemove,
        DirectPlan());
}

// The cut that duplicate removal must survive: after one table's pack is
// in place and before the other's. Found as the Sync calls of the run on
// the tables between the two packs' folder syncs.
TEST_F(PowerCutSweepTest, CutBetweenThePacksOfCoreAndCr) {
  const Result import = RunOn({{"data.txt", ExportWithRepeats()}}, kImportKeep);
  ASSERT_EQ(import.status, 0);
  PowerCutFileSystem counting;
  const Result uncut = RunOn(import.files, kTablesExistRemove, counting);
  const Result y_after = RunOn(uncut.files, kTablesExistRemove);
  // Every cut from the first sync on: the one that finds a pack in place
  // and not the other is among them.
  bool between = false;
  for (int n = 1; n <= counting.syncs(); ++n) {
    PowerCutFileSystem fs;
    fs.Arm(CutPoint{.file = "", .n = n, .seed = {}});
    RunOn(import.files, kTablesExistRemove, fs);
    const Files left = fs.AfterCut();
    const bool cr_packed = left.at("cr.dbf") == uncut.files.at("cr.dbf");
    const bool core_packed = left.at("core.dbf") == uncut.files.at("core.dbf");
    // cr goes first: core never stands packed beside an unpacked cr.
    EXPECT_FALSE(core_packed && !cr_packed) << "sync " << n;
    if (cr_packed && !core_packed) {
      between = true;
      const Result y = RunOn(left, kTablesExistRemove);
      std::set<std::string> extra;
      EXPECT_TRUE(y.Matches(y_after, &extra))
          << "sync " << n << ": " << Differences(y, y_after);
    }
  }
  EXPECT_TRUE(between);
}

}  // namespace
}  // namespace lumbrak::testing
