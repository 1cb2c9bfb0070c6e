#include "common/text_transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/file_name.h"
#include "common/file_system.h"
#include "common/file_writer.h"
#include "common/table.h"
#include "common/values.h"

namespace lumbrak {
namespace {

constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kEndOfFile = 0x1A;
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kBlank = ' ';
constexpr const char* kLineEnd = "\r\n";

// Text files are read and written in chunks of this size.
constexpr size_t kBufferSize = size_t{1} << 20;

ErrorReport FileReport(int code, const char* description,
                       const std::string& path, int os_error, bool retry) {
  return MakeReport(kTableSubsystem, code, description, path, os_error,
                    ChoicesFor(retry, retry));
}

// A text file read in chunks. The data ends before a 0x1A that is the last
// byte of the file; the reader never holds more than one chunk, so lines of
// any length pass through it.
class TextReader {
 public:
  TextReader() = default;
  ~TextReader() {
    if (handle_ != kNoFile) CurrentFileSystem().Close(handle_);
  }
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens `path` read-only, offering a retry when it cannot be opened.
  // False after "Default".
  bool Open(ErrorPath& errors, const std::string& path) {
    path_ = path;
    FileSystem& fs = CurrentFileSystem();
    for (;;) {
      int err = fs.Open(path, OpenMode::kRead, Locking::kNone, &handle_);
      if (err == 0) break;
      handle_ = kNoFile;
      ErrorReport r = FileReport(errc::kOpenTable, "Open error", path, err,
                                 /*retry=*/true);
      if (errors.Report(r) != ErrorChoice::kRetry) return false;
    }
    uint64_t size = 0;
    bool ordinary = false;
    if (fs.Size(handle_, &size, &ordinary) == 0 && ordinary) {
      remaining_ = static_cast<int64_t>(size);
      char last = 0;
      size_t got = 0;
      if (remaining_ > 0) {
        // A last byte that cannot be read cannot be told from data.
        int err = fs.ReadAt(handle_, size - 1, &last, 1, &got);
        if (err != 0) {
          remaining_ = 0;
          errors.Report(FileReport(errc::kRead, "Read error", path, err,
                                   /*retry=*/false));
          return false;
        }
        if (got == 1 && last == kEndOfFile) --remaining_;
      }
    } else {
      remaining_ = INT64_MAX;  // not a plain file: read to its end
    }
    // A small file needs no full chunk; two bytes are the least a line end
    // needs in view.
    buf_.resize(static_cast<size_t>(std::clamp<int64_t>(
        remaining_, 2, static_cast<int64_t>(kBufferSize))));
    errors_ = &errors;
    return true;
  }

  // At least n (1 or 2) bytes available, unless the data ends first.
  bool Ensure(size_t n) {
    while (end_ - pos_ < n) {
      if (!Refill()) return false;
    }
    return true;
  }
  bool AtEnd() { return !Ensure(1); }
  // The next byte, or -1 at the end of the data.
  int Peek() {
    if (pos_ == end_ && !Ensure(1)) return -1;
    return static_cast<unsigned char>(buf_[pos_]);
  }
  // CR LF stands at the read position.
  bool AtLineEnd() {
    return Peek() == static_cast<unsigned char>(kCr) && Ensure(2) &&
           buf_[pos_ + 1] == kLf;
  }
  void Advance(size_t n) { pos_ += n; }

  // The buffered bytes from the read position on.
  const char* data() const { return buf_.data() + pos_; }
  size_t available() const { return end_ - pos_; }

 private:
  // Keeps the unread bytes, reads more after them. False when no byte came.
  bool Refill() {
    if (remaining_ <= 0) return false;
    if (pos_ > 0) {
      std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    size_t room = buf_.size() - end_;
    if (static_cast<int64_t>(room) > remaining_)
      room = static_cast<size_t>(remaining_);
    size_t n = 0;
    int err = CurrentFileSystem().Read(handle_, buf_.data() + end_, room, &n);
    if (err != 0) {
      ErrorReport r = FileReport(errc::kRead, "Read error", path_, err,
                                 /*retry=*/false);
      remaining_ = 0;
      errors_->Report(r);
      return false;
    }
    if (n == 0) {
      remaining_ = 0;
      return false;
    }
    end_ += n;
    remaining_ -= static_cast<int64_t>(n);
    return true;
  }

  std::vector<char> buf_;
  size_t pos_ = 0;
  size_t end_ = 0;
  FileHandle handle_ = kNoFile;
  int64_t remaining_ = 0;  // data bytes of the file not yet read
  std::string path_;
  ErrorPath* errors_ = nullptr;
};

// An exported text file: its creation may be retried or given up, a failing
// write ends the export.
constexpr FileReports kExportReports{kTableSubsystem, errc::kCreateTextFile,
                                     Choices::kRetryOrDefault,
                                     Choices::kQuitOnly};

void ReportUnknownField(ErrorPath& errors, const std::string& field) {
  errors.Report(
      MakeReport(kTableSubsystem, errc::kArgument, "Argument error", field));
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

void ImportFixedWidthWith(Runtime& rt, std::string_view file,
                          const RecordTransform& transform) {
  Table& t = rt.table();
  TextReader in;
  if (!in.Open(rt, WithDefaultExtension(file, ".txt"))) return;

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
  std::string line(w, kBlank);  // the line's first W bytes
  std::string image(static_cast<size_t>(t.record_length()), kBlank);
  std::string changed;  // the image after `transform`
  size_t k = 0;         // bytes of the current line taken into `line`

  auto emit = [&]() {
    std::memset(line.data() + k, kBlank, w - k);
    if (has_memo) {
      for (const Piece& p : pieces)
        std::memcpy(image.data() + p.to, line.data() + p.from, p.width);
    } else {
      std::memcpy(image.data() + 1, line.data(), w);
    }
    if (transform) {
      // On a copy: the bytes the lines do not fill stay blank in `image`.
      changed.assign(image);
      transform(changed.data());
      AppendImage(t, changed);
    } else {
      AppendImage(t, image);
    }
    k = 0;
  };
  auto take = [&](const char* bytes, size_t n) {
    size_t m = n < w - k ? n : w - k;
    std::memcpy(line.data() + k, bytes, m);
    k += m;
  };

  while (!in.AtEnd()) {
    // One line: up to CR LF, or to the end of the data.
    for (;;) {
      if (in.available() == 0 && !in.Ensure(1)) {
        emit();  // a last line without CR LF
        return;
      }
      const char* p = in.data();
      size_t n = in.available();
      const char* cr = static_cast<const char*>(std::memchr(p, kCr, n));
      size_t run = cr ? static_cast<size_t>(cr - p) : n;
      take(p, run);
      in.Advance(run);
      if (!cr) continue;
      if (in.AtLineEnd()) {
        in.Advance(2);
        emit();
        break;
      }
      // A CR without LF is data.
      take(in.data(), 1);
      in.Advance(1);
    }
  }
}

}  // namespace lumbrak
