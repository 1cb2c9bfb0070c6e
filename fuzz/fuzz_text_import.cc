// The delimited and fixed-width text import into a table with character
// and numeric fields (and the delimited export of what was loaded): any
// text must load without a crash, and every report must end the run
// through the error path.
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
  // On the caller: an input replays the same calls, in the same order.
  testing::MemoryFileSystem files(WorkOn::kCaller);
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
    if (mode & 1) {
      ImportFixedWidth(rt, "in.txt");
    } else {
      ImportDelimited(rt, "in.txt");
    }
    ExportDelimited(rt, "out");
  });
  return 0;
}
