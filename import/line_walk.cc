#include "import/line_walk.h"

#include "common/field_lookup.h"

namespace lumbrak {

namespace {

constexpr const char* kLineTable = "data";
constexpr const char* kArticleTable = "core";

}  // namespace

LineWalk::LineWalk(Runtime& rt, int area) : rt_(rt), progress_(rt.progress()) {
  rt_.Select(area);
  rt_.Use(kLineTable);
  lines_ = &rt_.table();
  data_ = RequireField(rt_, "data");
  tag_ = RequireField(rt_, "fieldn");
}

void LineWalk::FollowArticles(int area) {
  rt_.Select(area);
  rt_.Use(kArticleTable);
  core_ = &rt_.table();
  core_nr_ = RequireField(rt_, "nr");
}

void LineWalk::Start() {
  progress_.SetTotal(lines_->RecCount(), "lines");
  lines_->GoTop();
  while (!lines_->Eof() && !lumbrak::Contains("PT", Tag())) lines_->Skip();
  lines_->Skip();
  if (core_ != nullptr) {
    core_->GoTop();
    article_.assign(core_->Raw(core_nr_));
  }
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
