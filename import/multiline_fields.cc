#include "import/multiline_fields.h"

#include <array>
#include <string>
#include <string_view>

#include "runtime/field_lookup.h"
#include "base/values.h"
#include "import/line_walk.h"

namespace lumbrak {

namespace {

// Work areas of this stage.
constexpr int kLineArea = 1;
constexpr int kCoreArea = 2;
constexpr int kAuArea = 3;
constexpr int kAfArea = 4;
constexpr int kEmArea = 5;

// How a joined field is written after each of its lines. Character fields
// take the value cut to their width (254, or 154 for so and se) by the
// field store.
enum class JoinKind {
  kTitle,     // ti: "||| " removed after continuation lines
  kPlain,     // sc, wc, id, so, se
  kFunding,   // fu/fx: the cut value, and the whole trimmed value in a memo
              // after continuation lines
  kAbstract,  // ab: the whole value, trailing blanks included
};

struct JoinedTag {
  std::string_view tag;
  JoinKind kind;
  const char* field;       // character field (or the memo for ab)
  const char* long_field;  // memo of the whole text (funding only)
};

constexpr std::array<JoinedTag, 9> kJoinedTags = {{
    {"TI ", JoinKind::kTitle, "ti", nullptr},
    {"SC ", JoinKind::kPlain, "sc", nullptr},
    {"WC ", JoinKind::kPlain, "wc", nullptr},
    {"ID ", JoinKind::kPlain, "id", nullptr},
    {"FU ", JoinKind::kFunding, "fu", "fu_long"},
    {"FX ", JoinKind::kFunding, "fx", "fx_long"},
    {"AB ", JoinKind::kAbstract, "ab", nullptr},
    {"SO ", JoinKind::kPlain, "so", nullptr},
    {"SE ", JoinKind::kPlain, "se", nullptr},
}};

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

// A joined field's value over its lines: the tag line's data, then for each
// continuation line the value so far without trailing blanks, one blank and
// the line's data untrimmed. Kept in one buffer that only grows at its end.
class JoinedValue {
 public:
  void Start(std::string_view data) { value_.assign(data); }
  void Continue(std::string_view data) {
    value_.resize(RTrimView(value_).size());
    value_ += ' ';
    value_ += data;
  }
  // Removes every "||| " (a title's continuation markers with the blank
  // that follows them).
  void RemoveMarkersWithBlank() {
    if (value_.find("||| ") == std::string::npos) return;
    value_ = ReplaceAll(value_, "||| ", "");
  }
  const std::string& text() const { return value_; }

 private:
  std::string value_;
};

class MultiLineStage {
 public:
  MultiLineStage(Runtime& rt, MemoStores memo_stores,
                 const LoadedLines* loaded)
      : rt_(rt), lines_(rt, kLineArea, loaded), memo_stores_(memo_stores) {}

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
      joined_field_[i] = RequireField(rt_, kJoinedTags[i].field);
      joined_long_[i] = kJoinedTags[i].long_field
                            ? RequireField(rt_, kJoinedTags[i].long_field)
                            : -1;
    }
    names_[0] = &OpenNameTable(kAuArea, "au", &name_fields_[0]);
    names_[1] = &OpenNameTable(kAfArea, "af", &name_fields_[1]);
    names_[2] = &OpenNameTable(kEmArea, "em", &name_fields_[2]);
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
      for (size_t i = 0; i < kJoinedTags.size() && !handled; ++i) {
        if (PrefixMatch(tag, kJoinedTags[i].tag)) {
          JoinField(i);
          handled = true;
        }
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

  // Writes the joined value into the current article after one more line.
  // With `memos` false the memo fields are left for WriteJoinedMemo.
  void WriteJoined(size_t i, bool after_continuation, bool memos) {
    const JoinedTag& jt = kJoinedTags[i];
    const std::string& v = joined_.text();
    switch (jt.kind) {
      case JoinKind::kTitle:
      case JoinKind::kPlain:
        lines_.articles().PutText(joined_field_[i], v);
        break;
      case JoinKind::kFunding:
        lines_.articles().PutText(joined_field_[i], v);
        if (after_continuation && memos)
          lines_.articles().PutMemo(joined_long_[i], RTrimView(v));
        break;
      case JoinKind::kAbstract:
        if (memos) lines_.articles().PutMemo(joined_field_[i], v);
        break;
    }
  }

  void JoinField(size_t i) {
    const bool every_line = memo_stores_ == MemoStores::kEveryLine;
    bool continued = false;
    joined_.Start(lines_.Data());
    WriteJoined(i, false, every_line);
    lines_.Next();
    while (lines_.AtContinuation()) {
      joined_.Continue(lines_.Data());
      if (kJoinedTags[i].kind == JoinKind::kTitle) {
        joined_.RemoveMarkersWithBlank();
      }
      continued = true;
      WriteJoined(i, true, every_line);
      lines_.Next();
    }
    // The memo now holds what the last store after a line would have left.
    if (!every_line) WriteJoinedMemo(i, continued);
  }

  // The memo stores of WriteJoined, once, for the whole value.
  void WriteJoinedMemo(size_t i, bool continued) {
    const std::string& v = joined_.text();
    switch (kJoinedTags[i].kind) {
      case JoinKind::kFunding:
        if (continued) lines_.articles().PutMemo(joined_long_[i], RTrimView(v));
        break;
      case JoinKind::kAbstract:
        lines_.articles().PutMemo(joined_field_[i], v);
        break;
      default:
        break;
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
  const MemoStores memo_stores_;
  std::array<int, kJoinedTags.size()> joined_field_{};
  std::array<int, kJoinedTags.size()> joined_long_{};
  std::array<Table*, kNameTags.size()> names_{};
  std::array<NameFields, kNameTags.size()> name_fields_{};
  JoinedValue joined_;
};

}  // namespace

void JoinMultiLineFields(Runtime& rt, MemoStores memo_stores,
                         const LoadedLines* loaded) {
  rt.vars().ReleaseAll();
  rt.ClearAll();
  rt.con().ClearScreenAndFields();
  rt.con().Say(14, 1, "Processing. Please wait.");
  rt.progress().Stage("multi-line fields");
  MultiLineStage(rt, memo_stores, loaded).Run();
  rt.ClearAll();
  rt.vars().ReleaseAll();
}

}  // namespace lumbrak
