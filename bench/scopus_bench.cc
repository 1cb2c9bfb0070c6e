// A Scopus CSV export converted to the plain text of its records, against
// the normalisation of that same plain text (the first pass of every
// import): the conversion should not be the slower of the two. The export
// is the real ones of ../shared/corpus/scopus (every row of each, in turn,
// under its own header), repeated to about 64 MB; without that folder a
// made-up export of the same shape.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exports/plain_text_input.h"
#include "import/input_normalisation.h"

namespace lumbrak {
namespace {

namespace fs = std::filesystem;

constexpr size_t kTargetBytes = size_t{64} << 20;

std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The exports to convert: each real one repeated until all of them
// together hold about kTargetBytes.
const std::vector<std::string>& Exports() {
  static const std::vector<std::string> exports = [] {
    std::vector<std::string> files;
    const char* dir = std::getenv("LUMBRAK_SCOPUS_DIR");
    const fs::path folder = dir ? dir : LUMBRAK_SOURCE_DIR "/../shared/corpus/scopus";
    if (fs::is_directory(folder))
      for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".csv") files.push_back(ReadWhole(e.path()));
    if (files.empty()) {
      std::string csv =
          "Authors,Author(s) ID,Title,Year,Source title,References,EID\n";
      for (int i = 0; i < 1000; ++i)
        csv += "\"Smith J., Doe A.\",\"1;2;\",\"A title of some length\",2020,"
               "\"Journal of Tests\",\"Smith J., T, J. Test., 5, pp. 1-10, "
               "(2011); Ng H., W, Nat. Phys., 3, pp. 4-5, (2010)\",2-s2.0-" +
               std::to_string(i) + "\n";
      files.push_back(csv);
    }
    size_t total = 0;
    for (const std::string& f : files) total += f.size();
    std::vector<std::string> out;
    for (const std::string& f : files) {
      std::string header = f.substr(0, f.find('\n') + 1);
      std::string body = f.substr(header.size());
      std::string big = header;
      const size_t want = kTargetBytes * f.size() / total;
      while (big.size() < want) big += body;
      out.push_back(std::move(big));
    }
    return out;
  }();
  return exports;
}

std::string Convert(const std::string& csv) {
  BytesInput file(csv);
  PlainTextInput text(file);
  std::string out;
  char buf[1 << 16];
  for (size_t n; (n = text.Read(buf, sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

void BM_ScopusConversion(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& csv : Exports()) {
      BytesInput file(csv);
      PlainTextInput text(file);
      char buf[1 << 16];
      for (size_t n; (n = text.Read(buf, sizeof buf)) > 0;)
        benchmark::DoNotOptimize(buf[0]);
      bytes += csv.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
// The conversion runs on worker threads as well: measured by the clock,
// not by this thread's processor time.
BENCHMARK(BM_ScopusConversion)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same records as plain text, normalised block by block as the import
// normalises data.txt.
void BM_PlainTextNormalisation(benchmark::State& state) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (const std::string& csv : Exports()) t.push_back(Convert(csv));
    return t;
  }();
  size_t bytes = 0;
  std::string out;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      for (size_t at = 0; at < text.size(); at += kNormalisationBlock) {
        out.clear();
        NormaliseBlock(std::string_view(text).substr(at, kNormalisationBlock), out);
        benchmark::DoNotOptimize(out.data());
      }
      bytes += text.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PlainTextNormalisation)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumbrak

BENCHMARK_MAIN();
