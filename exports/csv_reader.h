// A CSV file read row by row as RFC 4180 lays it out: cells separated by
// commas, rows by LF, CR LF or CR; a cell that starts with a double quote
// runs to the quote that closes it, holding commas, line breaks and `""`
// (one quote) inside. Both quoting habits of the exporting programs read
// alike: text cells only, or every cell. Nothing is unquoted that was not
// quoted, and a cell's text is never interpreted ("NA" is two letters).
//
// Streaming: the file is read in chunks straight into the block of rows
// being filled (CsvRows), which keeps the bytes as read and where each
// cell stands in them, so that no cell is copied on its way; the bytes of
// a row not yet whole move on with the reader to the next block. A row is
// refused when it grows beyond a fixed bound (a quote that is never closed
// would otherwise swallow the rest of the file).
#ifndef LUMBRAK_EXPORTS_CSV_READER_H_
#define LUMBRAK_EXPORTS_CSV_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exports/export_form.h"

namespace lumbrak {

enum class CsvStatus {
  kRow,            // a row was read
  kEnd,            // no more rows
  kUnclosedQuote,  // the file ended inside a quoted cell
  kRowTooLong,     // the row grew beyond kMaxRowBytes
};

// Whole rows read one after another, in one buffer of the file's bytes.
// A block is filled by one CsvReader; once filled, the cells of different
// rows may be taken on different threads (each row's quotes are undone in
// its own bytes), while the reader fills another block.
class CsvRows {
 public:
  CsvRows() = default;
  CsvRows(const CsvRows&) = delete;
  CsvRows& operator=(const CsvRows&) = delete;
  CsvRows(CsvRows&&) = default;
  CsvRows& operator=(CsvRows&&) = default;

  size_t size() const { return row_starts_.size(); }
  size_t cells(size_t row) const { return CellEnd(row) - row_starts_[row]; }
  // Bytes of a row's cells, as the file has them.
  size_t row_bytes(size_t row) const {
    const size_t end = CellEnd(row);
    const size_t first = row_starts_[row];
    return end == first ? 0 : cells_[end - 1].to - cells_[first].from;
  }
  // Bytes of the rows held, as the file has them.
  size_t bytes() const { return rows_end_ - rows_begin_; }
  // The text of a row's cell: for a quoted one without its quotes, `""`
  // made one quote (in the block's own bytes, the first time it is taken).
  std::string_view Cell(size_t row, size_t cell);
  // Drops the last row (one the reader gave but its caller refuses).
  void DropLastRow() {
    cells_.resize(row_starts_.back());
    row_starts_.pop_back();
  }
  // Drops the rows; the reader reuses the bytes.
  void Clear() {
    cells_.clear();
    row_starts_.clear();
    rows_begin_ = rows_end_;
  }

 private:
  friend class CsvReader;
  enum class Kind : uint8_t {
    kText,    // the bytes are the text
    kQuoted,  // from after the opening quote to the cell's end: `""` and
              // the closing quote still in it
  };
  struct Span {
    uint32_t from, to;
    Kind kind;
  };
  size_t CellEnd(size_t row) const {
    return row + 1 < row_starts_.size() ? row_starts_[row + 1] : cells_.size();
  }
  // Room for `n` more bytes after `used_`.
  void Reserve(size_t n);

  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
  size_t used_ = 0;  // bytes read into data_
  // Where the rows held start and end in data_; the bytes after them
  // belong to the reader.
  size_t rows_begin_ = 0, rows_end_ = 0;
  std::vector<Span> cells_;
  std::vector<uint32_t> row_starts_;  // each row's first cell in cells_
};

class CsvReader {
 public:
  // No row is longer than this; real rows stay under a megabyte.
  static constexpr size_t kMaxRowBytes = size_t{64} << 20;

  explicit CsvReader(ByteInput& source, size_t chunk = size_t{1} << 20);

  // Drops a UTF-8 byte-order mark at the very start, if there is one.
  // Call before the first ReadRow.
  void SkipByteOrderMark();

  // Appends the next row to `rows`. Empty lines between rows are no rows.
  // A status other than kRow appends nothing.
  CsvStatus ReadRow(CsvRows& rows);
  // The next row's cells into `cells` (reused from row to row).
  CsvStatus ReadRow(std::vector<std::string>& cells);

  // The number of the row last read (or being read when it failed), from
  // 1 for the first row of the file.
  int64_t row_number() const { return row_number_; }
  // Bytes of the file consumed so far.
  uint64_t bytes_read() const { return consumed_; }

 private:
  // Makes `rows` the block that holds the bytes not yet read as rows.
  void MoveTo(CsvRows& rows);
  // Reads more of the file after the bytes held; false at the end.
  bool Refill();

  ByteInput& source_;
  size_t chunk_;
  CsvRows own_;  // the block of ReadRow(cells)
  // The block the reader reads into, and where its unread bytes start.
  CsvRows* at_ = nullptr;
  size_t pos_ = 0;
  bool at_end_ = false;
  int64_t row_number_ = 0;
  uint64_t consumed_ = 0;
};

}  // namespace lumbrak

#endif  // LUMBRAK_EXPORTS_CSV_READER_H_
