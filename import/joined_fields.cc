#include "import/joined_fields.h"

#include "base/values.h"

namespace lumbrak {

int FieldJoiner::Find(std::string_view tag) {
  // Most lines are continuation lines (blank tag), and no joined tag begins
  // with a blank.
  if (tag.empty() || tag[0] == ' ') return -1;
  for (size_t i = 0; i < kJoinedTags.size(); ++i) {
    if (PrefixMatch(tag, kJoinedTags[i].tag)) return static_cast<int>(i);
  }
  return -1;
}

void FieldJoiner::Join(LineWalk& lines, size_t i, Table& articles) {
  const bool every_line = memo_stores_ == MemoStores::kEveryLine;
  bool continued = false;
  value_.assign(lines.Data());
  Store(i, false, every_line, articles);
  lines.Next();
  while (lines.AtContinuation()) {
    value_.resize(RTrimView(value_).size());
    value_ += ' ';
    value_ += lines.Data();
    // A title loses every "||| " (its continuation markers with the blank
    // that follows them).
    if (kJoinedTags[i].kind == JoinKind::kTitle &&
        value_.find("||| ") != std::string::npos) {
      value_ = ReplaceAll(value_, "||| ", "");
    }
    continued = true;
    Store(i, true, every_line, articles);
    lines.Next();
  }
  // The memo now holds what the last store after a line would have left.
  if (!every_line) StoreMemos(i, continued, articles);
}

void FieldJoiner::Store(size_t i, bool after_continuation, bool memos,
                        Table& articles) {
  switch (kJoinedTags[i].kind) {
    case JoinKind::kTitle:
    case JoinKind::kPlain:
      articles.PutText(field_[i], value_);
      break;
    case JoinKind::kFunding:
      articles.PutText(field_[i], value_);
      if (after_continuation && memos)
        articles.PutMemo(long_field_[i], RTrimView(value_));
      break;
    case JoinKind::kAbstract:
      if (memos) articles.PutMemo(field_[i], value_);
      break;
  }
}

void FieldJoiner::StoreMemos(size_t i, bool continued, Table& articles) {
  switch (kJoinedTags[i].kind) {
    case JoinKind::kFunding:
      if (continued) articles.PutMemo(long_field_[i], RTrimView(value_));
      break;
    case JoinKind::kAbstract:
      articles.PutMemo(field_[i], value_);
      break;
    default:
      break;
  }
}

}  // namespace lumbrak
