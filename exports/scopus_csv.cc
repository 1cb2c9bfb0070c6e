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
// Rows read and converted at a time, after the layout is decided: a few
// megabytes, so that the rows, their records and the threads' own heaps
// stay bounded (memory freed here is not given back before the end). Four
// batches are held: those on the workers and the one being read.
constexpr size_t kBatchRows = 4096;
constexpr size_t kBatchBytes = size_t{2} << 20;
// Bytes of the file read at a time, into the batch being read.
constexpr size_t kReadBytes = size_t{256} << 10;
// Threads beyond these convert no faster than the reading feeds them
// (the thread that reads finds the rows and cells at about 3 GB/s).
constexpr size_t kMaxThreads = 12;

// The bytes of a row's cells as text.
size_t CellBytes(CsvRows& rows, size_t row) {
  size_t n = 0;
  for (size_t i = 0; i < rows.cells(row); ++i) n += rows.Cell(row, i).size();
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

ScopusConverter::ScopusConverter(ByteInput& in) : reader_(in, kReadBytes) {}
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
  read_all_ = true;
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

bool ScopusConverter::ReadRow(CsvRows& rows) {
  const CsvStatus status = reader_.ReadRow(rows);
  if (status == CsvStatus::kEnd) return false;
  // The row read, or being read when it failed.
  auto at = [this] { return "row " + std::to_string(reader_.row_number()); };
  switch (status) {
    case CsvStatus::kRow:
      break;
    case CsvStatus::kEnd:
      return false;
    case CsvStatus::kUnclosedQuote:
      Fail("the quoted cell that opens in " + at() + " is never closed");
      return false;
    case CsvStatus::kRowTooLong:
      Fail(at() + " is longer than " +
           std::to_string(CsvReader::kMaxRowBytes >> 20) +
           " MB (a quoted cell that is never closed?)");
      return false;
  }
  const size_t want = columns_->count;
  const size_t have = rows.cells(rows.size() - 1);
  if (have > want) {
    // The extra cells are further funding texts after the header's last
    // Funding Text column (taken out of the row as it is converted).
    if (columns_->last_funding_text() >= 0) return true;
    Fail(at() + " has " + std::to_string(have) + " cells, the header " +
         std::to_string(want) +
         ", and no Funding Text column to take the extra ones");
  } else if (have < want) {
    Fail(at() + " has " + std::to_string(have) + " cells, fewer than the " +
         std::to_string(want) + " of the header");
  } else {
    return true;
  }
  rows.DropLastRow();
  return false;
}

template <typename More>
bool ScopusConverter::ReadBatch(Batch& batch, More more) {
  batch.rows.Clear();
  while (more(batch)) {
    if (!ReadRow(batch.rows)) return false;
  }
  return true;
}

namespace {

void RenderRow(const ScopusColumns& columns,
               const std::vector<std::string_view>& cells,
               const std::vector<std::string_view>& extra_funding,
               ReferenceLayout layout, RecordCounts* counts, std::string& out) {
  ConvertRow(columns, cells, extra_funding, layout, counts, out);
  out += kPlainTextRecordEnd;
}

// Bytes of rows a worker converts at a time (a chunk holds whole rows,
// at least one), and of a batch converted here rather than handed over.
constexpr size_t kChunkBytes = size_t{128} << 10;
constexpr size_t kBatchBytesHere = 2 * kChunkBytes;

size_t WorkerThreads() {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min(cores, kMaxThreads);
}

}  // namespace

void ScopusConverter::ConvertChunk(Batch& batch, size_t index) {
  CsvRows& rows = batch.rows;
  // Made here and put in place at the end: the chunks' strings and counts
  // lie side by side, and the threads writing them would share their cache
  // lines at every append.
  std::string text;
  text.swap(batch.texts[index]);
  text.clear();
  RecordCounts counts;
  std::vector<std::string_view> cells, extra;
  cells.reserve(columns_->count);
  const size_t want = columns_->count;
  const size_t from = batch.chunk_rows[index];
  const size_t to = batch.chunk_rows[index + 1];
  // A record is seldom longer than its row: room for all at once.
  size_t room = 0;
  for (size_t i = from; i < to; ++i) room += rows.row_bytes(i);
  text.reserve(room);
  for (size_t i = from; i < to; ++i) {
    cells.clear();
    extra.clear();
    const size_t have = rows.cells(i);
    // A longer row's extra cells come right after the last Funding Text.
    const size_t extra_from =
        have > want ? static_cast<size_t>(columns_->last_funding_text()) + 1 : have;
    const size_t extra_to = extra_from + (have > want ? have - want : 0);
    for (size_t c = 0; c < have; ++c) {
      const std::string_view v = rows.Cell(i, c);
      (c >= extra_from && c < extra_to ? extra : cells).push_back(v);
    }
    RenderRow(*columns_, cells, extra, layout_, &counts, text);
  }
  batch.texts[index].swap(text);
  batch.counts[index] = counts;
}

void ScopusConverter::StartBatch(Batch& batch) {
  const size_t n = batch.rows.size();
  batch.chunk_rows.clear();
  size_t bytes = kChunkBytes;
  for (size_t i = 0; i < n; ++i) {
    if (bytes >= kChunkBytes) {
      batch.chunk_rows.push_back(i);
      bytes = 0;
    }
    bytes += batch.rows.row_bytes(i);
  }
  batch.chunks = batch.chunk_rows.size();
  batch.chunk_rows.push_back(n);
  batch.handed = 0;
  if (batch.texts.size() < batch.chunks) batch.texts.resize(batch.chunks);
  if (batch.counts.size() < batch.chunks) batch.counts.resize(batch.chunks);
  // Each row's record depends on that row alone (and the layout, decided
  // before): workers make them side by side, and they are handed out in
  // their order.
  const size_t threads = WorkerThreads();
  if (threads <= 1 || batch.rows.bytes() < kBatchBytesHere) {
    for (size_t c = 0; c < batch.chunks; ++c) ConvertChunk(batch, c);
    batch.pending = 0;
    return;
  }
  if (workers_ == nullptr)
    workers_ = std::make_unique<WorkQueue<Chunk>>(
        AtStop::kDrain,
        [this](Chunk& c) {
          ConvertChunk(*c.batch, c.index);
          std::lock_guard<std::mutex> lock(done_mu_);
          if (--c.batch->pending == 0) done_.notify_all();
        },
        threads);
  {
    std::lock_guard<std::mutex> lock(done_mu_);
    batch.pending = batch.chunks;
  }
  for (size_t c = 0; c < batch.chunks; ++c) workers_->Push(Chunk{&batch, c});
}

void ScopusConverter::WaitBatch(Batch& batch) {
  std::unique_lock<std::mutex> lock(done_mu_);
  done_.wait(lock, [&batch] { return batch.pending == 0; });
}

bool ScopusConverter::Next(std::string& out) {
  for (;;) {
    switch (step_) {
      case Step::kHeader:
        if (!Start()) {
          step_ = Step::kDone;
          return false;
        }
        out += kPlainTextFileHeader;
        step_ = Step::kHolding;
        return true;
      case Step::kHolding: {
        // Rows are held until the layout of the references is known; a
        // fault found meanwhile comes after the rows before it.
        Batch& batch = batches_[first_];
        size_t held = 0;
        const bool more = ReadBatch(batch, [this, &held](Batch& b) {
          const size_t n = b.rows.size();
          if (n > 0) {
            held += CellBytes(b.rows, n - 1);
            if (columns_->references >= 0)
              vote_.Add(b.rows.Cell(n - 1, static_cast<size_t>(columns_->references)));
          }
          return vote_.pieces() < kVotePieces && n < kMaxHeldRows &&
                 held < kMaxHeldBytes;
        });
        if (!more) read_all_ = true;
        layout_ = vote_.Decide();
        if (batch.rows.size() > 0) {
          StartBatch(batch);
          started_ = 1;
        }
        step_ = Step::kRows;
        break;
      }
      case Step::kRows: {
        // Batches are read while the workers convert those before; their
        // records go out in order, then a fault found reading.
        while (!read_all_ && started_ < kBatches) {
          Batch& next = batches_[(first_ + started_) % kBatches];
          if (!ReadBatch(next, [](const Batch& b) {
                return b.rows.size() < kBatchRows && b.rows.bytes() < kBatchBytes;
              }))
            read_all_ = true;
          if (next.rows.size() == 0) break;
          StartBatch(next);
          ++started_;
        }
        if (started_ == 0) {
          step_ = fault_.empty() ? Step::kEnd : Step::kDone;
          break;
        }
        Batch& batch = batches_[first_];
        if (batch.handed == 0) WaitBatch(batch);
        // The chunk's text changes place with `out` when that is empty,
        // rather than being copied; its buffer comes back for a later
        // chunk.
        std::string& text = batch.texts[batch.handed];
        if (out.empty())
          out.swap(text);
        else
          out += text;
        counts_.references += batch.counts[batch.handed].references;
        counts_.partial_references += batch.counts[batch.handed].partial_references;
        if (++batch.handed == batch.chunks) {
          records_ += static_cast<int64_t>(batch.rows.size());
          batch.rows.Clear();
          first_ = (first_ + 1) % kBatches;
          --started_;
        }
        return true;
      }
      case Step::kEnd:
        out += kPlainTextFileEnd;
        step_ = Step::kDone;
        return true;
      case Step::kDone:
        return false;
    }
  }
}

}  // namespace lumbrak
