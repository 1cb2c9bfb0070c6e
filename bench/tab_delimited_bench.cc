// The conversion of tab-delimited exports against the normalisation of the
// same records in plain text: the 50 records saved both ways
// (../shared/corpus/pairs) repeated to some 10,000, in memory. Each
// benchmark reads the export as the import does, through PlainTextInput,
// and normalises it block by block into data2.txt's bytes (kept in memory
// and dropped); bytes/s count the bytes of the export read, and
// items/s the records. The plain-text case shows what the import spends on
// the normalisation alone; the others add the conversion.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "exports/plain_text_input.h"
#include "import/input_normalisation.h"

#ifndef LUMBRAK_SOURCE_DIR
#define LUMBRAK_SOURCE_DIR "."
#endif

namespace lumbrak {
namespace {

constexpr int kCopies = 200;  // of the 50 records
constexpr int kRecords = 50 * kCopies;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string PairFile(const char* name) {
  return Slurp(std::string(LUMBRAK_SOURCE_DIR) + "/../shared/corpus/pairs/" + name);
}

// The file with its records (everything after the first line end of
// `header_end`) given kCopies times.
std::string Repeated(const std::string& file, const std::string& header_end,
                     const std::string& trailer) {
  const size_t body = file.find(header_end) + header_end.size();
  std::string records = file.substr(body, file.size() - body - trailer.size());
  std::string out = file.substr(0, body);
  for (int i = 0; i < kCopies; ++i) out += records;
  out += trailer;
  return out;
}

const std::string& PlainText() {
  static const std::string f =
      Repeated(PairFile("wos_plaintext.txt"), "VR 1.0\n", "EF\n");
  return f;
}
const std::string& TabUtf8() {
  static const std::string f = Repeated(PairFile("wos_tab_delimited_win_utf8.txt"), "\n", "");
  return f;
}
const std::string& TabUtf16() {
  static const std::string f = Repeated(PairFile("wos_tab_delimited_win_utf16.txt"),
                                        std::string("\n\0", 2), "");
  return f;
}

void ReadAndNormalise(benchmark::State& state, const std::string& file) {
  if (file.size() < 1000) {
    state.SkipWithError("no pair of exports beside the repository");
    return;
  }
  std::string out;
  out.reserve(1 << 21);
  for (auto _ : state) {
    BytesInput bytes(file);
    PlainTextInput text(bytes);
    char block[kNormalisationBlock];
    size_t total = 0;
    for (;;) {
      size_t n = 0;
      while (n < sizeof block) {
        const size_t got = text.Read(block + n, sizeof block - n);
        if (got == 0) break;
        n += got;
      }
      NormaliseBlock(std::string_view(block, n), out);
      if (out.size() > (1 << 20)) {
        total += out.size();
        out.clear();
      }
      if (n < sizeof block) break;
    }
    total += out.size();
    out.clear();
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_PlainTextNormalised(benchmark::State& state) { ReadAndNormalise(state, PlainText()); }
void BM_TabDelimitedUtf8ConvertedAndNormalised(benchmark::State& state) {
  ReadAndNormalise(state, TabUtf8());
}
void BM_TabDelimitedUtf16ConvertedAndNormalised(benchmark::State& state) {
  ReadAndNormalise(state, TabUtf16());
}

BENCHMARK(BM_PlainTextNormalised)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabDelimitedUtf8ConvertedAndNormalised)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabDelimitedUtf16ConvertedAndNormalised)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumbrak

BENCHMARK_MAIN();
