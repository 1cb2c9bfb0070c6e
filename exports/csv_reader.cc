#include "exports/csv_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace lumbrak {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kCr = '\r';
constexpr char kLf = '\n';

// A block's offsets are 32 bits: it holds a batch of rows and one row
// more, far below that.
static_assert(CsvReader::kMaxRowBytes < (size_t{1} << 30));

}  // namespace

void CsvRows::Reserve(size_t n) {
  if (capacity_ - used_ >= n) return;
  const size_t want = std::max(capacity_ * 2, used_ + n);
  std::unique_ptr<char[]> bigger(new char[want]);
  if (used_ > 0) std::memcpy(bigger.get(), data_.get(), used_);
  data_ = std::move(bigger);
  capacity_ = want;
}

std::string_view CsvRows::Cell(size_t row, size_t cell) {
  Span& s = cells_[row_starts_[row] + cell];
  char* const d = data_.get();
  if (s.kind == Kind::kQuoted) {
    // Undone in place: the text is never longer than its bytes. `""` is
    // one quote; any other quote closes the quoted part, and what follows
    // it up to the cell's end is kept as text (not RFC 4180, but not lost).
    size_t r = s.from, w = s.from;
    for (;;) {
      const char* q = static_cast<const char*>(
          std::memchr(d + r, kQuote, s.to - r));
      const size_t n = q == nullptr ? s.to - r : static_cast<size_t>(q - (d + r));
      std::memmove(d + w, d + r, n);
      w += n;
      r += n;
      if (q == nullptr) break;
      if (r + 1 < s.to && d[r + 1] == kQuote) {
        d[w++] = kQuote;
        r += 2;
        continue;
      }
      ++r;
      std::memmove(d + w, d + r, s.to - r);
      w += s.to - r;
      break;
    }
    s.to = static_cast<uint32_t>(w);
    s.kind = Kind::kText;
  }
  return std::string_view(d + s.from, s.to - s.from);
}

CsvReader::CsvReader(ByteInput& source, size_t chunk)
    : source_(source), chunk_(std::max<size_t>(chunk, 4)), at_(&own_) {}

void CsvReader::MoveTo(CsvRows& rows) {
  if (&rows == at_) {
    if (rows.size() == 0) {
      // No row left to keep: the unread bytes move to the front.
      const size_t n = rows.used_ - pos_;
      std::memmove(rows.data_.get(), rows.data_.get() + pos_, n);
      rows.used_ = n;
      rows.rows_begin_ = rows.rows_end_ = pos_ = 0;
    }
    return;
  }
  if (rows.size() == 0) {
    rows.used_ = rows.rows_begin_ = rows.rows_end_ = 0;
  } else {
    rows.used_ = rows.rows_end_;
  }
  const size_t n = at_->used_ - pos_;
  rows.Reserve(std::max(n, chunk_));
  if (n > 0) std::memcpy(rows.data_.get() + rows.used_, at_->data_.get() + pos_, n);
  pos_ = rows.used_;
  rows.used_ += n;
  at_ = &rows;
}

bool CsvReader::Refill() {
  if (at_end_) return false;
  at_->Reserve(chunk_);
  const size_t got = source_.Read(at_->data_.get() + at_->used_, chunk_);
  if (got == 0) {
    at_end_ = true;
    return false;
  }
  at_->used_ += got;
  return true;
}

void CsvReader::SkipByteOrderMark() {
  while (at_->used_ - pos_ < kByteOrderMark.size() && Refill()) {
  }
  if (at_->used_ - pos_ >= kByteOrderMark.size() &&
      std::string_view(at_->data_.get() + pos_, kByteOrderMark.size()) ==
          kByteOrderMark) {
    pos_ += kByteOrderMark.size();
    consumed_ += kByteOrderMark.size();
  }
}

CsvStatus CsvReader::ReadRow(CsvRows& rows) {
  MoveTo(rows);
  CsvRows& r = rows;
  // Empty lines are no rows.
  for (;;) {
    if (pos_ == r.used_ && !Refill()) return CsvStatus::kEnd;
    const char c = r.data_[pos_];
    if (c != kCr && c != kLf) break;
    ++pos_;
    ++consumed_;
  }
  ++row_number_;
  const size_t row_from = pos_;
  const size_t first_cell = r.cells_.size();
  size_t p = pos_;
  // Whether there is a byte at `p`, reading more of the file if needed.
  bool too_long = false;
  auto have = [&]() -> bool {
    if (p < r.used_) return true;
    if (p - row_from > kMaxRowBytes) {
      too_long = true;
      return false;
    }
    return Refill();
  };
  auto fail = [&](CsvStatus s) {
    r.cells_.resize(first_cell);
    consumed_ += p - pos_;
    pos_ = p;
    return too_long ? CsvStatus::kRowTooLong : s;
  };
  // What is not quoted runs to a comma or a line end.
  auto scan_text = [&]() {
    while (have()) {
      const char* from = r.data_.get() + p;
      const char* const limit = r.data_.get() + r.used_;
      const char* stop = from;
      while (stop < limit && *stop != kComma && *stop != kCr && *stop != kLf)
        ++stop;
      p += static_cast<size_t>(stop - from);
      if (stop < limit) return;
    }
  };
  for (;;) {
    CsvRows::Span span{0, 0, CsvRows::Kind::kText};
    if (have() && r.data_[p] == kQuote) {
      // Quoted: up to a quote that no second one follows.
      ++p;
      span.from = static_cast<uint32_t>(p);
      bool doubled = false;
      size_t close = 0;
      for (;;) {
        if (!have()) return fail(CsvStatus::kUnclosedQuote);
        const char* from = r.data_.get() + p;
        const char* q = static_cast<const char*>(
            std::memchr(from, kQuote, r.used_ - p));
        if (q == nullptr) {
          p = r.used_;
          continue;
        }
        close = p + static_cast<size_t>(q - from);
        p = close + 1;
        if (have() && r.data_[p] == kQuote) {
          doubled = true;
          ++p;
          continue;
        }
        break;
      }
      // What follows the closing quote up to the cell's end is kept as
      // text (not RFC 4180, but not lost).
      const size_t after = p;
      scan_text();
      if (doubled || p > after) {
        span.to = static_cast<uint32_t>(p);
        span.kind = CsvRows::Kind::kQuoted;
      } else {
        span.to = static_cast<uint32_t>(close);
      }
    } else {
      span.from = static_cast<uint32_t>(p);
      scan_text();
      span.to = static_cast<uint32_t>(p);
    }
    if (too_long) return fail(CsvStatus::kRowTooLong);
    r.cells_.push_back(span);
    if (p == r.used_) break;  // the end of the file
    const char sep = r.data_[p++];
    if (sep == kComma) continue;
    if (sep == kCr && have() && r.data_[p] == kLf) ++p;
    if (too_long) return fail(CsvStatus::kRowTooLong);
    break;
  }
  if (p - row_from > kMaxRowBytes) {
    too_long = true;
    return fail(CsvStatus::kRowTooLong);
  }
  r.row_starts_.push_back(static_cast<uint32_t>(first_cell));
  if (r.size() == 1) r.rows_begin_ = row_from;
  r.rows_end_ = p;
  consumed_ += p - pos_;
  pos_ = p;
  return CsvStatus::kRow;
}

CsvStatus CsvReader::ReadRow(std::vector<std::string>& cells) {
  own_.Clear();
  const CsvStatus s = ReadRow(own_);
  if (s != CsvStatus::kRow) {
    cells.clear();
    return s;
  }
  const size_t n = own_.cells(0);
  cells.resize(n);
  for (size_t i = 0; i < n; ++i) cells[i].assign(own_.Cell(0, i));
  return s;
}

}  // namespace lumbrak
