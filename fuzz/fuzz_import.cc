// The whole run on one export, in process: normalisation, the line table,
// every import stage, duplicate removal and the network, with the default
// answers. Any input must end with the outputs written or with a report
// through the error path: no crash, no hang, no sanitizer finding. The
// files are kept in memory, so a run costs no file calls.
#include <cstdint>

#include "driver/main_procedure.h"
#include "fuzz/fuzz_support.h"
#include "tests/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumbrak;
  // The page writers on their workers (the files' bytes do not depend on
  // their timing), with the small page caches of fuzz_support.h.
  testing::MemoryFileSystem files(WorkOn::kWorkers);
  files.Put("data.txt",
            std::string_view(reinterpret_cast<const char*>(data), size));
  // Enter, Enter: import and remove duplicates; a key after the introduction.
  fuzz::RunWithKeys(files, "\r\r\r", [](Runtime& rt) { RunMain(rt); });
  fuzz::CountWrites(files);
  return 0;
}
