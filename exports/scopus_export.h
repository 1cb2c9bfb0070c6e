// A Scopus CSV export read as the plain text of the same records: the
// header row recognised and its columns found, then one row at a time
// turned into one record (PT ... ER), so that the import reads it as it
// reads a Web of Science export. Streaming, in bounded memory: only the
// rows read before the layout of the references is decided are held.
#ifndef LUMBRAK_EXPORTS_SCOPUS_EXPORT_H_
#define LUMBRAK_EXPORTS_SCOPUS_EXPORT_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exports/csv_reader.h"
#include "exports/scopus_record.h"

namespace lumbrak {

// What the first bytes of a file (its header row at least) say.
HeaderKind ClassifyFileStart(std::string_view head);

// The one line that refuses a header in another language (after the
// file's name).
inline constexpr std::string_view kLocalisedHeader =
    "is a Scopus export with its column names in another language; lumbrak "
    "reads the English ones: set Scopus's interface language to English and "
    "export the CSV again";

// How the references of a run were read, for the closing line.
struct ScopusCounts {
  int64_t records = 0;
  int64_t references = 0;
  int64_t partial_references = 0;  // year or journal not found
};

class ScopusConverter {
 public:
  explicit ScopusConverter(ByteSource& source);
  ~ScopusConverter();

  // Reads the header row. Rows follow only for kScopus.
  HeaderKind Start();

  // Appends the plain text of the next records (the file's opening lines
  // first, "EF" after the last) to `out`. False when nothing more is to
  // come (what `out` received is still the file's): at the end, or on a
  // damaged row (failed(); no "EF" then).
  bool Next(std::string& out);

  bool failed() const { return !failure_.empty(); }
  // What is wrong and in which row ("row 12: ..."), for a line that names
  // the file first.
  const std::string& failure() const { return failure_; }
  int64_t failure_row() const { return failure_row_; }
  const ScopusCounts& counts() const { return counts_; }
  uint64_t bytes_read() const { return reader_.bytes_read(); }

 private:
  struct Row {
    std::vector<std::string> cells;
    std::vector<std::string> extra_funding;
  };
  // The next row with its cells in the header's columns; false at the end
  // or on a failure.
  bool ReadRow(Row& row);
  void Fail(int64_t row, std::string what);
  void Render(const Row& row, std::string& out);

  CsvReader reader_;
  std::unique_ptr<ScopusColumns> columns_;
  std::vector<std::string> cells_;
  Row current_;
  std::deque<Row> held_;  // rows read before the layout was decided
  ReferenceLayoutVote vote_;
  bool decided_ = false;
  ReferenceLayout layout_ = ReferenceLayout::kAuthorsByComma;
  bool started_ = false;
  bool ended_ = false;
  bool closed_ = false;
  std::string failure_;
  int64_t failure_row_ = 0;
  ScopusCounts counts_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_EXPORTS_SCOPUS_EXPORT_H_
