#include "exports/scopus_csv.h"

#include <utility>

#include "exports/plain_text_layout.h"

namespace lumbrak {

namespace {

// The layout of the references is decided on this many pieces, or on the
// rows held when they reach these bounds, or at the end of the file.
constexpr int64_t kVotePieces = 200;
constexpr size_t kMaxHeldRows = 64;
constexpr size_t kMaxHeldBytes = size_t{16} << 20;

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
ScopusConverter::~ScopusConverter() = default;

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

void ScopusConverter::Render(const Row& row, std::string& out) {
  const std::vector<PlainField> fields =
      ConvertRow(*columns_, row.cells, row.extra_funding, layout_, &counts_);
  ++records_;
  for (const PlainField& f : fields) {
    FieldLines lines(f.tag, out);
    for (const std::string& item : f.items) lines.Text(item);
  }
  out += kPlainTextRecordEnd;
}

bool ScopusConverter::Next(std::string& out) {
  switch (step_) {
    case Step::kHeader:
      if (!Start()) return false;
      out += kPlainTextFileHeader;
      step_ = Step::kHolding;
      return true;
    case Step::kHolding: {
      // Rows are held until the layout of the references is known; a
      // fault found meanwhile comes after the rows before it.
      const size_t before = out.size();
      size_t held_bytes = 0;
      bool more = true;
      while (vote_.pieces() < kVotePieces && held_.size() < kMaxHeldRows &&
             held_bytes < kMaxHeldBytes) {
        Row row;
        if (!ReadRow(row)) {
          more = false;
          break;
        }
        if (columns_->references >= 0)
          vote_.Add(row.cells[static_cast<size_t>(columns_->references)]);
        held_bytes += CellBytes(row.cells);
        held_.push_back(std::move(row));
      }
      layout_ = vote_.Decide();
      for (const Row& row : held_) Render(row, out);
      held_.clear();
      if (step_ != Step::kDone) step_ = more ? Step::kRows : Step::kEnd;
      if (out.size() > before) return true;
      return Next(out);
    }
    case Step::kRows:
      if (ReadRow(current_)) {
        Render(current_, out);
        return true;
      }
      if (step_ == Step::kDone) return false;
      [[fallthrough]];
    case Step::kEnd:
      out += kPlainTextFileEnd;
      step_ = Step::kDone;
      return true;
    case Step::kDone:
      break;
  }
  return false;
}

}  // namespace lumbrak
