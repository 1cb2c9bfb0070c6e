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

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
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
  // Rows read together and converted together, with their records, in
  // chunks of rows a worker converts at a time. A few take turns: while
  // the workers convert some, the main thread reads the next and hands
  // out the records of the first. Their buffers are kept, with their
  // capacity, from batch to batch.
  struct Batch {
    CsvRows rows;
    size_t chunks = 0;
    std::vector<size_t> chunk_rows;  // each chunk's first row, then the end
    std::vector<std::string> texts;  // the records of each chunk's rows
    std::vector<RecordCounts> counts;
    size_t pending = 0;    // chunks still on the workers (under done_mu_)
    size_t handed = 0;     // chunks whose records are handed out
  };
  // Rows of a batch handed to a worker at a time.
  struct Chunk {
    Batch* batch;
    size_t index;
  };
  // Reads the header: false on a fault.
  bool Start();
  // Reads the next row into `rows`, checked against the header; false at
  // the end or on a fault.
  bool ReadRow(CsvRows& rows);
  void Fail(std::string what);
  // Reads rows into `batch` while `more` says so; false when no row is
  // left to read (the end, or a fault).
  template <typename More>
  bool ReadBatch(Batch& batch, More more);
  // Converts the batch's rows into its texts: on the workers when it is
  // large enough and the machine has the cores, else here.
  void StartBatch(Batch& batch);
  // Waits until the workers are done with `batch`.
  void WaitBatch(Batch& batch);
  void ConvertChunk(Batch& batch, size_t index);

  CsvReader reader_;
  std::unique_ptr<ScopusColumns> columns_;
  static constexpr size_t kBatches = 4;
  Batch batches_[kBatches];
  size_t first_ = 0;   // the batch whose records go out next
  size_t started_ = 0;  // batches started and not yet handed out
  bool read_all_ = false;  // no row is left to read
  std::mutex done_mu_;
  std::condition_variable done_;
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
