#include "categories/sc09.h"

#include <string>

#include "catalogue/catalogue.h"
#include "categories/category_names.h"
#include "runtime/field_lookup.h"
#include "base/raw_file.h"
#include "runtime/table_create.h"
#include "base/values.h"
#include "catalogue/folder_names.h"

namespace lumbrak {

void WriteCategoryFiles(Runtime& rt) {
  LUMBRAK_PROCEDURE(rt, "SC09");
  rt.progress().Stage("categories and batch file");
  LUMBRAK_AT(rt);
  WriteCategoryVector(rt);
  LUMBRAK_AT(rt);
  WriteBatchFile(rt);
}

namespace {

// Work areas. The category vector: the counts wc10 and the category rows wc;
// the batch file: core and the author names au. Each part ends with a
// clear-all.
constexpr int kCountArea = 1;
constexpr int kCategoryRowArea = 2;
constexpr int kCoreArea = 1;
constexpr int kAuthorArea = 2;

// wc10: one record per category name, in list order, with the index "sc" on
// the name as its controlling index.
void MakeCountTable(Runtime& rt) {
  rt.Select(kCountArea);
  RawErase(TableFile(kStructureTable));
  CreateStructExtended(rt, kStructureTable);
  AppendRowsAndCreate(rt, catalogue::kWc10, kCategoryCountTable);
  Table& wc10 = rt.table();
  for (size_t i = 0; i < kCategoryCount; ++i) wc10.AppendBlank();
  const int sc = RequireField(rt, "sc");
  wc10.GoTop();
  for (size_t i = 0; i < kCategoryCount; ++i) {
    wc10.PutText(sc, kCategoryNames[i]);
    if (i + 1 < kCategoryCount) wc10.Skip();
  }
  wc10.CreateIndex("sc", "sc", rt.unique());
  wc10.GoTop();
}

// Adds every row of wc to the count of the first category (in key order)
// that begins with the row's upper-cased, right-trimmed value.
void CountCategoryRows(Runtime& rt) {
  rt.Select(kCountArea);
  Table& wc10 = rt.table();
  const int number = RequireField(rt, "number");
  rt.Select(kCategoryRowArea);
  rt.Use(kCategoryTable);
  Table& wc = rt.table();
  const int category = RequireField(rt, "wc");
  std::string key;
  Progress& progress = rt.progress();
  progress.SetTotal(wc.RecCount(), "categories");
  while (!wc.Eof()) {
    progress.Advance(wc.RecNo());
    key = Upper(RTrimView(wc.Raw(category)));
    rt.Select(kCountArea);
    wc10.Seek(key);
    if (wc10.Found()) {
      // A count above 999999 does not fit: "Data width error" ends the run.
      wc10.PutNumber(number, Add(wc10.GetNumber(number), Number::Integer(1)));
    }
    rt.Select(kCategoryRowArea);
    wc.Skip();
  }
}

}  // namespace

void WriteCategoryVector(Runtime& rt) {
  MakeCountTable(rt);
  CountCategoryRows(rt);

  rt.Select(kCountArea);
  Table& wc10 = rt.table();
  const int number = RequireField(rt, "number");
  wc10.ClearIndexes();
  wc10.GoTop();

  Console& con = rt.con();
  con.SetAlternateFile(kCategoryVectorFile);
  con.SetAlternateOutput(true);
  con.NewLine("*Vertices " + std::to_string(kCategoryCount));
  while (!wc10.Eof()) {
    con.NewLine(AllTrim(NumberText(wc10.GetNumber(number))));
    wc10.Skip();
  }
  con.NewLine("");
  con.SetAlternateOutput(false);
  con.SetAlternateFile("");
  rt.ClearAll();
}

namespace {

// The six fields of a batch line, each followed by "|".
std::string BatchLine(std::string_view source, std::string_view year,
                      std::string_view volume, std::string_view page,
                      std::string_view author, std::string_view article) {
  std::string line;
  for (std::string_view field : {source, year, volume, page, author, article}) {
    line += field;
    line += '|';
  }
  return line;
}

}  // namespace

void WriteBatchFile(Runtime& rt) {
  rt.Select(kAuthorArea);
  rt.Use(kAuthorTable);
  Table& au = rt.table();
  au.CreateIndex("nr", "nr", rt.unique());
  const int au_nr = RequireField(rt, "nr");
  const int au_name = RequireField(rt, "au");

  Console& con = rt.con();
  con.SetAlternateFile(kBatchFile);
  con.SetAlternateOutput(true);

  rt.Select(kCoreArea);
  rt.Use(kArticleTable);
  Table& core = rt.table();
  const int so = RequireField(rt, "so");
  const int j9 = RequireField(rt, "j9");
  const int py = RequireField(rt, "py");
  const int vl = RequireField(rt, "vl");
  const int bp = RequireField(rt, "bp");
  const int nr = RequireField(rt, "nr");

  std::string article;
  std::string author;
  Progress& progress = rt.progress();
  progress.SetTotal(core.RecCount(), "articles");
  while (!core.Eof()) {
    progress.Advance(core.RecNo());
    article.assign(core.Raw(nr));
    rt.Select(kAuthorArea);
    au.Seek(article);
    author.clear();
    if (ExactMatch(au.Raw(au_nr), article)) {
      author = ReplaceAll(au.Raw(au_name), ",", "");
    }
    rt.Select(kCoreArea);
    std::string_view source = RTrimView(core.Raw(so));
    if (Contains("&", source)) source = RTrimView(core.Raw(j9));
    con.NewLine(BatchLine(Lower(source), RTrimView(core.Raw(py)),
                          RTrimView(core.Raw(vl)), RTrimView(core.Raw(bp)),
                          RTrim(Lower(author)), RTrimView(article)));
    core.Skip();
  }

  con.SetAlternateOutput(false);
  con.SetAlternateFile("");
  rt.ClearAll();
}

}  // namespace lumbrak
