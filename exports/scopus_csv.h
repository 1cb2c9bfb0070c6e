// Scopus CSV exports, read as the plain text of the same records.
//
// The file: RFC 4180 CSV in UTF-8 with or without a byte-order mark; a
// header row of column names in the interface's language, then one row per
// record. Which columns appear depends on what the user ticked (9 to 46
// seen), so they are taken by their English names, never by position. A
// row with more cells than the header (a 2022 export gives an unnamed
// second funding text) takes its extra cells as further funding texts
// after the header's last "Funding Text" column.
//
// Each row becomes one record, PT to ER, as scopus_record.h lays it out.
// Scopus gives no subject categories, research areas, usage counts or
// delivery numbers (WC, SC, Z9, U1, U2, GA, PD): those fields stay empty.
#ifndef LUMBRAK_EXPORTS_SCOPUS_CSV_H_
#define LUMBRAK_EXPORTS_SCOPUS_CSV_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exports/csv_reader.h"
#include "exports/export_form.h"
#include "exports/scopus_record.h"

namespace lumbrak {

// What the header row at the start of `head` says.
HeaderKind ClassifyFileStart(std::string_view head);

// A header with an EID column. One in another language is recognised too,
// so that it is refused with the line that says what to do.
bool RecognisesScopusCsv(std::string_view head);

std::unique_ptr<ExportConverter> OpenScopusCsv(ByteInput& in);

// Whether `form` (ConvertedFormOf) is this one.
bool IsScopusForm(const ExportForm* form);

// What a header in another language is, and what to do about it.
inline constexpr std::string_view kLocalisedHeader =
    "column names in another language";
inline constexpr std::string_view kLocalisedHeaderHelp =
    "set Scopus's interface language to English and export again";

class ScopusConverter final : public ExportConverter {
 public:
  explicit ScopusConverter(ByteInput& in);
  ~ScopusConverter() override;

  bool Next(std::string& out) override;
  const std::string& fault() const override { return fault_; }
  ConversionNotes notes() const override;

  int64_t records() const { return records_; }
  int64_t references() const { return counts_.references; }
  int64_t partial_references() const { return counts_.partial_references; }

 private:
  struct Row {
    std::vector<std::string> cells;
    std::vector<std::string> extra_funding;
  };
  // Reads the header: false on a fault.
  bool Start();
  // The next row with its cells in the header's columns; false at the end
  // or on a fault.
  bool ReadRow(Row& row);
  void Fail(std::string what);
  // Reads rows into the batch while `more` says so; false when no row is
  // left to read (the end, or a fault).
  template <typename More>
  bool ReadBatch(More more);
  // Appends the records of the batch to `out`, in their order; on several
  // threads when the batch is large and the machine has the cores.
  void RenderBatch(std::string& out);

  CsvReader reader_;
  std::unique_ptr<ScopusColumns> columns_;
  // The rows read and not yet written; their strings are kept, with their
  // capacity, from batch to batch.
  std::vector<Row> batch_;
  size_t batch_rows_ = 0;
  size_t batch_bytes_ = 0;
  std::vector<std::string> texts_;  // a record's text per row of the batch
  std::vector<RecordCounts> row_counts_;
  ReferenceLayoutVote vote_;
  ReferenceLayout layout_ = ReferenceLayout::kAuthorsByComma;
  enum class Step { kHeader, kHolding, kRows, kEnd, kDone } step_ = Step::kHeader;
  std::string fault_;
  int64_t records_ = 0;
  RecordCounts counts_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_EXPORTS_SCOPUS_CSV_H_
