#include "import/article_records.h"

#include <array>
#include <string>
#include <string_view>

#include "runtime/field_lookup.h"
#include "base/values.h"
#include "import/line_walk.h"

namespace lumbrak {

namespace {

constexpr const char* kArticleTable = "core";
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

}  // namespace

void BuildArticleRecords(Runtime& rt, const LoadedLines* loaded) {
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
    while (!lines.AtEnd() && !lines.AtArticleStart()) {
      const int slot = lookup.Find(lines.Tag());
      if (slot >= 0) {
        std::string& h = holders[static_cast<size_t>(slot)];
        h.assign(lines.Data());
        if (kTagFields[static_cast<size_t>(slot)].store == Store::kReprint)
          h = LineWalk::WithoutMarkers(h);
      }
      lines.Next();
    }

    core.AppendBlank();
    std::string number(1, 'n');
    number += NumberDigits(Number::Integer(sequence));
    core.PutText(nr_field, number);
    for (size_t i = 0; i < kTagFields.size(); ++i) {
      if (kTagFields[i].store == Store::kNumber)
        core.PutNumber(fields[i], ReadNumber(holders[i]));
      else
        core.PutText(fields[i], holders[i]);
    }

    // Only a "PT " line ends an article with another one after it.
    if (lines.AtEnd()) break;
    ++sequence;
    lines.Next();
  }
}

}  // namespace lumbrak
