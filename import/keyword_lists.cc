#include "import/keyword_lists.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/field_lookup.h"
#include "base/raw_file.h"
#include "runtime/table_create.h"
#include "base/values.h"

namespace lumbrak {

namespace {

// Work areas of this stage: the lists fill the list table from core; the
// citation labels go into core from the author names au.
constexpr int kListArea = 1;
constexpr int kCoreArea = 2;
constexpr int kLabelCoreArea = 1;
constexpr int kLabelAuthorArea = 2;

// Splits the source field of every article into rows of the list table in
// work area 1: article number, element, position (the keyword tables keep
// au's field names, so a keyword stands in au). Elements are separated by
// ";" and the character after it (normally a blank), which is dropped.
void SplitList(Runtime& rt, std::string_view source_field,
               std::string_view element_field,
               std::string_view position_field) {
  rt.Select(kListArea);
  Table& list = rt.table();
  const int nr = RequireField(rt, "nr");
  const int element = RequireField(rt, element_field);
  const int position = RequireField(rt, position_field);
  rt.Select(kCoreArea);
  rt.Use("core");
  Table& core = rt.table();
  const int core_nr = RequireField(rt, "nr");
  const int source = RequireField(rt, source_field);

  std::string article;
  std::string value;
  auto append = [&](std::string_view text, int64_t pos) {
    list.AppendBlank();
    list.PutText(nr, article);
    list.PutText(element, text);
    list.PutNumber(position, Number::Integer(pos));
  };

  Progress& progress = rt.progress();
  progress.SetTotal(core.RecCount(), "articles");
  while (!core.Eof()) {
    progress.Advance(core.RecNo());
    value.assign(core.Raw(source));
    if (IsFilled(value)) {
      article.assign(Left(core.Raw(core_nr), 8));
      std::string_view rest(value);
      if (rest.find(';') == std::string_view::npos) {
        append(RTrimView(rest), 1);
      } else {
        int64_t pos = 0;
        size_t semicolon;
        while ((semicolon = rest.find(';')) != std::string_view::npos) {
          ++pos;
          append(rest.substr(0, semicolon), pos);
          rest = semicolon + 2 <= rest.size() ? rest.substr(semicolon + 2)
                                              : std::string_view();
        }
        if (IsFilled(RTrimView(rest))) append(rest, pos + 1);
      }
    }
    core.Skip();
  }
}

// A keyword table (de or id) made anew with the structure of au, then filled.
void MakeKeywordList(Runtime& rt, std::string_view name) {
  rt.Select(kListArea);
  rt.Use("au");
  RawErase(std::string(name) + ".dbf");
  CopyStructure(rt, name);
  rt.Use(name);
  SplitList(rt, name, "au", "aunr");
}

// wc from an edited structure-extended copy of au: the name becomes WC with
// width 60, the position WCNR (still N 4).
void MakeCategoryList(Runtime& rt) {
  rt.Select(kListArea);
  rt.Use("au");
  RawErase("sc.dbf");
  RawErase("temp.dbf");
  CopyStructureExtended(rt, "temp");
  rt.Use("temp");
  Table& temp = rt.table();
  const int field_name = RequireField(rt, "field_name");
  const int field_len = RequireField(rt, "field_len");
  temp.GoTo(2);
  temp.PutText(field_name, "WC");
  temp.PutNumber(field_len, Number::Integer(60));
  temp.GoTo(3);
  temp.PutText(field_name, "WCNR");
  CreateFrom(rt, "wc", "temp");
  SplitList(rt, "wc", "wc", "wcnr");
}

// The article's own reference in cited-reference form, from its first
// author (position 1 in au, commas removed), year, journal in capitals,
// volume and first page.
void WriteCitationLabels(Runtime& rt) {
  rt.Select(kLabelCoreArea);
  rt.Use("core");
  Table& core = rt.table();
  const int core_nr = RequireField(rt, "nr");
  const int py = RequireField(rt, "py");
  const int j9 = RequireField(rt, "j9");
  const int vl = RequireField(rt, "vl");
  const int bp = RequireField(rt, "bp");
  const int label_field = RequireField(rt, "cr");
  rt.Select(kLabelAuthorArea);
  rt.Use("au");
  Table& au = rt.table();
  au.CreateIndex("nr", "nr", rt.unique());
  const int au_nr = RequireField(rt, "nr");
  const int au_name = RequireField(rt, "au");
  const int aunr = RequireField(rt, "aunr");
  rt.Select(kLabelCoreArea);

  const Number first = Number::Integer(1);
  std::string article;
  std::string name;
  std::string label;
  Progress& progress = rt.progress();
  progress.SetTotal(core.RecCount(), "articles");
  while (!core.Eof()) {
    progress.Advance(core.RecNo());
    article.assign(core.Raw(core_nr));
    au.Seek(article);
    name.clear();
    while (!au.Eof() && ExactMatch(au.Raw(au_nr), article)) {
      if (CompareNumbers(au.GetNumber(aunr), first) == 0) {
        name = ReplaceAll(au.Raw(au_name), ",", "");
      }
      au.Skip();
    }
    label.assign(RTrimView(name));
    label += ", ";
    label += RTrimView(core.Raw(py));
    label += ", ";
    label += RTrimView(Upper(core.Raw(j9)));
    label += ", V";
    label += RTrimView(core.Raw(vl));
    label += ", P";
    label += RTrimView(core.Raw(bp));
    core.PutText(label_field, label);
    core.Skip();
  }
}

}  // namespace

void SplitListsAndLabel(Runtime& rt) {
  rt.progress().Stage("keywords and labels");
  MakeKeywordList(rt, "de");
  MakeKeywordList(rt, "id");
  MakeCategoryList(rt);
  rt.CloseAll();
  WriteCitationLabels(rt);
}

}  // namespace lumbrak
