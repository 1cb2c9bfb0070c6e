#include "outputs/sorted_entries.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "table/dbf_layout.h"
#include "table/entry_codec.h"
#include "table/key_expr.h"

namespace lumbrak {

namespace {

// The key expression of a record of one character field as wide as the
// key: the index then sorts the bytes given to it.
KeyExpr KeyOfWidth(int key_length) {
  FieldDef field;
  field.name = "K";
  field.type = 'C';
  field.width = key_length;
  field.offset = 0;
  KeyExpr::Problem problem = KeyExpr::Problem::kNone;
  std::optional<KeyExpr> expr = KeyExpr::Parse("k", {field}, &problem);
  return *expr;
}

}  // namespace

SortedEntries::SortedEntries(std::string path, int key_length,
                             ErrorPath* errors)
    : key_length_(std::clamp(key_length, 1, kMaxKeyLength)),
      index_(std::make_unique<Index>(std::move(path), KeyOfWidth(key_length_),
                                     /*unique=*/false, errors)),
      entry_(static_cast<size_t>(key_length_) + 4, ' ') {
  index_->BuildBegin(0);
}

SortedEntries::~SortedEntries() = default;

void SortedEntries::Fill(std::string_view key) const {
  const size_t n = std::min(key.size(), static_cast<size_t>(key_length_));
  std::memcpy(entry_.data(), key.data(), n);
  std::memset(entry_.data() + n, ' ', static_cast<size_t>(key_length_) - n);
}

void SortedEntries::Add(std::string_view key, uint32_t value) {
  Fill(key);
  PutBe32(entry_.data() + key_length_, value);
  index_->BuildAdd(entry_.data());
}

void SortedEntries::Finish() { index_->BuildFinish(); }

uint32_t SortedEntries::Find(std::string_view key) const {
  Fill(key);
  const Index::Cursor c = index_->SeekPrefix(
      std::string_view(entry_.data(), static_cast<size_t>(key_length_)));
  return index_->AtEnd(c) ? 0 : index_->RecNo(c);
}

std::string Be32(uint32_t value) {
  std::string s(4, '\0');
  PutBe32(s.data(), value);
  return s;
}

void AppendBe32(std::string& key, uint32_t value) {
  char b[4];
  PutBe32(b, value);
  key.append(b, 4);
}

uint32_t ReadBe32(std::string_view bytes) { return GetBe32(bytes.data()); }

}  // namespace lumbrak
