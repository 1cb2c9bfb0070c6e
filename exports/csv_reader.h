// A CSV file read row by row as RFC 4180 lays it out: cells separated by
// commas, rows by LF, CR LF or CR; a cell that starts with a double quote
// runs to the quote that closes it, holding commas, line breaks and `""`
// (one quote) inside. Both quoting habits of the exporting programs read
// alike: text cells only, or every cell. Nothing is unquoted that was not
// quoted, and a cell's text is never interpreted ("NA" is two letters).
//
// Streaming: the reader holds one chunk of the file and the row it is
// building, so a file of any size passes through it; a row is refused when
// it grows beyond a fixed bound (a quote that is never closed would
// otherwise swallow the rest of the file).
#ifndef LUMBRAK_EXPORTS_CSV_READER_H_
#define LUMBRAK_EXPORTS_CSV_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exports/export_form.h"

namespace lumbrak {

enum class CsvStatus {
  kRow,            // a row was read
  kEnd,            // no more rows
  kUnclosedQuote,  // the file ended inside a quoted cell
  kRowTooLong,     // the row grew beyond kMaxRowBytes
};

class CsvReader {
 public:
  // No row is longer than this; real rows stay under a megabyte.
  static constexpr size_t kMaxRowBytes = size_t{64} << 20;

  explicit CsvReader(ByteInput& source, size_t chunk = size_t{1} << 20);

  // Drops a UTF-8 byte-order mark at the very start, if there is one.
  // Call before the first ReadRow.
  void SkipByteOrderMark();

  // The next row's cells into `cells` (reused from row to row). Empty
  // lines between rows are no rows.
  CsvStatus ReadRow(std::vector<std::string>& cells);

  // The number of the row last read (or being read when it failed), from
  // 1 for the first row of the file.
  int64_t row_number() const { return row_number_; }
  // Bytes of the file consumed so far.
  uint64_t bytes_read() const { return consumed_; }

 private:
  // The next byte, or -1 at the end.
  int Next() {
    if (pos_ == end_ && !Refill()) return -1;
    ++consumed_;
    return static_cast<unsigned char>(buf_[pos_++]);
  }
  int Peek() {
    if (pos_ == end_ && !Refill()) return -1;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  bool Refill();

  ByteInput& source_;
  std::vector<char> buf_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
  int64_t row_number_ = 0;
  uint64_t consumed_ = 0;
};

}  // namespace lumbrak

#endif  // LUMBRAK_EXPORTS_CSV_READER_H_
