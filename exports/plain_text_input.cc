#include "exports/plain_text_input.h"

#include <algorithm>
#include <cstring>

namespace lumbrak {

class PlainTextInput::FromStart final : public ByteInput {
 public:
  explicit FromStart(PlainTextInput& owner) : owner_(owner) {}
  size_t Read(char* buf, size_t n) override {
    std::string_view head = owner_.head_;
    if (pos_ < head.size()) {
      const size_t take = std::min(n, head.size() - pos_);
      std::memcpy(buf, head.data() + pos_, take);
      pos_ += take;
      return take;
    }
    const size_t got = owner_.file_.Read(buf, n);
    owner_.file_bytes_ += got;
    return got;
  }

 private:
  PlainTextInput& owner_;
  size_t pos_ = 0;
};

PlainTextInput::PlainTextInput(ByteInput& file) : file_(file) {
  head_.resize(kHeadBytes);
  size_t have = 0;
  while (have < head_.size()) {
    const size_t got = file_.Read(head_.data() + have, head_.size() - have);
    if (got == 0) break;
    have += got;
  }
  head_.resize(have);
  file_bytes_ = have;
  form_ = ConvertedFormOf(head_);
  if (form_ != nullptr) {
    from_start_ = std::make_unique<FromStart>(*this);
    converter_ = form_->open(*from_start_);
  }
}

PlainTextInput::~PlainTextInput() = default;

const std::string& PlainTextInput::fault() const {
  static const std::string kNone;
  return converter_ ? converter_->fault() : kNone;
}

ConversionNotes PlainTextInput::notes() const {
  return converter_ ? converter_->notes() : ConversionNotes{};
}

size_t PlainTextInput::Read(char* buf, size_t n) {
  if (n == 0) return 0;
  if (!converter_) {
    if (head_pos_ < head_.size()) {
      const size_t take = std::min(n, head_.size() - head_pos_);
      std::memcpy(buf, head_.data() + head_pos_, take);
      head_pos_ += take;
      return take;
    }
    const size_t got = file_.Read(buf, n);
    file_bytes_ += got;
    return got;
  }
  size_t done = 0;
  while (done < n) {
    if (piece_pos_ == piece_.size()) {
      if (ended_) break;
      piece_.clear();
      piece_pos_ = 0;
      if (!converter_->Next(piece_)) {
        ended_ = true;
        break;
      }
      continue;
    }
    const size_t take = std::min(n - done, piece_.size() - piece_pos_);
    std::memcpy(buf + done, piece_.data() + piece_pos_, take);
    piece_pos_ += take;
    done += take;
  }
  return done;
}

}  // namespace lumbrak
