// An import that knows duplicate removal follows leaves out what the removal
// would throw away: the memo texts in between and the cited references of
// repeated articles. After the removal, the tables and indexes must be the
// same bytes as after a full import and the same removal.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "driver/duplicate_removal.h"
#include "driver/journal_matrix.h"
#include "table/header_clock.h"
#include "tests/import_stages.h"

namespace lumbrak {
namespace {

using testing::CrLfLines;
using testing::ImportStages;

// Repeats in every form the removal knows: a number seen before, records
// without one, and a repeat with texts and references of its own.
std::string Export() {
  const std::string a(90, 'a'), b(90, 'b');
  std::vector<std::string> lines = {"FN x", "VR 1.0"};
  struct Article {
    std::string ut;
    std::vector<std::string> body;
  };
  const std::vector<Article> articles = {
      {"WOS:1",
       {"TI First", "AB " + a, "   " + b, "   end", "FU Grant A", "   Grant B",
        "CR A, 2001, J ONE, V1, P1", "   B, 2002, J TWO, V2, P2"}},
      {"", {"AB Alone", "CR C, 2003, J THREE, V3, P3"}},
      {"WOS:1",
       {"TI First again", "AB " + b, "   " + a, "CR D, 2004, J FOUR, V4, P4",
        "   E, 2005, J FIVE, V5, P5, DOI", "   10.1/x"}},
      {"WOS:2", {"AB Two", "   lines", "CR F, 2006, J SIX, V6, P6"}},
      {"", {"CR G, 2007, J SEVEN, V7, P7"}},
      {"WOS:2", {"FX Funding", "   text", "CR H, 2008, J EIGHT, V8, P8"}},
      {"WOS:3", {"AB Last", "CR I, 2009, J NINE, V9, P9"}},
  };
  for (const Article& art : articles) {
    lines.push_back("PT J");
    lines.insert(lines.end(), art.body.begin(), art.body.end());
    if (!art.ut.empty()) lines.push_back("UT " + art.ut);
    lines.push_back("ER");
    lines.push_back("");
  }
  lines.push_back("EF");
  return CrLfLines(lines);
}

// The files the import and the removal leave, by name, and the rows of cr
// before the removal.
std::map<std::string, std::string> ImportAndRemove(bool knows_removal,
                                                   int64_t* rows_imported) {
  ImportStages run(Export());
  if (knows_removal) {
    run.SetMemoStores(MemoStores::kFinalOnly);
    run.SetReferenceRows(ReferenceRows::kWithoutRepeatedArticles);
  }
  run.RunTo(ImportStages::kAbstracts);
  *rows_imported = run.Table("cr").count();
  Runtime& rt = run.rt();
  rt.CloseAll();
  RemoveDuplicates(rt, OpenCoreAndReferences(rt));
  rt.CloseAll();
  std::map<std::string, std::string> files;
  for (const char* name : {"core.dbf", "core.dbt", "cr.dbf", "uti.ntx",
                           "nr2.ntx", "abstract.txt"}) {
    files[name] = run.File(name);
  }
  return files;
}

TEST(ImportForDuplicateRemoval, LeavesTheSameTablesAfterTheRemoval) {
  const HeaderDate date{2026, 1, 2};
  FixHeaderDate(&date);
  int64_t full_rows = 0;
  int64_t lean_rows = 0;
  const std::map<std::string, std::string> full =
      ImportAndRemove(false, &full_rows);
  const std::map<std::string, std::string> lean =
      ImportAndRemove(true, &lean_rows);
  FixHeaderDate(nullptr);
  EXPECT_EQ(full_rows, 9);
  EXPECT_EQ(lean_rows, 5);  // without the rows of articles 3, 5 and 6
  for (const auto& [name, bytes] : full) {
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(lean.at(name), bytes) << name;
  }
}

}  // namespace
}  // namespace lumbrak
