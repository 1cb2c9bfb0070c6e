// The line table as the import stages walk it: one cursor over the lines,
// the tests every stage makes on a line, and the article table moved on in
// step with the "PT " lines.
#ifndef LUMBRAK_IMPORT_LINE_WALK_H_
#define LUMBRAK_IMPORT_LINE_WALK_H_

#include <string>
#include <string_view>

#include "common/runtime.h"
#include "common/table.h"
#include "common/values.h"
#include "import/input_normalisation.h"

namespace lumbrak {

// The tag of the line that begins a record of the export.
inline constexpr std::string_view kArticleTag = "PT ";

class LineWalk {
 public:
  // Opens the line table "data" in work area `area` (which stays selected)
  // and finds its fields.
  LineWalk(Runtime& rt, int area);

  // Opens the article table "core" in work area `area` (which stays
  // selected), to be moved on by NextArticle. Without it the walk keeps no
  // article.
  void FollowArticles(int area);

  // Moves the line table from its top to the line after the first whose tag
  // holds "PT" (by containment: the first tag may begin with a byte-order
  // mark byte), and the article table, when followed, to its first record.
  // Every stage starts there, so that article k is the k-th record in all of
  // them. At the end position when no tag holds "PT". The stage's progress
  // counts the lines of the table from here.
  void Start();

  bool AtEnd() const { return lines_->Eof(); }
  // Each step reports the line reached as the stage's progress.
  void Next() {
    lines_->Skip();
    progress_.Advance(lines_->RecNo());
  }
  void Back() { lines_->Skip(-1); }

  // The line under the cursor: the tag (3 bytes) and the rest of the line
  // (its full width, trailing blanks included).
  std::string_view Tag() const { return lines_->Raw(tag_); }
  std::string_view Data() const { return lines_->Raw(data_); }

  // A "PT " line: the next article begins here. No join takes such a line
  // and no step passes over it unseen, so the walk stays in step with the
  // article table.
  bool AtArticleStart() const { return !AtEnd() && IsArticleTag(Tag()); }
  // A continuation line (tag of three blanks): a further line of the field
  // above it, the rest of a line the normalisation broke, or an empty line.
  bool AtContinuation() const { return !AtEnd() && IsContinuationTag(Tag()); }
  // The line ends in a place where the normalisation broke it (or holds the
  // marker text anywhere).
  bool DataHasMarker() const { return HasMarker(Data()); }

  static bool IsArticleTag(std::string_view tag);
  static bool IsContinuationTag(std::string_view tag);
  static bool HasMarker(std::string_view text);
  // `text` without any continuation marker.
  static std::string WithoutMarkers(std::string_view text);

  // Moves the article table to its next record, at a "PT " line.
  void NextArticle();
  // The article number of the current article (8 characters, as stored).
  const std::string& article() const { return article_; }

  Table& lines() { return *lines_; }
  // The article table; FollowArticles must have opened it.
  Table& articles() { return *core_; }

 private:
  Runtime& rt_;
  Progress& progress_;
  Table* lines_ = nullptr;
  int data_ = 0;
  int tag_ = 0;
  Table* core_ = nullptr;
  int core_nr_ = 0;
  std::string article_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_LINE_WALK_H_
