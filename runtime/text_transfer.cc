#include "runtime/text_transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file_name.h"
#include "base/file_system.h"
#include "base/file_writer.h"
#include "base/fixed_width_lines.h"
#include "table/key_expr.h"
#include "table/table.h"
#include "base/text_reader.h"
#include "base/values.h"

namespace lumbrak {
namespace {

constexpr char kCr = 0x0D;
constexpr char kEndOfFile = 0x1A;
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kBlank = ' ';
constexpr const char* kLineEnd = "\r\n";

// Text files are read and written in chunks of this size.
constexpr size_t kBufferSize = size_t{1} << 20;

// An exported text file: its creation may be retried or given up, a failing
// write ends the export.
constexpr FileReports kExportReports{kTableSubsystem, errc::kCreateTextFile,
                                     Choices::kRetryOrDefault,
                                     Choices::kQuitOnly};

void ReportUnknownField(ErrorPath& errors, const std::string& field) {
  errors.Report(MakeReport(kTableSubsystem, errc::kArgument,
                           errc::kArgumentError, field));
}

// The value of one field in a delimited line.
void AppendDelimitedValue(const FieldDef& f, std::string_view raw,
                          std::string& line) {
  if (f.type == 'C') {
    line += kQuote;
    line += RTrimView(raw);
    line += kQuote;
    return;
  }
  // Numeric: the stored text without its leading blanks; a blank field is
  // a zero with the field's decimal places.
  std::string_view digits = LTrimView(raw);
  if (!digits.empty()) {
    line += digits;
    return;
  }
  line += '0';
  if (f.decimals > 0) {
    line += '.';
    line.append(static_cast<size_t>(f.decimals), '0');
  }
}

// Appends a record with the given image (delete flag first) to `t`.
void AppendImage(Table& t, std::string_view image) {
  t.AppendBlank();
  t.PutRecordImage(image);
}

}  // namespace

void ExportDelimited(Runtime& rt, std::string_view file,
                     const std::vector<std::string>& fields) {
  Table& t = rt.table();
  std::vector<int> cols;
  if (fields.empty()) {
    for (int i = 0; i < static_cast<int>(t.fields().size()); ++i)
      cols.push_back(i);
  } else {
    for (const std::string& name : fields) {
      int i = t.FieldIndex(name);
      if (i < 0) {
        ReportUnknownField(rt, name);
        return;
      }
      cols.push_back(i);
    }
  }
  // Memo fields give nothing, not even a separator.
  std::vector<int> written;
  for (int i : cols)
    if (t.fields()[i].type != 'M') written.push_back(i);

  FileWriter out(&rt, kExportReports, kBufferSize);
  if (!out.Create(WithDefaultExtension(file, ".txt"))) return;
  bool any_line = false;
  std::string line;
  if (written.size() == 1 && t.KnownUnmarked() &&
      t.fields()[written[0]].type == 'C' &&
      t.fields()[written[0]].width <= kMaxKeyLength &&
      t.FieldIndex(t.IndexExpression()) == written[0]) {
    // One character field that is the controlling index's key, and no
    // record to leave out: each entry's key is the field's stored bytes,
    // so the lines come from the index alone, in its order, and no record
    // is read. The walk ends where the loop below would.
    const FieldDef& f = t.fields()[written[0]];
    bool failed = false;
    t.ForEachKey([&](std::string_view key, int64_t) {
      if (failed) return;
      line.clear();
      AppendDelimitedValue(f, key, line);
      line += kLineEnd;
      failed = !out.Write(line);
      any_line = true;
    });
    if (failed) return;
  } else {
    for (t.GoTop(); !t.Eof(); t.Skip()) {
      if (t.Deleted()) continue;
      line.clear();
      for (size_t k = 0; k < written.size(); ++k) {
        if (k > 0) line += kComma;
        AppendDelimitedValue(t.fields()[written[k]], t.Raw(written[k]), line);
      }
      line += kLineEnd;
      if (!out.Write(line)) {
        t.GoTo(t.RecCount() + 1);  // the walk's end position, as after success
        return;
      }
      any_line = true;
    }
  }
  if (any_line) out.Write(std::string_view(&kEndOfFile, 1));
  out.Close();
}

void ImportDelimited(Runtime& rt, std::string_view file) {
  Table& t = rt.table();
  TextReader in;
  if (!in.Open(rt, WithDefaultExtension(file, ".txt"))) return;

  const std::vector<FieldDef>& fields = t.fields();
  std::string image(static_cast<size_t>(t.record_length()), kBlank);
  std::string item;
  while (!in.AtEnd()) {
    image.assign(image.size(), kBlank);
    for (const FieldDef& f : fields) {
      if (f.type == 'M') continue;
      if (in.AtEnd() || in.AtLineEnd()) break;
      while (in.Peek() == kBlank) in.Advance(1);
      int stop = kComma;
      if (in.Peek() == kQuote) {
        in.Advance(1);
        stop = kQuote;
      }
      // The item: up to the stop byte or the line end. A character field
      // keeps its first `width` bytes and reads over the rest; any other
      // field reads at most `width` bytes.
      item.clear();
      const size_t width = static_cast<size_t>(f.width);
      for (;;) {
        int c = in.Peek();
        if (c < 0 || c == stop || (c == kCr && in.AtLineEnd())) break;
        if (item.size() < width) {
          item += static_cast<char>(c);
        } else if (f.type != 'C') {
          break;
        }
        in.Advance(1);
      }
      char* dst = image.data() + 1 + f.offset;
      if (f.type == 'C') {
        std::memcpy(dst, item.data(), item.size());
      } else {
        // Too wide a number leaves asterisks, without an error.
        FormatNumericField(ReadNumber(item), f.width, f.decimals, dst);
      }
      // On to the byte after the next comma, within the line.
      for (;;) {
        int c = in.Peek();
        if (c < 0 || (c == kCr && in.AtLineEnd())) break;
        in.Advance(1);
        if (c == kComma) break;
      }
    }
    // The rest of the line, then its CR LF.
    for (;;) {
      int c = in.Peek();
      if (c < 0) break;
      if (c == kCr && in.AtLineEnd()) {
        in.Advance(2);
        break;
      }
      in.Advance(1);
    }
    AppendImage(t, image);
  }
}

void ImportFixedWidth(Runtime& rt, std::string_view file) {
  ImportFixedWidthWith(rt, file, RecordTransform());
}

int64_t ImportFixedWidthWith(Runtime& rt, std::string_view file,
                             const RecordTransform& transform) {
  Table& t = rt.table();

  // The line's first W bytes are the non-memo fields one after another.
  // Without memo fields that is the record image after the delete flag.
  struct Piece {
    size_t from;  // in the line
    size_t to;    // in the record image
    size_t width;
  };
  std::vector<Piece> pieces;
  size_t w = 0;
  bool has_memo = false;
  for (const FieldDef& f : t.fields()) {
    if (f.type == 'M') {
      has_memo = true;
      continue;
    }
    pieces.push_back(
        {w, 1 + static_cast<size_t>(f.offset), static_cast<size_t>(f.width)});
    w += static_cast<size_t>(f.width);
  }
  FixedWidthLines lines(w);
  if (!lines.Open(rt, WithDefaultExtension(file, ".txt"))) return -1;
  std::string image(static_cast<size_t>(t.record_length()), kBlank);
  std::string changed;  // the image after `transform`
  while (lines.Next()) {
    if (has_memo) {
      for (const Piece& p : pieces)
        std::memcpy(image.data() + p.to, lines.line() + p.from, p.width);
    } else {
      std::memcpy(image.data() + 1, lines.line(), w);
    }
    if (!transform) {
      AppendImage(t, image);
      continue;
    }
    if (has_memo) {
      // On a copy: the bytes the lines do not fill stay blank in `image`.
      changed.assign(image);
      transform(changed.data());
      AppendImage(t, changed);
    } else {
      // The line filled every byte but the delete flag: no copy needed.
      image[0] = kBlank;
      transform(image.data());
      AppendImage(t, image);
    }
  }
  return lines.file_size();
}

}  // namespace lumbrak
