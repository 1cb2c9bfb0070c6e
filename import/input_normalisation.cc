#include "import/input_normalisation.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/field_lookup.h"
#include "base/error.h"
#include "base/file_system.h"
#include "base/file_writer.h"
#include "base/raw_file.h"
#include "runtime/text_transfer.h"
#include "base/values.h"
#include "catalogue/folder_names.h"
#include "exports/plain_text_input.h"
#include "import/unfinished_import.h"

namespace lumbrak {

namespace {

constexpr const char* kWaitText = "Processing. Please wait.";
constexpr int kNormaliseRow = 12;
constexpr int kLoadRow = 13;
constexpr int kMessageCol = 1;
constexpr std::string_view kNormaliseStage = "normalising data.txt";
constexpr std::string_view kLoadStage = "loading the line table";
constexpr std::string_view kBytes = "bytes";

// The size of a file in bytes, for progress only; 0 when unknown.
int64_t SizeForProgress(const std::string& name) {
  uint64_t size = 0;
  bool ordinary = false;
  return CurrentFileSystem().FileSize(name, &size, &ordinary) == 0 && ordinary
             ? static_cast<int64_t>(size)
             : 0;
}

// Byte-order-mark bytes of UTF-16 and UTF-8, dropped wherever they occur;
// 0xEF, the first byte of the UTF-8 mark, is kept.
constexpr bool IsDropped(unsigned char c) {
  return c == 0xFF || c == 0xFE || c == 0xED || c == 0xBB || c == 0xBF;
}

// False only when no byte of data[0, n) is one IsDropped keeps out: they
// all have the high bit set, which plain ASCII text never has.
bool MayHoldDropped(const char* data, size_t n) {
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    if ((word & kHighBits) != 0) return true;
  }
  for (; i < n; ++i)
    if (static_cast<unsigned char>(data[i]) >= 0x80) return true;
  return false;
}

// Every CR of data[0, n) has an LF right after it and every LF a CR right
// before it.
bool AllPaired(const char* data, size_t n) {
  const char* const end = data + n;
  size_t crs = 0;
  for (const char* p = data;;) {
    const char* cr = static_cast<const char*>(
        std::memchr(p, '\r', static_cast<size_t>(end - p)));
    if (cr == nullptr) break;
    if (cr + 1 == end || cr[1] != '\n') return false;
    ++crs;
    p = cr + 2;
  }
  // Each CR has its own LF after it, so every LF is paired when there are
  // no more LFs than CRs.
  size_t lfs = 0;
  for (const char* p = data;;) {
    const char* lf = static_cast<const char*>(
        std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lf == nullptr) break;
    if (++lfs > crs) return false;
    p = lf + 1;
  }
  return true;
}

// The four line-end steps, one after the other, as they are defined: a lone
// CR or a lone LF becomes CR LF (only when the block holds no CR LF yet),
// every LF gets a CR before it, and CR CR pairs shrink to one CR.
std::string LineEndSteps(std::string_view block) {
  std::string s(block);
  const bool has_pair = Contains("\r\n", s);
  if (Contains("\r", s) && !has_pair) {
    s = ReplaceAll(s, "\r", "\r\n");
  } else if (Contains("\n", s) && !has_pair) {
    s = ReplaceAll(s, "\n", "\r\n");
  }
  s = ReplaceAll(s, "\n", "\r\n");
  return ReplaceAll(s, "\r\r", "\r");
}

// data.txt as the import reads it: a failing read is reported (Retry, or
// Quit), never taken for the end of the file.
class InputFile final : public ByteInput {
 public:
  InputFile(ErrorPath& errors, FileHandle in) : errors_(errors), in_(in) {}
  size_t Read(char* buf, size_t n) override {
    const int64_t got =
        RawReadInput(errors_, in_, kInputFile, buf, static_cast<int64_t>(n));
    return got > 0 ? static_cast<size_t>(got) : 0;
  }

 private:
  ErrorPath& errors_;
  FileHandle in_;
};

// The plain text of data.txt read in large chunks and handed out a block at
// a time; a block is short only at the end of the text, as a single read of
// a regular file would be. A chunk is no larger than a small file needs
// (`size`: its bytes when it was looked at, 0 when unknown; a file that
// grew since is read in more chunks).
class BlockReader {
 public:
  BlockReader(ByteInput& in, int64_t size)
      : in_(in),
        chunk_(size > 0 ? static_cast<size_t>(std::clamp<int64_t>(
                              size, kSmallChunk, kChunk))
                        : kChunk),
        buf_(new char[chunk_]) {}

  std::string_view Next(size_t n) {
    if (end_ - pos_ < n && !at_end_) Refill(n);
    const size_t take = std::min(n, end_ - pos_);
    std::string_view v(buf_.get() + pos_, take);
    pos_ += take;
    return v;
  }

 private:
  static constexpr int64_t kChunk = 1 << 20;
  static constexpr int64_t kSmallChunk = 1 << 16;

  void Refill(size_t n) {
    std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    while (end_ < n) {
      const size_t got = in_.Read(buf_.get() + end_, chunk_ - end_);
      if (got == 0) {
        at_end_ = true;
        return;
      }
      end_ += got;
    }
  }

  ByteInput& in_;
  const size_t chunk_;
  // Left uninitialised: only bytes read into it are handed out, and zeroing
  // a chunk costs more than reading a small export.
  std::unique_ptr<char[]> buf_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
};

// data2.txt, written in large pieces. A failing create or write is reported
// on the common error path: a short data2.txt would silently drop articles.
class NormalisedFile {
 public:
  // `input_size`: the bytes of data.txt, which the output about matches.
  NormalisedFile(Runtime& rt, int64_t input_size)
      : out_(&rt,
             FileReports{kTableSubsystem, errc::kCreateTextFile,
                         Choices::kRetryOrDefault, Choices::kRetryOrDefault},
             /*buffer_bytes=*/0) {
    RawErase(kNormalisedFile);
    out_.Create(kNormalisedFile);
    buf_.reserve(static_cast<size_t>(std::clamp<int64_t>(
                     input_size + input_size / 8, 0,
                     static_cast<int64_t>(kFlushAt))) +
                 4 * kNormalisationBlock);
  }
  NormalisedFile(const NormalisedFile&) = delete;
  NormalisedFile& operator=(const NormalisedFile&) = delete;

  std::string& buffer() { return buf_; }
  void MaybeFlush() {
    if (buf_.size() >= kFlushAt) Flush();
  }
  void Close() {
    Flush();
    out_.Close();
  }

 private:
  static constexpr size_t kFlushAt = 1 << 20;

  // The blocks are normalised straight into buf_, which is written unbuffered.
  void Flush() {
    out_.Write(buf_);
    buf_.clear();
  }

  FileWriter out_;
  std::string buf_;
};

}  // namespace

size_t LoadedLineBytes(const char* line, size_t width) {
  return RTrimView(std::string_view(line, width)).size() + 2;
}

void NormaliseBlock(std::string_view read, std::string& out) {
  const size_t start = out.size();
  constexpr size_t kSize = kNormalisationBlock;
  char block[kSize];
  const size_t n = std::min(read.size(), kSize);
  std::memcpy(block, read.data(), n);
  std::memset(block + n, ' ', kSize - n);
  size_t len = kSize;
  if (MayHoldDropped(block, kSize)) {
    len = 0;
    for (size_t i = 0; i < kSize; ++i)
      if (!IsDropped(static_cast<unsigned char>(block[i])))
        block[len++] = block[i];
  }
  // A CR as the very last byte of a full block is dropped; its LF, if any,
  // starts the next block.
  if (len == kSize && block[len - 1] == '\r') --len;

  // Most blocks need no general treatment: without a CR every LF simply
  // becomes CR LF, and a block whose every CR and LF already form CR LF
  // pairs stays as it is. Both give what the four steps give.
  const char* const end = block + len;
  const bool has_cr = std::memchr(block, '\r', len) != nullptr;
  bool has_lf = std::memchr(block, '\n', len) != nullptr;
  if (!has_cr) {
    for (const char* p = block; p < end;) {
      const char* lf = static_cast<const char*>(
          std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!lf) {
        out.append(p, end);
        break;
      }
      out.append(p, lf);
      out += "\r\n";
      p = lf + 1;
    }
  } else {
    if (AllPaired(block, len)) {
      out.append(block, len);
    } else {
      out += LineEndSteps(std::string_view(block, len));
      has_lf = true;  // a CR was present, so the steps left at least one LF
    }
  }
  if (!has_lf) {
    // The rest of the line goes on as a continuation line.
    out += kContinuationMarker;
    out += "\r\n";
    out += kContinuationTag;
  }
  if (read.size() < kSize) {
    size_t last = out.size();
    while (last > start && out[last - 1] == ' ') --last;
    out.resize(last);
  }
}

void NormaliseInput(Runtime& rt) {
  Console& con = rt.con();
  con.ClearScreenAndFields();
  con.Say(kNormaliseRow, kMessageCol, kWaitText);
  con.SetConsoleOutput(false);
  Progress& progress = rt.progress();
  const int64_t input_size = SizeForProgress(kInputFile);
  progress.Stage(kNormaliseStage, input_size, kBytes);

  // A data.txt that cannot be opened or read is reported, never taken for
  // an empty or shorter export. An export of another form is read as its
  // plain text, converted as it is read; data.txt itself stays as it is.
  const FileHandle in = RawOpenInput(rt, kInputFile);
  InputFile file(rt, in);
  PlainTextInput text(file);
  // Buffers no larger than a small export needs.
  NormalisedFile out(rt, input_size);
  BlockReader reader(text, input_size);
  int64_t bytes_read = 0;
  for (;;) {
    const std::string_view read = reader.Next(kNormalisationBlock);
    NormaliseBlock(read, out.buffer());
    if (read.size() < static_cast<size_t>(kNormalisationBlock)) break;
    out.MaybeFlush();
    bytes_read += kNormalisationBlock;
    // Progress counts the bytes of data.txt, converted or not.
    progress.Advance(text.form() ? static_cast<int64_t>(text.file_bytes())
                                 : bytes_read);
  }
  RawClose(in);
  out.Close();
  // The rest of an export that stops being readable as its form is not
  // guessed at: the run stops.
  if (!text.fault().empty()) {
    // The tables of an earlier run are no longer those of data.txt.
    MarkImportBegun(rt);
    throw StopRun(std::string(kInputFile) + " cannot be read as " +
                  std::string(text.form()->name) + ": " + text.fault());
  }
  if (text.form() != nullptr)
    rt.progress().summary().input_note = NotesText(text.notes());
}

LineLayout::LineLayout(const std::vector<FieldDef>& fields, int data,
                       int tag) {
  const FieldDef& data_def = fields[static_cast<size_t>(data)];
  const FieldDef& tag_def = fields[static_cast<size_t>(tag)];
  data_at_ = 1 + static_cast<size_t>(data_def.offset);
  tag_at_ = 1 + static_cast<size_t>(tag_def.offset);
  data_width_ = static_cast<size_t>(data_def.width);
  tag_width_ = static_cast<size_t>(tag_def.width);
  tag_bytes_ = std::min<size_t>({data_width_, tag_width_, 3});
  kept_ = data_width_ > 3 ? data_width_ - 3 : 0;
  // As in the catalogue's line table.
  one_piece_ = fields.size() == 2 && data_def.offset == 0 &&
               tag_def.offset == data_def.width;
}

void LineLayout::Apply(char* image) const {
  char* data_at = image + data_at_;
  char* tag_at = image + tag_at_;
  std::memset(tag_at, ' ', tag_width_);
  std::memcpy(tag_at, data_at, tag_bytes_);
  std::memmove(data_at, data_at + (data_width_ - kept_), kept_);
  std::memset(data_at + kept_, ' ', data_width_ - kept_);
}

// The line stands at the data field, so its tag is line[0, tag_bytes_) and
// the kept data begins data_width_ - kept_ bytes in.
void LineLayout::Place(const char* line, size_t reach, char* image) const {
  const size_t from = data_width_ - kept_;
  const size_t taken = reach > from ? std::min(reach - from, kept_) : 0;
  std::memcpy(image + data_at_, line + from, taken);
  std::memset(image + data_at_ + kept_, ' ', data_width_ - kept_);
  std::memset(image + tag_at_, ' ', tag_width_);
  std::memcpy(image + tag_at_, line, tag_bytes_);
}

LoadedLines LoadLineTable(Runtime& rt) {
  rt.con().Say(kLoadRow, kMessageCol, kWaitText);
  Progress& progress = rt.progress();
  progress.Stage(kLoadStage, SizeForProgress(kNormalisedFile), kBytes);
  rt.Select(1);
  rt.Use(kLineTable);
  Table& lines = rt.table();
  lines.DeleteAll();
  lines.Pack();

  // Each line's first three characters become its tag and the rest moves to
  // the front of `data`, on each record as it is loaded.
  const LineLayout layout(lines.fields(), RequireField(rt, "data"),
                          RequireField(rt, "fieldn"));
  // Laid out as the text is, the table is not read again: the walks that
  // follow read the text, a quarter of its size.
  if (layout.one_piece()) lines.WillNotReread();
  int64_t bytes_loaded = 0;
  int64_t records = 0;
  const int64_t text_bytes =
      ImportFixedWidthWith(rt, kNormalisedFile, [&](char* image) {
        if (layout.one_piece()) {
          bytes_loaded += static_cast<int64_t>(
              LoadedLineBytes(image + 1, layout.line_width()));
          progress.Advance(bytes_loaded);
        }
        layout.Apply(image);
        ++records;
      });
  lines.GoTop();

  LoadedLines loaded;
  loaded.path = kNormalisedFile;
  loaded.lines = records;
  loaded.bytes = text_bytes;
  // Every line became a record of a table laid out as the text is.
  loaded.usable = layout.one_piece() && loaded.bytes >= 0 &&
                  lines.RecCount() == records &&
                  lines.record_length() ==
                      1 + static_cast<int64_t>(layout.line_width());
  return loaded;
}

}  // namespace lumbrak
