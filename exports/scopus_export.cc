#include "exports/scopus_export.h"

#include <utility>

namespace lumbrak {

namespace {

constexpr std::string_view kOpening = "FN Scopus\nVR 1.0\n";
constexpr std::string_view kClosing = "EF\n";
constexpr std::string_view kRecordEnd = "ER\n\n";
// The layout of the references is decided on this many pieces, or on the
// rows held when they reach these bounds, or at the end of the file.
constexpr int64_t kVotePieces = 200;
constexpr size_t kMaxHeldRows = 64;
constexpr size_t kMaxHeldBytes = size_t{16} << 20;

// Plain Text wraps a field of one value at 72 characters after the tag;
// the lists, the abstract and the addresses stand one item to a line.
constexpr size_t kWrapColumns = 72;
bool IsUnwrapped(std::string_view tag) {
  for (std::string_view t : {"AU", "AF", "C1", "RP", "CR", "AB"})
    if (tag == t) return true;
  return false;
}

size_t Characters(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

void AppendWrapped(std::string_view text, std::string& out) {
  // Greedy: words while the line holds them; a word longer than a line
  // stands alone on its line.
  size_t line_chars = 0;
  bool first_word = true;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j == i) break;
    const std::string_view word = text.substr(i, j - i);
    const size_t w = Characters(word);
    if (!first_word && line_chars + 1 + w > kWrapColumns) {
      out += "\n   ";
      line_chars = 0;
    } else if (!first_word) {
      out.push_back(' ');
      ++line_chars;
    }
    out += word;
    line_chars += w;
    first_word = false;
    i = j;
  }
}

int64_t CellBytes(const std::vector<std::string>& cells) {
  int64_t n = 0;
  for (const std::string& c : cells) n += static_cast<int64_t>(c.size());
  return n;
}

}  // namespace

HeaderKind ClassifyFileStart(std::string_view head) {
  StringSource source{std::string(head)};
  CsvReader reader(source, head.size() + 4);
  reader.SkipByteOrderMark();
  std::vector<std::string> cells;
  const CsvStatus status = reader.ReadRow(cells);
  if (status != CsvStatus::kRow && status != CsvStatus::kUnclosedQuote)
    return HeaderKind::kNotScopus;
  return ClassifyHeader(cells);
}

ScopusConverter::ScopusConverter(ByteSource& source) : reader_(source) {}
ScopusConverter::~ScopusConverter() = default;

void ScopusConverter::Fail(int64_t row, std::string what) {
  failure_row_ = row;
  failure_ = "row " + std::to_string(row) + ": " + std::move(what);
  ended_ = true;
}

HeaderKind ScopusConverter::Start() {
  reader_.SkipByteOrderMark();
  const CsvStatus status = reader_.ReadRow(cells_);
  if (status != CsvStatus::kRow) {
    ended_ = true;
    return HeaderKind::kNotScopus;
  }
  const HeaderKind kind = ClassifyHeader(cells_);
  if (kind == HeaderKind::kScopus) {
    columns_ = std::make_unique<ScopusColumns>(cells_);
  } else {
    ended_ = true;
  }
  return kind;
}

bool ScopusConverter::ReadRow(Row& row) {
  switch (reader_.ReadRow(row.cells)) {
    case CsvStatus::kRow:
      break;
    case CsvStatus::kEnd:
      return false;
    case CsvStatus::kUnclosedQuote:
      Fail(reader_.row_number(), "a quoted cell is never closed");
      return false;
    case CsvStatus::kRowTooLong:
      Fail(reader_.row_number(),
           "the row runs on beyond " +
               std::to_string(CsvReader::kMaxRowBytes >> 20) +
               " MB (a quoted cell that is never closed?)");
      return false;
    case CsvStatus::kReadError:
      Fail(reader_.row_number(), "the file cannot be read (error " +
                                     std::to_string(reader_.read_error()) + ")");
      return false;
  }
  row.extra_funding.clear();
  const size_t want = columns_->count;
  const size_t have = row.cells.size();
  if (have > want) {
    // A longer row: its extra cells are further funding texts after the
    // header's last Funding Text column.
    const int last = columns_->last_funding_text();
    if (last < 0) {
      Fail(reader_.row_number(),
           std::to_string(have) + " cells, the header " + std::to_string(want) +
               ", and no Funding Text column to take the extra ones");
      return false;
    }
    const size_t extra = have - want;
    const auto from = row.cells.begin() + last + 1;
    for (auto it = from; it != from + static_cast<std::ptrdiff_t>(extra); ++it)
      row.extra_funding.push_back(std::move(*it));
    row.cells.erase(from, from + static_cast<std::ptrdiff_t>(extra));
  } else if (have < want) {
    Fail(reader_.row_number(), std::to_string(have) +
                                   " cells, fewer than the " +
                                   std::to_string(want) + " of the header");
    return false;
  }
  return true;
}

void ScopusConverter::Render(const Row& row, std::string& out) {
  RecordCounts counts;
  const std::vector<PlainField> fields =
      ConvertRow(*columns_, row.cells, row.extra_funding, layout_, &counts);
  counts_.records += 1;
  counts_.references += counts.references;
  counts_.partial_references += counts.partial_references;
  for (const PlainField& f : fields) {
    const bool unwrapped = IsUnwrapped(f.tag);
    for (size_t i = 0; i < f.items.size(); ++i) {
      out += i == 0 ? f.tag + " " : std::string("   ");
      if (unwrapped) out += f.items[i];
      else AppendWrapped(f.items[i], out);
      out.push_back('\n');
    }
  }
  out += kRecordEnd;
}

bool ScopusConverter::Next(std::string& out) {
  if (columns_ == nullptr || closed_) return false;
  if (!started_) {
    started_ = true;
    out += kOpening;
  }
  if (!decided_) {
    // Rows are held until the layout of the references is known.
    size_t held_bytes = 0;
    while (!ended_ && vote_.pieces() < kVotePieces &&
           held_.size() < kMaxHeldRows && held_bytes < kMaxHeldBytes) {
      Row row;
      if (!ReadRow(row)) {
        ended_ = true;
        break;
      }
      if (columns_->references >= 0)
        vote_.Add(row.cells[static_cast<size_t>(columns_->references)]);
      held_bytes += static_cast<size_t>(CellBytes(row.cells));
      held_.push_back(std::move(row));
    }
    decided_ = true;
    layout_ = vote_.Decide();
    for (const Row& row : held_) Render(row, out);
    held_.clear();
  } else if (!ended_) {
    if (ReadRow(current_)) {
      Render(current_, out);
    } else {
      ended_ = true;
    }
  }
  if (ended_) {
    closed_ = true;
    if (!failed()) out += kClosing;
    return false;
  }
  return true;
}

}  // namespace lumbrak
