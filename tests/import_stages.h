// Runs the first stages of the import in process, on a data.txt written to a
// fresh folder: normalisation, GENERATE, the line table, and as far on as a
// test asks (article records, cited references). The tables are then read
// with the independent reader of dbf_reader.h.
#ifndef LUMBRAK_TESTS_IMPORT_STAGES_H_
#define LUMBRAK_TESTS_IMPORT_STAGES_H_

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "import/article_records.h"
#include "import/cited_references.h"
#include "import/input_normalisation.h"
#include "tests/dbf_reader.h"
#include "tests/table_fixture.h"
#include "tests/test_util.h"

namespace lumbrak::testing {

// Lines joined with CR LF after each, as an export saved on Windows.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

class ImportStages {
 public:
  enum Stage { kNormalised, kLineTable, kArticles, kReferences };

  ImportStages(std::string_view data_txt, Stage last)
      : cd_(dir_.path()) {
    WriteFile(dir_.File("data.txt"), data_txt);
    Runtime& r = run_.rt();
    NormaliseInput(r);
    if (last == kNormalised) return;
    Generate(r);
    LoadLineTable(r);
    r.CloseAll();
    if (last == kLineTable) return;
    BuildArticleRecords(r);
    r.CloseAll();
    if (last == kArticles) return;
    ReadCitedReferences(r);
  }

  Runtime& rt() { return run_.rt(); }
  std::string File(std::string_view name) const { return ReadFile(dir_.File(name)); }
  DbfFile Table(std::string_view name) {
    run_.rt().CloseAll();
    return ReadDbf(dir_.File(std::string(name) + ".dbf"));
  }

 private:
  TempDir dir_;
  ChangeDir cd_;
  InProcessRun run_;
};

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_IMPORT_STAGES_H_
