// Speed of the network stages on a large, deterministic data set: a core of
// 100,000 articles and a cr of 5,000,000 cited references (50 per article,
// journals drawn from a skewed pool of 20,000 names, some in mixed case,
// some blank, some with double quotes), plus the category and author tables
// of the same articles for SC09. The data are made once per process in a
// temporary folder; every stage is timed on its own with the preceding
// stages run untimed.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "categories/category_names.h"
#include "categories/sc09.h"
#include "driver/duplicate_removal.h"
#include "driver/journal_matrix.h"
#include "driver/network_writer.h"
#include "tests/table_fixture.h"

namespace lumbrak {
namespace {

// The article key "n" plus its number takes at most 7 characters ("n100000") and so fits the
// 8-wide nr column; at 10,000,000 articles it would need 9.
constexpr int64_t kArticles = 100000;
constexpr int64_t kReferencesPerArticle = 50;
constexpr int64_t kJournals = 20000;
constexpr int64_t kCategoriesPerArticle = 3;
constexpr int64_t kAuthorsPerArticle = 4;

// A small deterministic generator (64-bit LCG, upper bits).
class Lcg {
 public:
  // The state wraps modulo 2^64. Dropping 33 bits leaves a value from 0 to 2^31 - 1; the low bits
  // of such a generator repeat quickly, and Below(2) would otherwise depend on the lowest one.
  uint64_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_ >> 33;
  }
  // Gives 0 to n - 1. n must be above zero, since it is the divisor.
  int64_t Below(int64_t n) { return static_cast<int64_t>(Next() % n); }

 private:
  // The fixed seed makes the draws repeat from process to process, as long as the order of the
  // calls stays the same.
  uint64_t state_ = 20240601;
};

// Uses three draws per name: pool, journal number, spelling. Adding or dropping a draw shifts all
// the data made after it.
std::string JournalName(Lcg& rng) {
  // Skewed: half the references go to the first 2% of the journals.
  const int64_t j =
      rng.Below(2) == 0 ? rng.Below(kJournals / 50) : rng.Below(kJournals);
  // The first pool is 20,000 / 50 = 400 journals. The second draw can land there too, so numbers
  // below 400 get about 51% of the references.
  std::string name = "J " + std::to_string(j) + " STUD REV";
  // Each special spelling has a chance of 1 in 40, or about 125,000 of the 5,000,000 references.
  // The number j is the same in all of them, so "j 7 stud rev" and "J 7 STUD REV" differ only in
  // case.
  switch (rng.Below(40)) {
    case 0:
      return "";  // no journal
    case 1:
      return "j " + std::to_string(j) + " stud rev";  // lower case
    case 2:
      return name + " \"LETT\"";  // quotes
    default:
      return name;
  }
}

// Leaves the filled tables on disk and the process working in their folder; the benchmarks depend
// on both, as they name no path themselves.
class DataSet {
 public:
  DataSet() {
    std::string tmpl = std::filesystem::temp_directory_path().string() +
                       "/lumbrak-bench-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so dir_ may be set only afterwards.
    if (!mkdtemp(tmpl.data())) std::abort();
    dir_ = tmpl;
    // The table names below carry no folder, so the change of directory has to come before the
    // first table is made.
    std::filesystem::current_path(dir_);
    testing::InProcessRun run;
    Runtime& rt = run.rt();
    Lcg rng;

    rt.Select(1);
    // AppendRowsAndCreate adds its rows to the current table and leaves the new one current. A
    // fresh structure table is therefore needed before each of the four tables, or the field rows
    // would land in the table just filled.
    CreateStructExtended(rt, "fixture");
    AppendRowsAndCreate(rt, catalogue::kCore, "core");
    Table& core = rt.table();
    const int nr = core.FieldIndex("nr");
    const int ut = core.FieldIndex("ut");
    const int label = core.FieldIndex("cr");
    for (int64_t i = 1; i <= kArticles; ++i) {
      core.AppendBlank();
      core.PutText(nr, "n" + std::to_string(i));
      // The accession numbers are all different (article 1 gets WOS:100000000001), which leaves
      // duplicate removal nothing to remove.
      core.PutText(ut, "WOS:" + std::to_string(100000000000 + i));
      core.PutText(label, "Author " + std::to_string(i) + ", 2001, J " +
                              std::to_string(i % 997) + " STUD REV, V1, P1");
    }

    CreateStructExtended(rt, "fixture");
    AppendRowsAndCreate(rt, catalogue::kCr, "cr");
    Table& cr = rt.table();
    const int cr_nr = cr.FieldIndex("nr");
    const int journal = cr.FieldIndex("journalcr");
    const int text = cr.FieldIndex("cr");
    for (int64_t i = 1; i <= kArticles; ++i) {
      const std::string article = "n" + std::to_string(i);
      for (int64_t k = 0; k < kReferencesPerArticle; ++k) {
        // One draw serves both the text and the journal field, so they agree. A blank name gives
        // "Someone A, 1999, , V2, P3".
        const std::string name = JournalName(rng);
        cr.AppendBlank();
        cr.PutText(cr_nr, article);
        cr.PutText(text, "Someone A, 1999, " + name + ", V2, P3");
        cr.PutText(journal, name);
      }
    }

    CreateStructExtended(rt, "fixture");
    AppendRowsAndCreate(rt, {{"nr", "c", 8}, {"WC", "c", 60}, {"WCNR", "n", 4}},
                        "wc");
    Table& wc = rt.table();
    for (int64_t i = 1; i <= kArticles; ++i) {
      for (int64_t k = 1; k <= kCategoriesPerArticle; ++k) {
        wc.AppendBlank();
        wc.PutText(0, "n" + std::to_string(i));
        // Drawn with replacement: an article can hold the same category twice, under different
        // WCNR values.
        wc.PutText(1, kCategoryNames[static_cast<size_t>(
                          rng.Below(static_cast<int64_t>(kCategoryCount)))]);
        wc.PutNumber(2, Number::Integer(k));
      }
    }

    CreateStructExtended(rt, "fixture");
    AppendRowsAndCreate(rt, catalogue::kNames, "au");
    Table& au = rt.table();
    for (int64_t i = 1; i <= kArticles; ++i) {
      for (int64_t k = 1; k <= kAuthorsPerArticle; ++k) {
        au.AppendBlank();
        au.PutText(0, "n" + std::to_string(i));
        // 400,000 rows share 50,000 possible names, about 8 rows per name.
        au.PutText(1, "Author" + std::to_string(rng.Below(50000)) + ", A B");
        au.PutNumber(2, Number::Integer(k));
      }
    }
    // The benchmarks open the tables through runs of their own, so this run lets go of them first.
    rt.CloseAll();
  }
  ~DataSet() {
    // With an error code the removal reports failure through ec instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
};

// The static is built on the first call and destroyed at process exit. The benchmarks call this
// ahead of their timing loop, which keeps the building out of the figures.
DataSet& Data() {
  static DataSet data;
  return data;
}

void BM_OpeningStep(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    // Setting up the run is timed here, unlike in the single-stage benchmarks below. Its
    // destruction at the end of the body also counts, since the clock is running again by then.
    testing::InProcessRun run;
    OpenCoreAndReferences(run.rt());
    state.PauseTiming();
    run.rt().CloseAll();
    state.ResumeTiming();
  }
}

// No repeated accession numbers: the tables stay as they are from run to run.
void BM_DuplicateRemoval(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    state.PauseTiming();
    testing::InProcessRun run;
    const ArticleTables tables = OpenCoreAndReferences(run.rt());
    state.ResumeTiming();
    RemoveDuplicates(run.rt(), tables);
    state.PauseTiming();
    run.rt().CloseAll();
    state.ResumeTiming();
  }
}

void BM_JournalMatrix(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    state.PauseTiming();
    testing::InProcessRun run;
    const ArticleTables tables = OpenCoreAndReferences(run.rt());
    state.ResumeTiming();
    BuildJournalMatrix(run.rt(), tables);
    state.PauseTiming();
    run.rt().CloseAll();
    state.ResumeTiming();
  }
}

void BM_NetworkWriter(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    state.PauseTiming();
    testing::InProcessRun run;
    // The matrix is rebuilt with the clock stopped, so only WriteNetwork is measured.
    const MatrixTables matrix =
        BuildJournalMatrix(run.rt(), OpenCoreAndReferences(run.rt()));
    state.ResumeTiming();
    WriteNetwork(run.rt(), matrix);
    state.PauseTiming();
    run.rt().CloseAll();
    state.ResumeTiming();
  }
}

// Nothing is paused: opening, all stages and the final clearing count towards the result.
void BM_AllNetworkStages(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    testing::InProcessRun run;
    const ArticleTables tables = OpenCoreAndReferences(run.rt());
    RemoveDuplicates(run.rt(), tables);
    WriteNetwork(run.rt(), BuildJournalMatrix(run.rt(), tables));
    run.rt().ClearAll();
  }
}

void BM_Sc09(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    testing::InProcessRun run;
    WriteCategoryFiles(run.rt());
  }
}

// One iteration means the figure is a single pass, not an average. Real time includes waiting for
// the disk, which CPU time would leave out.
BENCHMARK(BM_OpeningStep)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_DuplicateRemoval)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_JournalMatrix)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_NetworkWriter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_AllNetworkStages)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_Sc09)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace lumbrak

BENCHMARK_MAIN();
