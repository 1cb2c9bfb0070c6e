#include "import/article_records.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "runtime/field_lookup.h"
#include "base/values.h"
#include "catalogue/folder_names.h"
#include "import/citation_label.h"
#include "import/joined_fields.h"
#include "import/line_walk.h"

namespace lumbrak {

namespace {

constexpr int kLineArea = 1;
constexpr int kArticleArea = 2;

enum class Store { kText, kNumber, kReprint };

// The single-line tags read by this stage and the core field each one
// fills. A character value is cut to the field's width by the field store.
struct TagField {
  const char* tag;
  const char* field;
  Store store;
};

constexpr std::array<TagField, 23> kTagFields = {{
    {"LA ", "la", Store::kText},   {"DT ", "dt", Store::kText},
    {"SN ", "sn", Store::kText},   {"PU ", "pu", Store::kText},
    {"TC ", "tc", Store::kNumber}, {"BP ", "bp", Store::kText},
    {"EP ", "ep", Store::kText},   {"PG ", "pg", Store::kText},
    {"J9 ", "j9", Store::kText},   {"PY ", "py", Store::kText},
    {"PD ", "pd", Store::kText},   {"VL ", "vl", Store::kText},
    {"IS ", "is", Store::kText},   {"UT ", "ut", Store::kText},
    {"PM ", "pmid", Store::kText}, {"RP ", "rp", Store::kReprint},
    {"DE ", "de", Store::kText},   {"NR ", "nref", Store::kNumber},
    {"GA ", "ga", Store::kText},   {"Z9 ", "z9", Store::kNumber},
    {"U1 ", "u1", Store::kNumber}, {"U2 ", "u2", Store::kNumber},
    {"DI ", "doi", Store::kText},
}};

// Maps a three-byte tag to its entry in kTagFields (or -1), so that the
// walk over millions of lines costs one table look-up per line.
class TagLookup {
 public:
  TagLookup() {
    slot_.fill(-1);
    for (size_t i = 0; i < kTagFields.size(); ++i) {
      const char* t = kTagFields[i].tag;
      slot_[Key(t[0], t[1])] = static_cast<int8_t>(i);
    }
  }
  // Every tag of the table ends in a blank; the tag is compared whole.
  int Find(std::string_view tag) const {
    if (tag.size() != 3 || tag[2] != ' ') return -1;
    return slot_[Key(tag[0], tag[1])];
  }

 private:
  static size_t Key(char a, char b) {
    return static_cast<size_t>(static_cast<unsigned char>(a)) << 8 |
           static_cast<unsigned char>(b);
  }
  std::array<int8_t, 1 << 16> slot_;
};

// The joined fields of core, or false (nothing set) when one is missing or
// not of the type the joins store into: then the multi-line stage joins
// them, and reports what is missing.
bool FindJoinedFields(const Table& core, FieldJoiner* joiner) {
  auto find = [&](const char* name, char type) {
    const int field = core.FieldIndex(name);
    return field >= 0 && core.fields()[field].type == type ? field : -1;
  };
  std::array<int, kJoinedTags.size()> field{};
  std::array<int, kJoinedTags.size()> long_field{};
  for (size_t i = 0; i < kJoinedTags.size(); ++i) {
    const JoinedTag& jt = kJoinedTags[i];
    field[i] = find(jt.field, jt.kind == JoinKind::kAbstract ? 'M' : 'C');
    long_field[i] = jt.long_field ? find(jt.long_field, 'M') : -1;
    if (field[i] < 0 || (jt.long_field && long_field[i] < 0)) return false;
  }
  for (size_t i = 0; i < kJoinedTags.size(); ++i) {
    joiner->SetFields(i, field[i], long_field[i]);
  }
  return true;
}

// The citation label that the keywords stage will store, written as the
// record is made so that the label walk finds it in place and need not
// write the record again. Its first author is the last "AU " line of the
// article as au will hold it. Only a forecast: the label walk computes the
// label from au and stores any other value.
class LabelForecast {
 public:
  explicit LabelForecast(const Table& core) {
    for (const FieldRow& row : catalogue::kNames) {
      if (std::string_view(row.name) == "au") author_width_ = row.width;
    }
    py_ = core.FieldIndex("py");
    j9_ = core.FieldIndex("j9");
    vl_ = core.FieldIndex("vl");
    bp_ = core.FieldIndex("bp");
    label_ = core.FieldIndex("cr");
  }

  void StartArticle() { author_.clear(); }
  // Called for every line of the article.
  void SeeLine(std::string_view tag, std::string_view data) {
    if (tag != "AU ") return;
    const std::string_view name = RTrimView(data);
    author_.assign(name.substr(0, std::min(name.size(), author_width_)));
  }
  void Write(Table& core) const {
    if (label_ < 0 || py_ < 0 || j9_ < 0 || vl_ < 0 || bp_ < 0) return;
    core.PutText(label_, CitationLabel(author_, core.Raw(py_), core.Raw(j9_),
                                       core.Raw(vl_), core.Raw(bp_)));
  }

 private:
  size_t author_width_ = 0;  // au's field for the name
  int py_ = -1, j9_ = -1, vl_ = -1, bp_ = -1, label_ = -1;
  std::string author_;
};

}  // namespace

bool BuildArticleRecords(Runtime& rt, std::optional<MemoStores> joins,
                         const LoadedLines* loaded) {
  rt.ClearAll();
  rt.progress().Stage("article records");

  rt.Select(kArticleArea);
  rt.Use(kArticleTable);
  Table& core = rt.table();
  core.DeleteAll();
  core.Pack();
  const int nr_field = RequireField(rt, "nr");
  std::array<int, kTagFields.size()> fields{};
  for (size_t i = 0; i < kTagFields.size(); ++i)
    fields[i] = RequireField(rt, kTagFields[i].field);
  std::optional<FieldJoiner> joiner;
  if (joins) {
    joiner.emplace(*joins);
    if (!FindJoinedFields(core, &*joiner)) joiner.reset();
  }
  LabelForecast label(core);

  LineWalk lines(rt, kLineArea, loaded);

  static const TagLookup lookup;
  int64_t sequence = 1;

  // Lines before the first article (the export's header) are never read.
  lines.Start();

  // Each holder keeps the data of the last line with its tag in the current
  // article, or one blank.
  std::array<std::string, kTagFields.size()> holders;
  while (!lines.AtEnd()) {
    for (std::string& h : holders) h.assign(1, ' ');
    label.StartArticle();
    // The record is made first, so that the joins store into it as their
    // lines go by; the single-line fields follow at the article's end.
    core.AppendBlank();
    while (!lines.AtEnd() && !lines.AtArticleStart()) {
      const std::string_view tag = lines.Tag();
      label.SeeLine(tag, lines.Data());
      const int slot = lookup.Find(tag);
      if (slot >= 0) {
        std::string& h = holders[static_cast<size_t>(slot)];
        h.assign(lines.Data());
        if (kTagFields[static_cast<size_t>(slot)].store == Store::kReprint)
          h = LineWalk::WithoutMarkers(h);
      } else if (joiner) {
        const int joined = FieldJoiner::Find(tag);
        if (joined >= 0) {
          // Leaves the cursor on the line after the field.
          joiner->Join(lines, static_cast<size_t>(joined), core);
          continue;
        }
      }
      lines.Next();
    }

    std::string number(1, 'n');
    number += NumberDigits(Number::Integer(sequence));
    core.PutText(nr_field, number);
    for (size_t i = 0; i < kTagFields.size(); ++i) {
      if (kTagFields[i].store == Store::kNumber)
        core.PutNumber(fields[i], ReadNumber(holders[i]));
      else
        core.PutText(fields[i], holders[i]);
    }
    label.Write(core);

    // Only a "PT " line ends an article with another one after it.
    if (lines.AtEnd()) break;
    ++sequence;
    lines.Next();
  }
  return joiner.has_value();
}

}  // namespace lumbrak
