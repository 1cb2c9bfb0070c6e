// Tables from elsewhere on the "tables already exist" path: core.dbf,
// core.dbt and cr.dbf with any bytes (headers that claim more records than
// the file holds, field lists that disagree with the record length, memo
// pointers past the end or into loops), then duplicate removal and the
// network as a run with the answers "Y" and the default would make them.
// The input is three length-prefixed parts (two bytes, little-endian) and
// a last byte of options.
#include <cstdint>
#include <string_view>

#include "driver/main_procedure.h"
#include "fuzz/fuzz_support.h"
#include "tests/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumbrak;
  fuzz::InputReader in(data, size);
  const std::string_view core = in.Part();
  const std::string_view memo = in.Part();
  const std::string_view cr = in.Part();
  const uint8_t options = in.Byte();
  // The page writers on their workers (the files' bytes do not depend on
  // their timing), with the small page caches of fuzz_support.h.
  testing::MemoryFileSystem files(WorkOn::kWorkers);
  files.Put("core.dbf", core);
  if (!(options & 1)) files.Put("core.dbt", memo);
  files.Put("cr.dbf", cr);
  // "Y": the tables exist; then keep the default (remove duplicates) or
  // answer "N".
  fuzz::RunWithKeys(files, (options & 2) ? "YN" : "Y\r",
                    [](Runtime& rt) { RunMain(rt); });
  fuzz::CountWrites(files);
  return 0;
}
