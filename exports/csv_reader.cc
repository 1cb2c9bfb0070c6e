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

}  // namespace

CsvReader::CsvReader(ByteInput& source, size_t chunk)
    : source_(source), buf_(std::max<size_t>(chunk, 4)) {}

bool CsvReader::Refill() {
  if (at_end_) return false;
  pos_ = end_ = 0;
  const size_t got = source_.Read(buf_.data(), buf_.size());
  if (got == 0) {
    at_end_ = true;
    return false;
  }
  end_ = got;
  return true;
}

void CsvReader::SkipByteOrderMark() {
  // The mark is three bytes; a chunk of at least four holds it whole
  // unless the source delivers less, which only an almost empty file does.
  if (Peek() != static_cast<unsigned char>(kByteOrderMark[0])) return;
  if (end_ - pos_ >= kByteOrderMark.size() &&
      std::string_view(buf_.data() + pos_, kByteOrderMark.size()) ==
          kByteOrderMark) {
    pos_ += kByteOrderMark.size();
    consumed_ += kByteOrderMark.size();
  }
}

CsvStatus CsvReader::ReadRow(std::vector<std::string>& cells) {
  // The cells' strings are kept from row to row, with their capacity.
  size_t used = 0;
  auto next_cell = [&cells, &used]() -> std::string& {
    if (used == cells.size()) cells.emplace_back();
    std::string& c = cells[used++];
    c.clear();
    return c;
  };
  struct Trim {
    std::vector<std::string>& cells;
    size_t& used;
    ~Trim() { cells.resize(used); }
  } trim{cells, used};
  // Empty lines are no rows.
  for (;;) {
    const int c = Peek();
    if (c == -1) return CsvStatus::kEnd;
    if (c != kCr && c != kLf) break;
    Next();
  }
  ++row_number_;
  size_t row_bytes = 0;
  for (;;) {
    std::string& cell = next_cell();
    if (Peek() == kQuote) {
      Next();
      // Quoted: runs of bytes up to the next quote are copied whole; `""`
      // is one quote, any other quote closes the cell.
      for (;;) {
        if (pos_ == end_ && !Refill()) return CsvStatus::kUnclosedQuote;
        const char* from = buf_.data() + pos_;
        const char* q = static_cast<const char*>(
            std::memchr(from, kQuote, end_ - pos_));
        const size_t n = q == nullptr ? end_ - pos_ : static_cast<size_t>(q - from);
        cell.append(from, n);
        pos_ += n;
        consumed_ += n;
        row_bytes += n;
        if (row_bytes > kMaxRowBytes) return CsvStatus::kRowTooLong;
        if (q == nullptr) continue;
        Next();  // the quote
        if (Peek() == kQuote) {
          Next();
          cell.push_back(kQuote);
          continue;
        }
        break;
      }
    }
    // Unquoted, or what follows a closing quote up to the cell's end (not
    // RFC 4180, but kept as text rather than lost).
    for (;;) {
      if (pos_ == end_ && !Refill()) return CsvStatus::kRow;
      const char* from = buf_.data() + pos_;
      const char* stop = from;
      const char* const limit = buf_.data() + end_;
      while (stop < limit && *stop != kComma && *stop != kCr && *stop != kLf)
        ++stop;
      const size_t n = static_cast<size_t>(stop - from);
      cell.append(from, n);
      pos_ += n;
      consumed_ += n;
      row_bytes += n;
      if (row_bytes > kMaxRowBytes) return CsvStatus::kRowTooLong;
      if (stop < limit) break;
    }
    const int sep = Next();
    if (sep == kComma) continue;
    if (sep == kCr && Peek() == kLf) Next();
    return CsvStatus::kRow;
  }
}

}  // namespace lumbrak
