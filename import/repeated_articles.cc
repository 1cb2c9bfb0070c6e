#include "import/repeated_articles.h"

#include <optional>
#include <string>

#include "catalogue/folder_names.h"
#include "table/key_expr.h"

namespace lumbrak {

namespace {

// The key of duplicate removal's index; its name gives the temporary file
// of a sort that outgrows memory.
constexpr std::string_view kKey = "UT";

}  // namespace

RepeatedArticles::RepeatedArticles(Table& core) {
  KeyExpr::Problem problem = KeyExpr::Problem::kNone;
  std::optional<KeyExpr> expr = KeyExpr::Parse(kKey, core.fields(), &problem);
  if (!expr) return;
  usable_ = true;
  index_ =
      std::make_unique<Index>(IndexFile(kIdentifierIndex), std::move(*expr),
                              /*unique=*/false, &core.errors());
  index_->BuildBegin(static_cast<uint64_t>(core.RecCount()));
  entry_.resize(static_cast<size_t>(index_->entry_size()));
}

void RepeatedArticles::Add(std::string_view image) {
  if (!index_) return;
  index_->MakeEntry(image.data(), ++added_, entry_.data());
  index_->BuildAdd(entry_.data());
}

void RepeatedArticles::Finish() {
  if (!index_) return;
  index_->BuildFinish();
  repeated_.assign(added_, false);
  std::string previous;
  bool first = true;
  Index::Cursor c = index_->Begin();
  while (!index_->AtEnd(c)) {
    const std::string_view key = index_->Key(c);
    if (!first && key == previous) {
      repeated_[index_->RecNo(c) - 1] = true;
      ++count_;
    } else {
      previous.assign(key);
    }
    first = false;
    index_->Advance(c, 1);
  }
  index_.reset();
}

}  // namespace lumbrak
