// The delimited and fixed-width text import into a table with character
// and numeric fields, once or several times (and the delimited export of
// what was loaded): any text must load without a crash, and every report
// must end the run through the error path.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/runtime.h"
#include "table/table.h"
#include "runtime/text_transfer.h"
#include "fuzz/fuzz_support.h"
#include "tests/memory_file_system.h"

namespace {

lumbrak::FieldDef Field(const char* name, char type, int width, int decimals) {
  lumbrak::FieldDef f;
  f.name = name;
  f.type = type;
  f.width = width;
  f.decimals = decimals;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumbrak;
  fuzz::InputReader in(data, size);
  const uint8_t mode = in.Byte();
  // The page writers on their workers (the files' bytes do not depend on
  // their timing), with the small page caches of fuzz_support.h.
  testing::MemoryFileSystem files(WorkOn::kWorkers);
  files.Put("in.txt", in.Rest());
  fuzz::RunWithKeys(files, "", [&](Runtime& rt) {
    // The shape of the cited-journal table, with a wider number as well.
    std::vector<FieldDef> fields = {
        Field("journalcr", 'C', 40, 0), Field("nr", 'C', 8, 0),
        Field("freq", 'N', 5, 0), Field("amt", 'N', 12, 3)};
    int offset = 0;
    for (FieldDef& f : fields) {
      f.offset = offset;
      offset += f.width;
    }
    std::unique_ptr<Table> table = Table::Create("t", fields, rt);
    if (!table) return;
    rt.Adopt(std::move(table));
    // Loaded up to eight times: appended to the records already there,
    // and a table that outgrows the small page cache, so that its pages
    // go to the page writer.
    for (int times = 1 + ((mode >> 1) & 7); times > 0; --times) {
      if (mode & 1) {
        ImportFixedWidth(rt, "in.txt");
      } else {
        ImportDelimited(rt, "in.txt");
      }
    }
    ExportDelimited(rt, "out");
  });
  fuzz::CountWrites(files);
  return 0;
}
