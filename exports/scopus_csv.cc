#include "exports/scopus_csv.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "background/work_queue.h"
#include "exports/plain_text_layout.h"

namespace lumbrak {

namespace {

// The layout of the references is decided on this many pieces, or on the
// rows held when they reach these bounds, or at the end of the file.
constexpr int64_t kVotePieces = 200;
constexpr size_t kMaxHeldRows = 64;
constexpr size_t kMaxHeldBytes = size_t{16} << 20;
// Rows read and converted at a time, after the layout is decided: small
// enough that the rows, their records and the threads' own heaps stay a
// few megabytes (memory freed here is not given back before the end).
// Two batches are held: the one converted and the one read meanwhile
// (with 512 rows each, the threads' heaps took 60 MB more at 300,000
// rows than with 384).
constexpr size_t kBatchRows = 384;
constexpr size_t kBatchBytes = size_t{2} << 20;
// Threads beyond these convert no faster than the reading feeds them.
constexpr size_t kMaxThreads = 8;

size_t CellBytes(const std::vector<std::string>& cells) {
  size_t n = 0;
  for (const std::string& c : cells) n += c.size();
  return n;
}

}  // namespace

HeaderKind ClassifyFileStart(std::string_view head) {
  BytesInput in(head);
  CsvReader reader(in, head.size() + 4);
  reader.SkipByteOrderMark();
  std::vector<std::string> cells;
  // A header cut by the end of the head reads as far as it goes.
  const CsvStatus status = reader.ReadRow(cells);
  if (status != CsvStatus::kRow && status != CsvStatus::kUnclosedQuote)
    return HeaderKind::kNotScopus;
  return ClassifyHeader(cells);
}

bool RecognisesScopusCsv(std::string_view head) {
  return ClassifyFileStart(head) != HeaderKind::kNotScopus;
}

std::unique_ptr<ExportConverter> OpenScopusCsv(ByteInput& in) {
  return std::make_unique<ScopusConverter>(in);
}

bool IsScopusForm(const ExportForm* form) {
  return form != nullptr && form->recognises == RecognisesScopusCsv;
}

ScopusConverter::ScopusConverter(ByteInput& in) : reader_(in) {}
// The workers end first: what they still convert reads the members.
ScopusConverter::~ScopusConverter() { workers_.reset(); }

ConversionNotes ScopusConverter::notes() const {
  ConversionNotes n;
  n.references = counts_.references;
  n.partial_references = counts_.partial_references;
  n.no_categories = true;
  return n;
}

void ScopusConverter::Fail(std::string what) {
  fault_ = std::move(what);
  step_ = Step::kDone;
}

bool ScopusConverter::Start() {
  reader_.SkipByteOrderMark();
  std::vector<std::string> header;
  if (reader_.ReadRow(header) != CsvStatus::kRow) {
    Fail("it holds no header row of column names");
    return false;
  }
  switch (ClassifyHeader(header)) {
    case HeaderKind::kScopus:
      columns_ = std::make_unique<ScopusColumns>(header);
      return true;
    case HeaderKind::kLocalised:
      Fail("it has " + std::string(kLocalisedHeader) + " (" +
           std::string(kLocalisedHeaderHelp) + ")");
      return false;
    case HeaderKind::kNotScopus:
      break;
  }
  Fail("its first row holds no EID column");
  return false;
}

bool ScopusConverter::ReadRow(Row& row) {
  const std::string at = "row " + std::to_string(reader_.row_number() + 1);
  switch (reader_.ReadRow(row.cells)) {
    case CsvStatus::kRow:
      break;
    case CsvStatus::kEnd:
      return false;
    case CsvStatus::kUnclosedQuote:
      Fail("the quoted cell that opens in " + at + " is never closed");
      return false;
    case CsvStatus::kRowTooLong:
      Fail(at + " is longer than " +
           std::to_string(CsvReader::kMaxRowBytes >> 20) +
           " MB (a quoted cell that is never closed?)");
      return false;
  }
  row.extra_funding.clear();
  const size_t want = columns_->count;
  const size_t have = row.cells.size();
  if (have > want) {
    // The extra cells are further funding texts after the header's last
    // Funding Text column.
    const int last = columns_->last_funding_text();
    if (last < 0) {
      Fail(at + " has " + std::to_string(have) + " cells, the header " +
           std::to_string(want) +
           ", and no Funding Text column to take the extra ones");
      return false;
    }
    const auto from = row.cells.begin() + last + 1;
    const auto to = from + static_cast<std::ptrdiff_t>(have - want);
    for (auto it = from; it != to; ++it)
      row.extra_funding.push_back(std::move(*it));
    row.cells.erase(from, to);
  } else if (have < want) {
    Fail(at + " has " + std::to_string(have) + " cells, fewer than the " +
         std::to_string(want) + " of the header");
    return false;
  }
  return true;
}

template <typename More>
bool ScopusConverter::ReadBatch(Batch& batch, More more) {
  batch.count = 0;
  batch.bytes = 0;
  while (more(batch)) {
    if (batch.count == batch.rows.size()) batch.rows.emplace_back();
    Row& row = batch.rows[batch.count];
    if (!ReadRow(row)) return false;
    ++batch.count;
    batch.bytes += CellBytes(row.cells);
    if (columns_->references >= 0 && step_ == Step::kHolding)
      vote_.Add(row.cells[static_cast<size_t>(columns_->references)]);
  }
  return true;
}

namespace {

void RenderRow(const ScopusColumns& columns, const std::vector<std::string>& cells,
               const std::vector<std::string>& extra_funding,
               ReferenceLayout layout, RecordCounts* counts, std::string& out) {
  const std::vector<PlainField> fields =
      ConvertRow(columns, cells, extra_funding, layout, counts);
  for (const PlainField& f : fields) {
    FieldLines lines(f.tag, out);
    for (const std::string& item : f.items) lines.Text(item);
  }
  out += kPlainTextRecordEnd;
}

// Rows a worker converts at a time, and at least per worker: fewer are
// not worth handing over.
constexpr size_t kRowsPerChunk = 16;
constexpr size_t kRowsPerThread = 32;

size_t WorkerThreads() {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min(cores, kMaxThreads);
}

}  // namespace

void ScopusConverter::ConvertRows(Batch& batch, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    batch.texts[i].clear();
    batch.counts[i] = RecordCounts{};
    RenderRow(*columns_, batch.rows[i].cells, batch.rows[i].extra_funding,
              layout_, &batch.counts[i], batch.texts[i]);
  }
}

void ScopusConverter::StartBatch(Batch& batch) {
  const size_t n = batch.count;
  if (batch.texts.size() < n) batch.texts.resize(n);
  if (batch.counts.size() < n) batch.counts.resize(n);
  // Each row's record depends on that row alone (and the layout, decided
  // before): workers make them side by side, and they are written in
  // their order.
  const size_t threads = WorkerThreads();
  if (threads <= 1 || n < 2 * kRowsPerThread) {
    ConvertRows(batch, 0, n);
    in_flight_ = false;
    return;
  }
  if (workers_ == nullptr)
    workers_ = std::make_unique<WorkQueue<Chunk>>(
        AtStop::kDrain,
        [this](Chunk& c) { ConvertRows(*c.batch, c.from, c.to); }, threads);
  for (size_t from = 0; from < n; from += kRowsPerChunk)
    workers_->Push(Chunk{&batch, from, std::min(n, from + kRowsPerChunk)});
  in_flight_ = true;
}

void ScopusConverter::FinishBatch(Batch& batch, std::string& out) {
  if (in_flight_) workers_->WaitIdle();
  in_flight_ = false;
  const size_t n = batch.count;
  records_ += static_cast<int64_t>(n);
  for (size_t i = 0; i < n; ++i) {
    out += batch.texts[i];
    counts_.references += batch.counts[i].references;
    counts_.partial_references += batch.counts[i].partial_references;
  }
  batch.count = 0;
}

bool ScopusConverter::Next(std::string& out) {
  const size_t before = out.size();
  switch (step_) {
    case Step::kHeader:
      if (!Start()) return false;
      out += kPlainTextFileHeader;
      step_ = Step::kHolding;
      return true;
    case Step::kHolding: {
      // Rows are held until the layout of the references is known; a
      // fault found meanwhile comes after the rows before it.
      Batch& batch = batches_[current_];
      const bool more = ReadBatch(batch, [this](const Batch& b) {
        return vote_.pieces() < kVotePieces && b.count < kMaxHeldRows &&
               b.bytes < kMaxHeldBytes;
      });
      layout_ = vote_.Decide();
      StartBatch(batch);
      if (!more) FinishBatch(batch, out);
      if (step_ != Step::kDone) step_ = more ? Step::kRows : Step::kEnd;
      break;
    }
    case Step::kRows: {
      // The next batch is read while the workers convert the one before;
      // that one's records go out first, then a fault found reading.
      Batch& next = batches_[1 - current_];
      const bool more = ReadBatch(next, [](const Batch& b) {
        return b.count < kBatchRows && b.bytes < kBatchBytes;
      });
      FinishBatch(batches_[current_], out);
      current_ = 1 - current_;
      StartBatch(next);
      if (!more) FinishBatch(next, out);
      if (step_ != Step::kDone && !more) step_ = Step::kEnd;
      break;
    }
    case Step::kEnd:
      out += kPlainTextFileEnd;
      step_ = Step::kDone;
      return true;
    case Step::kDone:
      return false;
  }
  if (out.size() > before) return true;
  return Next(out);
}

}  // namespace lumbrak
