#include "table/memo_rewrite.h"

#include <string_view>
#include <utility>

namespace lumbrak {

MemoRewrite::MemoRewrite(MemoFile& memo, std::vector<MemoSlot> slots,
                         ErrorPath& errors,
                         std::unique_ptr<MemoRebuild> rebuild)
    : memo_(memo),
      slots_(std::move(slots)),
      errors_(errors),
      rebuild_(std::move(rebuild)) {}

std::unique_ptr<MemoRewrite> MemoRewrite::Start(MemoFile& memo,
                                                std::vector<MemoSlot> slots,
                                                ErrorPath& errors) {
  int err = 0;
  std::unique_ptr<MemoRebuild> rebuild = MemoRebuild::Start(memo.path(), &err);
  if (!rebuild) {
    errors.Report(MakeReport(kTableSubsystem, errc::kWrite, errc::kWriteError,
                             memo.path(), err));
    return nullptr;
  }
  return std::unique_ptr<MemoRewrite>(
      new MemoRewrite(memo, std::move(slots), errors, std::move(rebuild)));
}

void MemoRewrite::Report(int code, const char* description, int os_error) {
  errors_.Report(
      MakeReport(kTableSubsystem, code, description, memo_.path(), os_error));
}

void MemoRewrite::ReportIo(const IoResult& r) {
  lumbrak::ReportIo(errors_, r, memo_.path());
}

bool MemoRewrite::CopyRecord(char* image, bool* changed) {
  for (const MemoSlot& slot : slots_) {
    std::string_view field(image + slot.offset, slot.width);
    uint64_t old_block = 0;
    uint64_t new_block = 0;
    text_.clear();
    if (!ParseMemoBlock(field, &old_block) ||
        (old_block != 0 && !memo_.HasBlock(old_block))) {
      Report(errc::kCorruption, errc::kCorruptionError, 0);
      old_block = 0;
    }
    if (old_block != 0) {
      IoResult r = memo_.ReadText(old_block, &text_);
      if (!r.ok()) {
        ReportIo(r);
        return false;
      }
    }
    // An empty memo stays empty.
    if (!text_.empty()) {
      IoResult r = rebuild_->Add(text_, &new_block);
      if (!r.ok()) {
        ReportIo(r);
        return false;
      }
    }
    std::string before(field);
    FormatMemoBlock(new_block, image + slot.offset, slot.width);
    *changed |= before != field;
  }
  return true;
}

bool MemoRewrite::Complete() {
  IoResult r = rebuild_->Complete();
  if (!r.ok()) ReportIo(r);
  return r.ok();
}

std::unique_ptr<MemoFile> MemoRewrite::Finish() {
  IoResult r;
  std::unique_ptr<MemoFile> fresh = rebuild_->Commit(&r);
  if (!fresh) ReportIo(r);
  return fresh;
}

bool MemoRewrite::placed() const { return rebuild_->placed(); }

}  // namespace lumbrak
