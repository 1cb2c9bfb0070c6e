// The multi-line fields of an article: a tagged line and the continuation
// lines after it joined into one value and stored into the article's
// record, as each line is read.
#ifndef LUMBRAK_IMPORT_JOINED_FIELDS_H_
#define LUMBRAK_IMPORT_JOINED_FIELDS_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "import/line_walk.h"
#include "table/table.h"

namespace lumbrak {

// When the memo fields of a joined field are stored.
enum class MemoStores {
  // After each line, as the value grows. Each store appends the whole value
  // so far to the memo file and leaves the one before it there, so the file
  // ends up holding every stage of every text.
  kEveryLine,
  // Once, after the field's last line, with the same final value. For a run
  // that packs the article table afterwards (duplicate removal): the pack
  // rewrites the memo file with the final texts alone, so the stages in
  // between would be written only to be dropped.
  kFinalOnly,
};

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

inline constexpr std::array<JoinedTag, 9> kJoinedTags = {{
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

// Joins fields into the current record of an article table whose field
// positions it has been given.
class FieldJoiner {
 public:
  explicit FieldJoiner(MemoStores memo_stores) : memo_stores_(memo_stores) {}

  // The positions of joined tag i's field and long field (-1: none).
  void SetFields(size_t i, int field, int long_field) {
    field_[i] = field;
    long_field_[i] = long_field;
  }

  // The joined tag that `tag` (a line's three tag bytes) begins, or -1.
  static int Find(std::string_view tag);

  // Joins field i from its tag line under the cursor and the continuation
  // lines after it, storing into `articles`' current record after each
  // line; leaves the cursor on the first line after them.
  void Join(LineWalk& lines, size_t i, Table& articles);

 private:
  // Stores the value so far after one more line. With `memos` false the
  // memo fields are left for StoreMemos.
  void Store(size_t i, bool after_continuation, bool memos, Table& articles);
  // The memo stores of Store, once, for the whole value.
  void StoreMemos(size_t i, bool continued, Table& articles);

  const MemoStores memo_stores_;
  std::array<int, kJoinedTags.size()> field_{};
  std::array<int, kJoinedTags.size()> long_field_{};
  // The value over its lines: the tag line's data, then for each
  // continuation line the value so far without trailing blanks, one blank
  // and the line's data untrimmed. One buffer that only grows at its end.
  std::string value_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_JOINED_FIELDS_H_
