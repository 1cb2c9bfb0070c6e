// Speed of line output into the alternate file, the way the network writer
// and the batch file produce their lines: one new line output per line,
// console line output off. 1,000,000 lines of about 30 bytes (an arc line of
// a large "mtrx.net").
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "console/console.h"

namespace lumbrak {
namespace {

// Draws nothing and types nothing.
class SilentFrontend : public Frontend {
 public:
  int NextKey() override { return key::kEndOfInput; }
  void Cleared() override {}
  void Wrote(int, int, std::string_view, Colour, bool) override {}
  void LineOutput(std::string_view) override {}
  void Scrolled() override {}
  void CursorMoved(int, int) override {}
  void Beep() override {}
  void Restore() override {}
};

void BM_AlternateFileLines(benchmark::State& state) {
  std::string dir =
      (std::filesystem::temp_directory_path() / "lumbrak-console-XXXXXX")
          .string();
  if (!mkdtemp(dir.data())) {
    state.SkipWithError("mkdtemp");
    return;
  }
  const std::string file = dir + "/mtrx.net";
  const int64_t lines = state.range(0);
  std::string line;
  for (auto _ : state) {
    SilentFrontend fe;
    Console con(fe);
    con.SetConsoleOutput(false);
    con.SetAlternateFile(file);
    con.SetAlternateOutput(true);
    for (int64_t i = 1; i <= lines; ++i) {
      line = std::to_string(i) + " " + std::to_string(100000 + i % 20000) +
             " " + std::to_string(1 + i % 7);
      con.NewLine(line);
    }
    con.SetAlternateFile("");
  }
  state.SetItemsProcessed(state.iterations() * lines);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AlternateFileLines)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumbrak

BENCHMARK_MAIN();
