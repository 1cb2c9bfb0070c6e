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

template <typename Item>
class WorkQueue;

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
  // Rows read together and converted together, with their records. Two
  // take turns: one is converted on the workers while the next is read.
  // Their strings are kept, with their capacity, from batch to batch.
  struct Batch {
    std::vector<Row> rows;
    size_t count = 0;  // rows in use
    size_t bytes = 0;  // bytes of their cells
    std::vector<std::string> texts;  // a record's text per row
    std::vector<RecordCounts> counts;
  };
  // Rows of a batch handed to a worker at a time.
  struct Chunk {
    Batch* batch;
    size_t from, to;
  };
  // Reads the header: false on a fault.
  bool Start();
  // The next row with its cells in the header's columns; false at the end
  // or on a fault.
  bool ReadRow(Row& row);
  void Fail(std::string what);
  // Reads rows into `batch` while `more` says so; false when no row is
  // left to read (the end, or a fault).
  template <typename More>
  bool ReadBatch(Batch& batch, More more);
  // Converts the batch's rows into its texts: on the workers when it is
  // large enough and the machine has the cores, else here.
  void StartBatch(Batch& batch);
  // Waits for the batch started last and appends its records to `out`,
  // in their order.
  void FinishBatch(Batch& batch, std::string& out);
  void ConvertRows(Batch& batch, size_t from, size_t to);

  CsvReader reader_;
  std::unique_ptr<ScopusColumns> columns_;
  Batch batches_[2];
  int current_ = 0;        // the batch started last
  bool in_flight_ = false;  // whether it is still on the workers
  // Up to kMaxThreads workers, started with the first batch that needs
  // them and kept to the end, so that their heaps are made once.
  std::unique_ptr<WorkQueue<Chunk>> workers_;
  ReferenceLayoutVote vote_;
  ReferenceLayout layout_ = ReferenceLayout::kAuthorsByComma;
  enum class Step { kHeader, kHolding, kRows, kEnd, kDone } step_ = Step::kHeader;
  std::string fault_;
  int64_t records_ = 0;
  RecordCounts counts_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_EXPORTS_SCOPUS_CSV_H_
