#include "import/keyword_lists.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/field_lookup.h"
#include "base/raw_file.h"
#include "runtime/table_create.h"
#include "base/values.h"
#include "catalogue/folder_names.h"
#include "import/citation_label.h"

namespace lumbrak {

namespace {

// Work areas of this stage: the lists fill the list table from core; the
// citation labels go into core from the author names au.
constexpr int kListArea = 1;
constexpr int kCoreArea = 2;
constexpr int kLabelCoreArea = 1;
constexpr int kLabelAuthorArea = 2;

// One list filled from one field of core: the list table and its fields,
// and the source field in core.
struct ListTarget {
  Table* list = nullptr;
  int nr = -1;
  int element = -1;
  int position = -1;
  int source = -1;
};

// The list table of the current work area and its fields; the source field
// in core is looked up by the walk, in core's area.
ListTarget TargetOfCurrentArea(Runtime& rt, std::string_view element_field,
                               std::string_view position_field) {
  ListTarget target;
  target.list = &rt.table();
  target.nr = RequireField(rt, "nr");
  target.element = RequireField(rt, element_field);
  target.position = RequireField(rt, position_field);
  return target;
}

// Splits a source field of every article of core (open in work area 2)
// into rows of each target's list table: article number, element, position
// (the keyword tables keep au's field names, so a keyword stands in au).
// Elements are separated by ";" and the character after it (normally a
// blank), which is dropped. One walk over core serves every target; each
// list gets its rows in the same order as from a walk of its own.
// `also_for_each` (if any) is called on each record after its rows.
void SplitLists(Runtime& rt, std::vector<ListTarget> targets,
                const std::vector<std::string_view>& source_fields,
                const std::function<void()>& also_for_each = nullptr) {
  rt.Select(kCoreArea);
  Table& core = rt.table();
  const int core_nr = RequireField(rt, "nr");
  for (size_t i = 0; i < targets.size(); ++i) {
    targets[i].source = RequireField(rt, source_fields[i]);
  }

  std::string article;
  std::string value;
  auto append = [&](const ListTarget& t, std::string_view text, int64_t pos) {
    t.list->AppendBlank();
    t.list->PutText(t.nr, article);
    t.list->PutText(t.element, text);
    t.list->PutNumber(t.position, Number::Integer(pos));
  };

  Progress& progress = rt.progress();
  progress.SetTotal(core.RecCount(), "articles");
  while (!core.Eof()) {
    progress.Advance(core.RecNo());
    for (const ListTarget& t : targets) {
      value.assign(core.Raw(t.source));
      if (!IsFilled(value)) continue;
      article.assign(Left(core.Raw(core_nr), 8));
      std::string_view rest(value);
      if (rest.find(';') == std::string_view::npos) {
        append(t, RTrimView(rest), 1);
      } else {
        int64_t pos = 0;
        size_t semicolon;
        while ((semicolon = rest.find(';')) != std::string_view::npos) {
          ++pos;
          append(t, rest.substr(0, semicolon), pos);
          rest = semicolon + 2 <= rest.size() ? rest.substr(semicolon + 2)
                                              : std::string_view();
        }
        if (IsFilled(RTrimView(rest))) append(t, rest, pos + 1);
      }
    }
    if (also_for_each) also_for_each();
    core.Skip();
  }
}

// The list table of work area 1, filled by a walk of its own.
void SplitList(Runtime& rt, std::string_view source_field,
               std::string_view element_field,
               std::string_view position_field) {
  rt.Select(kListArea);
  ListTarget target = TargetOfCurrentArea(rt, element_field, position_field);
  rt.Select(kCoreArea);
  rt.Use(kArticleTable);
  SplitLists(rt, {target}, {source_field});
}

// A keyword table (de or id) made anew with the structure of au, then
// filled from the field of core it is named after.
void MakeKeywordList(Runtime& rt, std::string_view name) {
  rt.Select(kListArea);
  rt.Use(kAuthorTable);
  RawErase(TableFile(name));
  CopyStructure(rt, name);
  rt.Use(name);
  SplitList(rt, name, "au", "aunr");
}

// wc, made empty in work area 1 from an edited structure-extended copy of
// au: the name becomes WC with width 60, the position WCNR (still N 4).
void CreateCategoryTable(Runtime& rt) {
  rt.Select(kListArea);
  rt.Use(kAuthorTable);
  RawErase(kStrayCategoryFile);
  RawErase(TableFile(kStructureTable));
  CopyStructureExtended(rt, kStructureTable);
  rt.Use(kStructureTable);
  Table& temp = rt.table();
  const int field_name = RequireField(rt, "field_name");
  const int field_len = RequireField(rt, "field_len");
  temp.GoTo(2);
  temp.PutText(field_name, "WC");
  temp.PutNumber(field_len, Number::Integer(60));
  temp.GoTo(3);
  temp.PutText(field_name, "WCNR");
  CreateFrom(rt, kCategoryTable, kStructureTable);
}

// wc made and filled.
void MakeCategoryList(Runtime& rt) {
  CreateCategoryTable(rt);
  SplitList(rt, "wc", "wc", "wcnr");
}

// Writes each article's citation label into core's cr field, from its
// first author (position 1 in au) and its own fields. The article records
// stage has mostly stored the same label already: then the store leaves
// the record unchanged and nothing is written.
class CitationLabels {
 public:
  // Looks up core's fields in `core_area`, then opens au in `au_area`,
  // indexed on nr; core's area is current again after.
  CitationLabels(Runtime& rt, int core_area, int au_area) {
    rt.Select(core_area);
    core_ = &rt.table();
    core_nr_ = RequireField(rt, "nr");
    py_ = RequireField(rt, "py");
    j9_ = RequireField(rt, "j9");
    vl_ = RequireField(rt, "vl");
    bp_ = RequireField(rt, "bp");
    label_field_ = RequireField(rt, "cr");
    rt.Select(au_area);
    rt.Use(kAuthorTable);
    au_ = &rt.table();
    au_->CreateIndex("nr", "nr", rt.unique());
    au_nr_ = RequireField(rt, "nr");
    au_name_ = RequireField(rt, "au");
    aunr_ = RequireField(rt, "aunr");
    rt.Select(core_area);
  }

  // The label of core's current record.
  void Write() {
    Table& core = *core_;
    Table& au = *au_;
    article_.assign(core.Raw(core_nr_));
    au.Seek(article_);
    name_.clear();
    while (!au.Eof() && ExactMatch(au.Raw(au_nr_), article_)) {
      if (CompareNumbers(au.GetNumber(aunr_), first_) == 0) {
        name_.assign(au.Raw(au_name_));
      }
      au.Skip();
    }
    label_ = CitationLabel(name_, core.Raw(py_), core.Raw(j9_), core.Raw(vl_),
                           core.Raw(bp_));
    core.PutText(label_field_, label_);
  }

 private:
  Table* core_ = nullptr;
  Table* au_ = nullptr;
  int core_nr_, py_, j9_, vl_, bp_, label_field_;
  int au_nr_, au_name_, aunr_;
  const Number first_ = Number::Integer(1);
  std::string article_;
  std::string name_;
  std::string label_;
};

// The labels by a walk of their own, core in area 1 and au in area 2.
void WriteCitationLabels(Runtime& rt) {
  rt.Select(kLabelCoreArea);
  rt.Use(kArticleTable);
  Table& core = rt.table();
  CitationLabels labels(rt, kLabelCoreArea, kLabelAuthorArea);
  Progress& progress = rt.progress();
  progress.SetTotal(core.RecCount(), "articles");
  while (!core.Eof()) {
    progress.Advance(core.RecNo());
    labels.Write();
    core.Skip();
  }
}

// The three lists and the labels as above, the tables made the same way,
// filled by one walk over core instead of four. Needs work areas 3 to 5
// free (de, id, au) and every field the walks read (without one, the walks
// one by one report it where they always have); false, having changed
// nothing, when it cannot be done this way.
bool FillListsAndLabelsInOneWalk(Runtime& rt) {
  constexpr int kDeArea = 3;
  constexpr int kIdArea = 4;
  constexpr int kAuthorArea = 5;
  for (int area : {kDeArea, kIdArea, kAuthorArea}) {
    if (rt.Area(area) != nullptr) return false;
  }
  auto has_fields = [&](std::initializer_list<const char*> fields) {
    for (const char* field : fields) {
      if (rt.table().FieldIndex(field) < 0) return false;
    }
    return true;
  };
  rt.Select(kCoreArea);
  rt.Use(kArticleTable);
  if (!has_fields({"nr", "de", "id", "wc", "py", "j9", "vl", "bp", "cr"})) {
    return false;
  }
  rt.Select(kListArea);
  rt.Use(kAuthorTable);
  if (!has_fields({"nr", "au", "aunr"})) return false;
  for (const char* name : {kAuthorKeywordTable, kKeywordPlusTable}) {
    RawErase(TableFile(name));
    CopyStructure(rt, name);
  }
  CreateCategoryTable(rt);
  const ListTarget wc = TargetOfCurrentArea(rt, "wc", "wcnr");
  rt.Select(kDeArea);
  rt.Use(kAuthorKeywordTable);
  const ListTarget de = TargetOfCurrentArea(rt, "au", "aunr");
  rt.Select(kIdArea);
  rt.Use(kKeywordPlusTable);
  const ListTarget id = TargetOfCurrentArea(rt, "au", "aunr");
  CitationLabels labels(rt, kCoreArea, kAuthorArea);
  SplitLists(rt, {de, id, wc}, {"de", "id", "wc"}, [&] { labels.Write(); });
  return true;
}

}  // namespace

void SplitListsAndLabel(Runtime& rt) {
  rt.progress().Stage("keywords and labels");
  if (FillListsAndLabelsInOneWalk(rt)) {
    rt.CloseAll();
    return;
  }
  MakeKeywordList(rt, kAuthorKeywordTable);
  MakeKeywordList(rt, kKeywordPlusTable);
  MakeCategoryList(rt);
  rt.CloseAll();
  WriteCitationLabels(rt);
}

}  // namespace lumbrak
