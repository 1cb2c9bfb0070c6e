// CSAU: the cost of linking one address's author list against how often the
// sought names occur in af across all articles. A walk through the index
// would pass every row of a name; the time per address here should stay
// flat from a rare name to one that stands in every article.
//
//   csau_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "base/values.h"
#include "import/csau.h"
#include "tests/table_fixture.h"

namespace lumbrak {
namespace {

// A fresh folder as the working directory for one benchmark run.
class BenchDir {
 public:
  BenchDir() {
    std::string tmpl = std::filesystem::temp_directory_path().string() +
                       "/lumbrak-bench-XXXXXX";
    path_ = mkdtemp(tmpl.data()) ? tmpl : "";
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~BenchDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::string path_;
  std::filesystem::path old_;
};

std::string Article(int64_t k) {
  std::string nr = "n";
  nr += std::to_string(k);
  return nr;
}

// af holds, for each of `articles` articles, three authors: a name shared by
// every article, one shared by a tenth of them and one of its own. The
// tables are open as the address stage leaves them for CSAU.
class LinkFixture {
 public:
  explicit LinkFixture(int64_t articles) : articles_(articles) {
    Runtime& rt = run_.rt();
    std::vector<testing::Row> rows;
    rows.reserve(static_cast<size_t>(articles) * 3);
    for (int64_t k = 1; k <= articles; ++k) {
      rows.push_back(
          {{"nr", Article(k)}, {"au", "Common, Name"}, {"aunr", "1"}});
      rows.push_back({{"nr", Article(k)},
                      {"au", "Frequent, Name " + std::to_string(k % 10)},
                      {"aunr", "2"}});
      rows.push_back({{"nr", Article(k)},
                      {"au", "Own, Name " + std::to_string(k)},
                      {"aunr", "3"}});
    }
    testing::MakeTable(rt, "af", catalogue::kNames, rows);
    testing::MakeTable(rt, "au", catalogue::kNames, {});
    testing::MakeTable(rt, "csau", catalogue::kCsau, {});
    rt.Select(3);
    rt.Use("csau");
    rt.Select(8);
    rt.Use("af");
    rt.table().CreateIndex("au8", "au", false);
    rt.Select(9);
    rt.Use("au");
    rt.table().CreateIndex("au9", "upper(au)", false);
  }

  Runtime& rt() { return run_.rt(); }
  // Articles in turn, as the address stage meets them.
  int64_t NextArticle() { return 1 + (next_++ % articles_); }
  static std::vector<std::string> Names(int64_t article) {
    return {"Common, Name", "Frequent, Name " + std::to_string(article % 10),
            "Own, Name " + std::to_string(article)};
  }

 private:
  BenchDir dir_;
  testing::InProcessRun run_;
  int64_t articles_;
  int64_t next_ = 0;
};

void BM_CsauLinkAddress(benchmark::State& state) {
  LinkFixture f(state.range(0));
  Csau linker(f.rt(), CsauTables{3, 8, 9});
  // The first link reads af; that is paid once per import, not per address.
  linker.Link("[Common, Name", Article(1), 1);
  for (auto _ : state) {
    const int64_t article = f.NextArticle();
    std::string list = "[";
    for (const std::string& name : LinkFixture::Names(article))
      list += name + "; ";
    linker.Link(list, Article(article), 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CsauLinkAddress)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMicrosecond);

// For comparison: the walk through the index from each sought name over
// every row of that name, which CSAU's lookup replaces.
void BM_IndexWalkPerAddress(benchmark::State& state) {
  LinkFixture f(state.range(0));
  f.rt().Select(8);
  Table& af = f.rt().table();
  const int au = af.FieldIndex("au");
  const int nr = af.FieldIndex("nr");
  int64_t matches = 0;
  for (auto _ : state) {
    const std::string article = Article(f.NextArticle());
    for (const std::string& name :
         LinkFixture::Names(std::stoll(article.substr(1)))) {
      af.Seek(name);
      while (!af.Eof() && ExactMatch(RTrimView(af.Raw(au)), name)) {
        if (ExactMatch(RTrimView(af.Raw(nr)), article)) ++matches;
        af.Skip();
      }
    }
  }
  benchmark::DoNotOptimize(matches);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexWalkPerAddress)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumbrak

BENCHMARK_MAIN();
