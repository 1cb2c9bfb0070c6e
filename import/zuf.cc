#include "import/zuf.h"

#include "catalogue/catalogue.h"
#include "categories/sc09.h"
#include "import/abstract_export.h"
#include "import/addresses.h"
#include "import/article_records.h"
#include "import/cited_references.h"
#include "import/input_normalisation.h"
#include "import/keyword_lists.h"
#include "import/multiline_fields.h"
#include "import/unfinished_import.h"

namespace lumbrak {

// The import as a fixed sequence of stages, ended by SC09. Each stage opens
// the tables it needs and leaves them to the next clear-all. From the first
// table to the end the folder carries the mark of an unfinished import.
LoadedLines RunImport(Runtime& rt, const ImportPlan& plan) {
  LUMBRAK_PROCEDURE(rt, "ZUF");
  LUMBRAK_AT(rt);
  if (!IntroduceAndCheckInput(rt)) {
    // The user gave up waiting for data.txt; nothing has been touched.
    rt.ClearAll();
    return LoadedLines{};
  }
  LUMBRAK_AT(rt);
  NormaliseInput(rt);
  LUMBRAK_AT(rt);
  MarkImportBegun(rt);
  LUMBRAK_AT(rt);
  CreateImportTables(rt);
  LUMBRAK_AT(rt);
  const LoadedLines loaded = LoadLineTable(rt);
  LUMBRAK_AT(rt);
  const bool joined = BuildArticleRecords(rt, plan.memo_stores(), &loaded);
  LUMBRAK_AT(rt);
  JoinMultiLineFields(rt, plan.memo_stores(), joined, &loaded);
  LUMBRAK_AT(rt);
  ReadAddresses(rt, &loaded);
  LUMBRAK_AT(rt);
  ReadCitedReferences(rt, plan.reference_rows(), &loaded);
  LUMBRAK_AT(rt);
  SplitListsAndLabel(rt);
  LUMBRAK_AT(rt);
  ExportAbstracts(rt);
  // Shares the abstracts stage's line mark: reports from SC09 show ZUF there.
  WriteCategoryFiles(rt);
  LUMBRAK_AT(rt);
  MarkImportFinished(rt);
  return loaded;
}

}  // namespace lumbrak
