// The line table as the import stages walk it: one cursor over the lines,
// the tests every stage makes on a line, and the article table moved on in
// step with the "PT " lines.
#ifndef LUMBRAK_IMPORT_LINE_WALK_H_
#define LUMBRAK_IMPORT_LINE_WALK_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/runtime.h"
#include "table/table.h"
#include "base/values.h"
#include "import/input_normalisation.h"

namespace lumbrak {

// The tag of the line that begins a record of the export.
inline constexpr std::string_view kArticleTag = "PT ";

class LineWalk {
 public:
  // Opens the line table "data" in work area `area` (which stays selected)
  // and finds its fields. With `loaded` (the load of this run, the table
  // unchanged since) the walk reads the lines from the loaded text instead
  // of the table when it can; the records are the same.
  LineWalk(Runtime& rt, int area, const LoadedLines* loaded = nullptr);
  ~LineWalk();
  LineWalk(const LineWalk&) = delete;
  LineWalk& operator=(const LineWalk&) = delete;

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

  bool AtEnd() const { return text_ ? recno_ > count_ : lines_->Eof(); }
  // Each step reports the line reached as the stage's progress.
  void Next() {
    Step();
    progress_.Advance(text_ ? recno_ : lines_->RecNo());
  }
  void Back() {
    if (text_) {
      TextBack();
    } else {
      lines_->Skip(-1);
    }
  }

  // The line under the cursor: the tag (3 bytes) and the rest of the line
  // (its full width, trailing blanks included). Blank at the end.
  std::string_view Tag() const {
    return text_ ? Field(tag_) : lines_->Raw(tag_);
  }
  std::string_view Data() const {
    return text_ ? Field(data_) : lines_->Raw(data_);
  }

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
  class TextLines;

  // The walk over the text: the record under the cursor (record number
  // recno_, count_ + 1 at the end) is built in record_ as the load built it.
  std::string_view Field(int field) const;
  void Step() {
    if (text_) {
      TextNext();
    } else {
      lines_->Skip();
    }
  }
  // Opens the text at its first line; false when it cannot be read.
  bool OpenText();
  void TextNext();
  void TextBack();
  // Builds record_ from a line of the text, of which the first `length`
  // bytes came from the text and the rest are blanks.
  void Build(const char* line, size_t length);
  // Back to the table for the rest of the walk, at record `recno`.
  void LeaveText(int64_t recno);
  // The text from its start again, up to record `recno`.
  void RereadTo(int64_t recno);

  Runtime& rt_;
  Progress& progress_;
  Table* lines_ = nullptr;
  int data_ = 0;
  int tag_ = 0;
  const LoadedLines* loaded_ = nullptr;
  std::unique_ptr<TextLines> text_;
  int64_t count_ = 0;
  int64_t recno_ = 0;
  std::string record_;  // the current record image
  // The length of the line record_ was last built from: the bytes after
  // it are blanks there.
  size_t placed_ = 0;
  // One step back was taken: the text's current line is the record after
  // record_, its previous line is record_.
  bool back_ = false;
  Table* core_ = nullptr;
  int core_nr_ = 0;
  std::string article_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_IMPORT_LINE_WALK_H_
