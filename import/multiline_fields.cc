#include "import/multiline_fields.h"

#include <array>
#include <string>
#include <string_view>

#include "runtime/field_lookup.h"
#include "base/values.h"
#include "catalogue/folder_names.h"
#include "import/joined_fields.h"
#include "import/line_walk.h"

namespace lumbrak {

namespace {

// Work areas of this stage.
constexpr int kLineArea = 1;
constexpr int kCoreArea = 2;
constexpr int kAuArea = 3;
constexpr int kAfArea = 4;
constexpr int kEmArea = 5;

struct NameTag {
  std::string_view tag;
  int area;
};

constexpr std::array<NameTag, 3> kNameTags = {{
    {"AU ", kAuArea},
    {"AF ", kAfArea},
    {"EM ", kEmArea},
}};

// Field positions of a name table (au, af, em).
struct NameFields {
  int nr = 0;
  int au = 0;
  int aunr = 0;
};

class MultiLineStage {
 public:
  MultiLineStage(Runtime& rt, MemoStores memo_stores, bool joins_done,
                 const LoadedLines* loaded)
      : rt_(rt),
        lines_(rt, kLineArea, loaded),
        joiner_(memo_stores),
        joins_done_(joins_done) {}

  void Run() {
    OpenTables();
    WalkLines();
    rt_.Select(kAfArea);
    rt_.table().CreateIndex("au", "au", rt_.unique());
  }

 private:
  Table& OpenIn(int area, std::string_view name) {
    rt_.Select(area);
    rt_.Use(name);
    return rt_.table();
  }

  // A name table, emptied.
  Table& OpenNameTable(int area, std::string_view name, NameFields* fields) {
    Table& t = OpenIn(area, name);
    t.DeleteAll();
    t.Pack();
    fields->nr = RequireField(rt_, "nr");
    fields->au = RequireField(rt_, "au");
    fields->aunr = RequireField(rt_, "aunr");
    return t;
  }

  // The walk has opened the line table; then the article table and the
  // name tables.
  void OpenTables() {
    lines_.FollowArticles(kCoreArea);
    for (size_t i = 0; i < kJoinedTags.size(); ++i) {
      const JoinedTag& jt = kJoinedTags[i];
      const int field = RequireField(rt_, jt.field);
      joiner_.SetFields(
          i, field, jt.long_field ? RequireField(rt_, jt.long_field) : -1);
    }
    names_[0] = &OpenNameTable(kAuArea, kAuthorTable, &name_fields_[0]);
    names_[1] = &OpenNameTable(kAfArea, kFullNameTable, &name_fields_[1]);
    names_[2] = &OpenNameTable(kEmArea, kEmailTable, &name_fields_[2]);
  }

  void WalkLines() {
    lines_.Start();
    while (!lines_.AtEnd()) {
      if (lines_.AtArticleStart()) {
        lines_.NextArticle();
        lines_.Next();
        continue;
      }
      const std::string_view tag = lines_.Tag();
      bool handled = false;
      // With the joins done, a joined field's lines pass like any other
      // line that names no list.
      const int joined = joins_done_ ? -1 : FieldJoiner::Find(tag);
      if (joined >= 0) {
        joiner_.Join(lines_, static_cast<size_t>(joined), lines_.articles());
        handled = true;
      }
      for (size_t i = 0; i < kNameTags.size() && !handled; ++i) {
        if (PrefixMatch(tag, kNameTags[i].tag)) {
          AddNames(i);
          handled = true;
        }
      }
      if (!handled) lines_.Next();
    }
  }

  void AppendName(size_t i, int64_t position) {
    Table& t = *names_[i];
    const NameFields& f = name_fields_[i];
    t.AppendBlank();
    t.PutText(f.nr, lines_.article());
    t.PutText(f.au, RTrimView(lines_.Data()));
    t.PutNumber(f.aunr, Number::Integer(position));
  }

  void AddNames(size_t i) {
    int64_t position = 1;
    AppendName(i, position);
    lines_.Next();
    while (lines_.AtContinuation()) {
      ++position;
      AppendName(i, position);
      lines_.Next();
    }
  }

  Runtime& rt_;
  LineWalk lines_;
  FieldJoiner joiner_;
  const bool joins_done_;
  std::array<Table*, kNameTags.size()> names_{};
  std::array<NameFields, kNameTags.size()> name_fields_{};
};

}  // namespace

void JoinMultiLineFields(Runtime& rt, MemoStores memo_stores, bool joins_done,
                         const LoadedLines* loaded) {
  rt.vars().ReleaseAll();
  rt.ClearAll();
  rt.con().ClearScreenAndFields();
  rt.con().Say(14, 1, "Processing. Please wait.");
  rt.progress().Stage("multi-line fields");
  MultiLineStage(rt, memo_stores, joins_done, loaded).Run();
  rt.ClearAll();
  rt.vars().ReleaseAll();
}

}  // namespace lumbrak
