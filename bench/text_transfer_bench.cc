// Loading the line table from a normalised export (fixed-width import),
// copying a large table, and the delimited round trip of the journal list.
// A 100,000-record export gives about 10 million lines of 0 to 100 bytes;
// the import should run at the speed of the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "console/console.h"
#include "runtime/runtime.h"
#include "table/table.h"
#include "runtime/table_create.h"
#include "runtime/text_transfer.h"

namespace lumbrak {
namespace {

namespace fs = std::filesystem;

// A scratch folder with a runtime working in it.
class Scratch {
 public:
  Scratch() {
    const char* base = getenv("TMPDIR");
    std::string tmpl =
        std::string(base && *base ? base : "/tmp") + "/lumbrak-bench-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    old_ = fs::current_path();
    fs::current_path(dir_);
    in_ = open("/dev/null", O_RDONLY);
    out_ = open("/dev/null", O_WRONLY);
    frontend_ = MakeScriptedFrontend(in_, out_);
    console_ = std::make_unique<Console>(*frontend_);
    rt_ = std::make_unique<Runtime>(*console_);
  }
  ~Scratch() {
    rt_->CloseAll();
    rt_.reset();
    console_.reset();
    frontend_.reset();
    close(in_);
    close(out_);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  Runtime& rt() { return *rt_; }

 private:
  std::string dir_;
  fs::path old_;
  int in_ = -1;
  int out_ = -1;
  std::unique_ptr<Frontend> frontend_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<Runtime> rt_;
};

// Lines shaped like a normalised export: a tag, text of 0 to 97 bytes
// (lengths from a fixed pseudo-random sequence), CR LF.
int64_t WriteLines(const char* file, int64_t lines) {
  std::string chunk;
  int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  uint32_t seed = 12345;
  int64_t bytes = 0;
  for (int64_t i = 0; i < lines; ++i) {
    seed = seed * 1103515245u + 12345u;
    chunk += i % 20 == 0 ? "PT " : "   ";
    chunk.append((seed >> 16) % 98, 'a' + static_cast<char>(i % 26));
    chunk += "\r\n";
    if (chunk.size() > (1u << 20)) {
      bytes += write(fd, chunk.data(), chunk.size());
      chunk.clear();
    }
  }
  bytes += write(fd, chunk.data(), chunk.size());
  close(fd);
  return bytes;
}

void BM_FixedWidthLineTable(benchmark::State& state) {
  Scratch s;
  const int64_t bytes = WriteLines("data2.txt", state.range(0));
  for (auto _ : state) {
    CreateStructExtended(s.rt(), "temp");
    AppendRowsAndCreate(s.rt(), catalogue::kData, "data");
    ImportFixedWidth(s.rt(), "data2.txt");
    s.rt().CloseArea();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FixedWidthLineTable)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CopyTable(benchmark::State& state) {
  Scratch s;
  WriteLines("data2.txt", state.range(0));
  CreateStructExtended(s.rt(), "temp");
  AppendRowsAndCreate(s.rt(), catalogue::kData, "data");
  ImportFixedWidth(s.rt(), "data2.txt");
  for (auto _ : state) CopyTable(s.rt(), "copy");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyTable)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_DelimitedRoundTrip(benchmark::State& state) {
  Scratch s;
  WriteLines("data2.txt", state.range(0));
  CreateStructExtended(s.rt(), "temp");
  AppendRowsAndCreate(s.rt(), catalogue::kData, "data");
  ImportFixedWidth(s.rt(), "data2.txt");
  for (auto _ : state) {
    s.rt().Select(1);
    ExportDelimited(s.rt(), "lines.txt", {"data"});
    s.rt().Select(2);
    CreateStructExtended(s.rt(), "temp");
    AppendRowsAndCreate(s.rt(), catalogue::kJcr, "jcr");
    ImportDelimited(s.rt(), "lines.txt");
    s.rt().CloseArea();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DelimitedRoundTrip)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumbrak

BENCHMARK_MAIN();
