#include "import/line_walk.h"

#include <algorithm>
#include <cstring>

#include "runtime/field_lookup.h"
#include "base/fixed_width_lines.h"
#include "catalogue/folder_names.h"

namespace lumbrak {

namespace {


}  // namespace

// The loaded text, cut as the load cut it, and where the load put each line.
class LineWalk::TextLines {
 public:
  explicit TextLines(const LineLayout& layout)
      : layout(layout), lines(layout.line_width()) {}
  LineLayout layout;
  FixedWidthLines lines;
};

LineWalk::LineWalk(Runtime& rt, int area, const LoadedLines* loaded)
    : rt_(rt), progress_(rt.progress()), loaded_(loaded) {
  rt_.Select(area);
  rt_.Use(kLineTable);
  lines_ = &rt_.table();
  data_ = RequireField(rt_, "data");
  tag_ = RequireField(rt_, "fieldn");
}

LineWalk::~LineWalk() = default;

void LineWalk::FollowArticles(int area) {
  rt_.Select(area);
  rt_.Use(kArticleTable);
  core_ = &rt_.table();
  core_nr_ = RequireField(rt_, "nr");
}

void LineWalk::Start() {
  progress_.SetTotal(lines_->RecCount(), "lines");
  if (OpenText()) {
    Step();
  } else {
    lines_->GoTop();
  }
  while (!AtEnd() && !lumbrak::Contains("PT", Tag())) Step();
  Step();
  if (core_ != nullptr) {
    core_->GoTop();
    article_.assign(core_->Raw(core_nr_));
  }
}

std::string_view LineWalk::Field(int field) const {
  const FieldDef& f = lines_->fields()[static_cast<size_t>(field)];
  return std::string_view(record_).substr(1 + static_cast<size_t>(f.offset),
                                          static_cast<size_t>(f.width));
}

bool LineWalk::OpenText() {
  text_.reset();
  if (loaded_ == nullptr || !loaded_->usable ||
      lines_->RecCount() != loaded_->lines) {
    return false;
  }
  const LineLayout layout(lines_->fields(), data_, tag_);
  if (!layout.one_piece() || static_cast<size_t>(lines_->record_length()) !=
                                 1 + layout.line_width()) {
    return false;
  }
  auto text = std::make_unique<TextLines>(layout);
  // A text of another size is not the one loaded.
  if (!text->lines.Open(rt_, loaded_->path) ||
      text->lines.file_size() != loaded_->bytes) {
    return false;
  }
  text_ = std::move(text);
  count_ = loaded_->lines;
  recno_ = 0;
  // A fixed buffer: a view of the current line sees the line the cursor is
  // on, as a view of the table's record does.
  record_.assign(static_cast<size_t>(lines_->record_length()), ' ');
  placed_ = 0;
  back_ = false;
  return true;
}

void LineWalk::Build(const char* line, size_t length) {
  record_[0] = ' ';  // the delete flag
  // What lies beyond both this line and the one built before is blanks in
  // the line and in the record already: only the rest is copied.
  text_->layout.Place(line, std::max(length, placed_), record_.data());
  placed_ = length;
}

void LineWalk::TextNext() {
  if (back_) {
    back_ = false;
    Build(text_->lines.line(), text_->lines.length());
    ++recno_;
    return;
  }
  if (recno_ > count_) return;  // the end position stays
  if (recno_ == count_) {
    // The end position holds a blank record, as the table's does.
    std::memset(record_.data(), ' ', record_.size());
    placed_ = 0;
    ++recno_;
    return;
  }
  if (!text_->lines.Next()) {
    // The text ends before the table: the table has the rest.
    LeaveText(recno_ + 1);
    return;
  }
  Build(text_->lines.line(), text_->lines.length());
  ++recno_;
}

void LineWalk::TextBack() {
  // Before the first record a step back stays on it, as in the table.
  if (recno_ <= 1) return;
  if (recno_ > count_) {
    // From the end to the last line, which the text has just read.
    Build(text_->lines.line(), text_->lines.length());
    recno_ = count_;
    return;
  }
  if (back_) {
    RereadTo(recno_ - 1);
    return;
  }
  Build(text_->lines.previous(), text_->lines.previous_length());
  --recno_;
  back_ = true;
}

void LineWalk::LeaveText(int64_t recno) {
  text_.reset();
  lines_->GoTo(recno);
}

void LineWalk::RereadTo(int64_t recno) {
  if (!OpenText()) {
    LeaveText(recno);
    return;
  }
  while (text_ && recno_ < recno) TextNext();
}

// The tag field is three bytes wide, so a prefix match against a
// three-character tag is an exact test.
bool LineWalk::IsArticleTag(std::string_view tag) {
  return PrefixMatch(tag, kArticleTag);
}

bool LineWalk::IsContinuationTag(std::string_view tag) {
  return PrefixMatch(tag, kContinuationTag);
}

bool LineWalk::HasMarker(std::string_view text) {
  return lumbrak::Contains(kContinuationMarker, text);
}

std::string LineWalk::WithoutMarkers(std::string_view text) {
  return ReplaceAll(text, kContinuationMarker, "");
}

void LineWalk::NextArticle() {
  core_->Skip();
  article_.assign(core_->Raw(core_nr_));
}

}  // namespace lumbrak
