// The table layer on a cited-reference table of 5 million records of 652
// bytes (nr C8, cr C254, rau C254, rpy N5, journalcr C40, doi C90), about
// 3.3 GB: appending and storing every field against a plain sequential write
// of the same bytes (both timed until the data is on the disk), building
// indexes over 5 million keys, and seeks.
//
// LUMBRAK_BENCH_RECORDS overrides the number of records; TMPDIR the folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "table/table.h"

namespace lumbrak {
namespace {

namespace fs = std::filesystem;

int64_t Records() {
  const char* env = std::getenv("LUMBRAK_BENCH_RECORDS");
  return env != nullptr ? std::atoll(env) : 5'000'000;
}

class AbortingErrorPath : public ErrorPath {
 public:
  ErrorChoice Report(const ErrorReport& r) override {
    std::fprintf(stderr, "benchmark failed: %d %s %s (%d)\n", r.code,
                 r.description.c_str(), r.target.c_str(), r.os_error);
    std::abort();
  }
};

std::string ScratchDir() {
  static std::string dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") +
                       "/lumbrak-table-bench-XXXXXX";
    return std::string(mkdtemp(tmpl.data()));
  }();
  return dir;
}

std::vector<FieldDef> CrFields() {
  auto f = [](const char* name, char type, int width) {
    FieldDef d;
    d.name = name;
    d.type = type;
    d.width = width;
    return d;
  };
  return {f("nr", 'C', 8),  f("cr", 'C', 254),       f("rau", 'C', 254),
          f("rpy", 'N', 5), f("journalcr", 'C', 40), f("doi", 'C', 90)};
}

// The values of record i, the same in both write benchmarks.
struct RowMaker {
  std::mt19937 rng{42};
  std::string nr, cr, rau, journal, doi;
  int64_t year = 0;
  void Make(int64_t i) {
    nr = "n" + std::to_string(i / 40 + 1);
    journal = "J" + std::to_string(rng() % 50000) + " JOURNAL OF THINGS";
    rau = "AUTHOR" + std::to_string(rng() % 100000) + " A";
    year = 1950 + static_cast<int64_t>(rng() % 75);
    cr = rau + ", " + std::to_string(year) + ", " + journal + ", V" +
         std::to_string(rng() % 300) + ", P" + std::to_string(rng() % 2000);
    doi = "DOI 10.1000/" + std::to_string(i);
  }
};

double g_plain_seconds = 0;

void Pad(std::string& image, size_t at, const std::string& v, size_t width) {
  size_t n = v.size() < width ? v.size() : width;
  image.replace(at, n, v, 0, n);
}

// The same bytes as the table, written with large sequential writes.
void BM_PlainSequentialWrite(benchmark::State& state) {
  const int64_t n = Records();
  const std::string path = ScratchDir() + "/plain.dbf";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    std::string buf(32 + 6 * 32 + 2, '\0');
    RowMaker rows;
    std::string image(652, ' ');
    const size_t kChunk = 1 << 20;
    buf.reserve(kChunk + 652);
    for (int64_t i = 1; i <= n; ++i) {
      rows.Make(i);
      image.assign(652, ' ');
      Pad(image, 1, rows.nr, 8);
      Pad(image, 9, rows.cr, 254);
      Pad(image, 263, rows.rau, 254);
      std::string y = std::to_string(rows.year);
      Pad(image, 517 + 5 - y.size(), y, y.size());
      Pad(image, 522, rows.journal, 40);
      Pad(image, 562, rows.doi, 90);
      buf += image;
      if (buf.size() >= kChunk) {
        if (write(fd, buf.data(), buf.size()) !=
            static_cast<ssize_t>(buf.size())) {
          state.SkipWithError("write failed");
        }
        buf.clear();
      }
    }
    buf += '\x1A';
    if (write(fd, buf.data(), buf.size()) != static_cast<ssize_t>(buf.size())) {
      state.SkipWithError("write failed");
    }
    fdatasync(fd);
    close(fd);
    g_plain_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
  }
  unlink(path.c_str());
  state.SetBytesProcessed(n * 652);
  state.counters["records"] = static_cast<double>(n);
}

// Append blank + six field stores per record, then close.
void BM_AppendAndStore(benchmark::State& state) {
  const int64_t n = Records();
  AbortingErrorPath errors;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto t = Table::Create(ScratchDir() + "/cr", CrFields(), errors);
    RowMaker rows;
    for (int64_t i = 1; i <= n; ++i) {
      rows.Make(i);
      t->AppendBlank();
      t->PutText(0, rows.nr);
      t->PutText(1, rows.cr);
      t->PutText(2, rows.rau);
      t->PutNumber(3, Number::Integer(rows.year));
      t->PutText(4, rows.journal);
      t->PutText(5, rows.doi);
    }
    t->Close();
    // Like the plain write, time until the bytes are on the disk.
    int fd = open((ScratchDir() + "/cr.dbf").c_str(), O_RDONLY);
    fdatasync(fd);
    close(fd);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    if (g_plain_seconds > 0) {
      state.counters["time_vs_plain_write"] = seconds / g_plain_seconds;
    }
  }
  state.SetBytesProcessed(n * 652);
  state.counters["records"] = static_cast<double>(n);
}

// Index builds over the table left by BM_AppendAndStore.
void BM_CreateIndex(benchmark::State& state, const char* expr, bool unique) {
  AbortingErrorPath errors;
  auto t = Table::Open(ScratchDir() + "/cr", errors);
  for (auto _ : state) {
    t->CreateIndex(ScratchDir() + "/x", expr, unique);
  }
  state.counters["keys"] = static_cast<double>(t->RecCount());
}

void BM_SeekAndSkip(benchmark::State& state) {
  AbortingErrorPath errors;
  auto t = Table::Open(ScratchDir() + "/cr", errors);
  t->CreateIndex(ScratchDir() + "/nr", "nr", false);
  const int64_t articles = t->RecCount() / 40;
  std::mt19937 rng(5);
  int64_t found = 0;
  for (auto _ : state) {
    std::string key = "n" + std::to_string(rng() % articles + 1) + " ";
    t->Seek(key);
    // The references of one article: seek, then skip while the key holds.
    while (!t->Eof() && t->Raw(0).substr(0, key.size()) == key) {
      ++found;
      t->Skip();
    }
  }
  state.counters["rows_per_seek"] =
      static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_Cleanup(benchmark::State& state) {
  for (auto _ : state) {
  }
  fs::remove_all(ScratchDir());
}

BENCHMARK(BM_PlainSequentialWrite)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AppendAndStore)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CreateIndex, nr, "nr", false)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CreateIndex, nr_journalcr, "nr + journalcr", false)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CreateIndex, unique_journalcr, "journalcr", true)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_SeekAndSkip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cleanup)->Iterations(1);

}  // namespace
}  // namespace lumbrak

BENCHMARK_MAIN();
