#include "exports/tab_delimited.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exports/plain_text_layout.h"

namespace lumbrak {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kRecordTag = "PT";
constexpr std::string_view kItemSeparator = "; ";
constexpr char kTab = '\t';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
// The text a UTF-16 unit that pairs with nothing becomes (U+FFFD).
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
// Raw bytes read at a time.
constexpr size_t kChunk = size_t{1} << 16;

bool IsTagChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Writes the UTF-8 bytes of `cp` at `p`; returns the end of them.
char* AppendUtf8(uint32_t cp, char* p) {
  if (cp < 0x80) {
    *p++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *p++ = static_cast<char>(0xC0 | (cp >> 6));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *p++ = static_cast<char>(0xE0 | (cp >> 12));
    *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *p++ = static_cast<char>(0xF0 | (cp >> 18));
    *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return p;
}

// The text of a file as UTF-8, read in chunks: a UTF-16 LE file decoded,
// a UTF-8 one as it is; the byte-order mark dropped.
class Utf8Text {
 public:
  explicit Utf8Text(ByteInput& in) : in_(in), raw_(kChunk) {}

  // Appends the next decoded bytes to `out`; false at the end.
  bool More(std::string& out) {
    if (at_end_) return false;
    size_t got = in_.Read(raw_.data(), raw_.size());
    if (got == 0) {
      at_end_ = true;
      // A byte left over from the last unit, or a lone high surrogate.
      if (utf16_ && (odd_byte_ >= 0 || high_ != 0)) {
        out.append(kReplacement);
        odd_byte_ = -1;
        high_ = 0;
        return true;
      }
      return false;
    }
    std::string_view bytes(raw_.data(), got);
    if (first_) {
      first_ = false;
      // A mark cut by a tiny first read is not looked for again: the
      // readers in use hand out the whole head at once.
      if (bytes.substr(0, kUtf16LeMark.size()) == kUtf16LeMark) {
        utf16_ = true;
        bytes.remove_prefix(kUtf16LeMark.size());
      } else if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        bytes.remove_prefix(kUtf8Mark.size());
      }
    }
    if (!utf16_) {
      out.append(bytes);
      return true;
    }
    // Each unit gives at most three bytes (a pair four for two units; a
    // high surrogate left alone its three on the unit after it).
    const size_t old_size = out.size();
    out.resize(old_size + (bytes.size() / 2 + 2) * 3 + 3);
    char* p = out.data() + old_size;
    const unsigned char* u = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    if (odd_byte_ >= 0 && !bytes.empty()) {
      p = Unit(static_cast<uint16_t>(odd_byte_ | (u[0] << 8)), p);
      odd_byte_ = -1;
      i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2) {
      const uint16_t unit = static_cast<uint16_t>(u[i] | (u[i + 1] << 8));
      if (unit < 0x80 && high_ == 0) {
        *p++ = static_cast<char>(unit);
      } else {
        p = Unit(unit, p);
      }
    }
    if (i < bytes.size()) odd_byte_ = u[i];
    out.resize(static_cast<size_t>(p - out.data()));
    return true;
  }

 private:
  static char* Put(std::string_view bytes, char* p) {
    std::memcpy(p, bytes.data(), bytes.size());
    return p + bytes.size();
  }
  char* Unit(uint16_t u, char* p) {
    if (high_ != 0) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        p = AppendUtf8(0x10000 + ((uint32_t{high_} - 0xD800) << 10) + (u - 0xDC00), p);
        high_ = 0;
        return p;
      }
      p = Put(kReplacement, p);
      high_ = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      p = Put(kReplacement, p);
    } else {
      p = AppendUtf8(u, p);
    }
    return p;
  }

  ByteInput& in_;
  std::vector<char> raw_;
  bool first_ = true;
  bool utf16_ = false;
  bool at_end_ = false;
  int odd_byte_ = -1;  // the first byte of a unit cut by a chunk's end
  uint16_t high_ = 0;  // a high surrogate waiting for its low one
};

// The cells of a row, split at TAB.
void SplitCells(std::string_view row, std::vector<std::string_view>& cells) {
  cells.clear();
  for (size_t pos = 0;;) {
    const size_t tab = row.find(kTab, pos);
    if (tab == std::string_view::npos) {
      cells.push_back(row.substr(pos));
      return;
    }
    cells.push_back(row.substr(pos, tab - pos));
    pos = tab + 1;
  }
}

// The header's tags; an empty last cell (the row ended in a TAB) is no
// column.
bool HeaderTags(std::string_view row, std::vector<std::string_view>& tags) {
  SplitCells(row, tags);
  if (tags.size() > 1 && tags.back().empty()) tags.pop_back();
  if (tags.size() < 2 || tags[0] != kRecordTag) return false;
  for (std::string_view t : tags)
    if (t.size() != kTagLength || !IsTagChar(t[0]) || !IsTagChar(t[1]))
      return false;
  return true;
}

// Calls `item` with each piece of `cell` between "; "; with `brackets`,
// a separator inside [...] is text.
template <typename Item>
void SplitItems(std::string_view cell, bool brackets, Item item) {
  if (!brackets) {
    for (size_t begin = 0;;) {
      const size_t at = cell.find(kItemSeparator, begin);
      if (at == std::string_view::npos) {
        item(cell.substr(begin));
        return;
      }
      item(cell.substr(begin, at - begin));
      begin = at + kItemSeparator.size();
    }
  }
  int depth = 0;
  size_t begin = 0;
  for (size_t i = 0; i < cell.size(); ++i) {
    const char c = cell[i];
    if (brackets && c == '[') {
      ++depth;
    } else if (brackets && c == ']') {
      if (depth > 0) --depth;
    } else if (c == kItemSeparator[0] && depth == 0 &&
               cell.substr(i, kItemSeparator.size()) == kItemSeparator) {
      item(cell.substr(begin, i - begin));
      i += kItemSeparator.size() - 1;
      begin = i + 1;
    }
  }
  item(cell.substr(begin));
}

class TabDelimitedConverter final : public ExportConverter {
 public:
  explicit TabDelimitedConverter(ByteInput& in) : text_(in) {}

  bool Next(std::string& out) override {
    switch (state_) {
      case State::kHeader: {
        std::string_view row;
        if (!NextRow(&row)) return Stop();
        if (!TakeHeader(row)) {
          fault_ = "its first line is no header row of tags";
          return Stop();
        }
        out.append(kPlainTextFileHeader);
        state_ = State::kRows;
        return true;
      }
      case State::kRows: {
        std::string_view row;
        while (NextRow(&row)) {
          // Exports joined by hand: each one's header row (after its
          // byte-order mark) names the columns of the rows after it. No
          // record's first cell is "PT".
          if (TakeHeader(WithoutMark(row))) continue;
          SplitCells(row, cells_);
          if (AppendRecord(out)) return true;
        }
        if (!fault_.empty()) return Stop();
        out.append(kPlainTextFileEnd);
        state_ = State::kDone;
        return true;
      }
      case State::kDone:
        break;
    }
    return false;
  }

  const std::string& fault() const override { return fault_; }

 private:
  enum class State { kHeader, kRows, kDone };

  bool Stop() {
    state_ = State::kDone;
    return false;
  }

  // Takes `row` for the columns' tags when it is a header row.
  bool TakeHeader(std::string_view row) {
    std::vector<std::string_view> tags;
    if (!HeaderTags(row, tags)) return false;
    tags_.assign(tags.begin(), tags.end());
    // A later PT column cannot be carried: its line would open a record.
    for (size_t i = 1; i < tags_.size(); ++i)
      if (tags_[i] == kRecordTag) tags_[i].clear();
    return true;
  }

  static std::string_view WithoutMark(std::string_view row) {
    if (row.substr(0, kUtf8Mark.size()) == kUtf8Mark)
      row.remove_prefix(kUtf8Mark.size());
    return row;
  }

  // The next row that is not empty, without its line end. Line ends are
  // LF, CR LF, CR and CR CR LF: any run of CR and LF ends a row, which also
  // passes over blank rows. False at the end of the file or on a row too
  // long (fault_ then says so).
  bool NextRow(std::string_view* row) {
    size_t scanned = pos_;
    for (;;) {
      while (pos_ < buf_.size() && (buf_[pos_] == kCr || buf_[pos_] == kLf))
        ++pos_;
      const size_t end = LineEnd(std::max(scanned, pos_));
      if (end < buf_.size() || (at_end_ && end > pos_)) {
        *row = std::string_view(buf_).substr(pos_, end - pos_);
        pos_ = end;
        ++rows_;
        return true;
      }
      if (at_end_) return false;
      // The row goes on past the text decoded: keep it, read more.
      buf_.erase(0, pos_);
      scanned = end - pos_;
      pos_ = 0;
      if (buf_.size() > kMaxTabDelimitedRow) {
        fault_ = "row " + std::to_string(rows_ + 1) + " is longer than " +
                 std::to_string(kMaxTabDelimitedRow >> 20) + " MB";
        return false;
      }
      if (!text_.More(buf_)) at_end_ = true;
    }
  }

  // Where the first CR or LF from `from` on stands in buf_; its size when
  // there is none.
  size_t LineEnd(size_t from) const {
    const char* const begin = buf_.data() + from;
    const size_t n = buf_.size() - from;
    // Rows end in LF far more often than in CR alone: the CR is looked for
    // only before the LF.
    const char* lf = static_cast<const char*>(std::memchr(begin, kLf, n));
    const size_t before = lf ? static_cast<size_t>(lf - begin) : n;
    const char* cr = static_cast<const char*>(std::memchr(begin, kCr, before));
    if (cr) return from + static_cast<size_t>(cr - begin);
    return from + before;
  }

  // The record of the row in cells_; false, with nothing appended, for a
  // row whose every cell is empty.
  bool AppendRecord(std::string& out) {
    const size_t n = std::min(cells_.size(), tags_.size());
    bool any = false;
    for (size_t i = 0; i < n && !any; ++i) any = !cells_[i].empty();
    if (!any) return false;
    for (size_t i = 0; i < n; ++i) {
      const std::string_view cell = cells_[i];
      const std::string& tag = tags_[i];
      // The record's first line stands even when its cell is empty.
      if (i == 0) {
        FieldLines(tag, out).Line(cell);
        continue;
      }
      if (cell.empty() || tag.empty()) continue;
      AppendField(tag, cell, out);
    }
    out.append(kPlainTextRecordEnd);
    return true;
  }

  void AppendField(std::string_view tag, std::string_view cell,
                   std::string& out) {
    FieldLines lines(tag, out);
    switch (ShapeOf(tag)) {
      case FieldShape::kItems:
        SplitItems(cell, /*brackets=*/false,
                   [&](std::string_view item) { lines.Line(item); });
        break;
      case FieldShape::kAddresses:
        // The cell drops each address's final '.'; the plain text has
        // one (and never two).
        SplitItems(cell, /*brackets=*/true, [&](std::string_view address) {
          if (!address.empty() && address.back() == '.') {
            lines.Line(address);
          } else {
            address_.assign(address);
            address_ += '.';
            lines.Line(address_);
          }
        });
        break;
      case FieldShape::kOneLine:
        lines.Line(cell);
        break;
      case FieldShape::kWrapped:
        lines.Wrapped(cell);
        break;
    }
  }

  Utf8Text text_;
  State state_ = State::kHeader;
  std::string buf_;  // decoded text; what comes next starts at pos_
  size_t pos_ = 0;
  bool at_end_ = false;
  uint64_t rows_ = 0;  // the header row included
  std::vector<std::string> tags_;  // by column; empty: not written
  std::vector<std::string_view> cells_;
  std::string address_;  // an address with its '.' given back
  std::string fault_;
};

// The first line of `head` as UTF-8.
std::string FirstLineUtf8(std::string_view head) {
  std::string line;
  BytesInput in(head);
  Utf8Text text(in);
  while (text.More(line)) {
    const size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos) {
      line.resize(end);
      break;
    }
  }
  return line;
}

}  // namespace

bool RecognisesTabDelimited(std::string_view head) {
  // The header holds no byte that is not a tag, a TAB or a line end, so a
  // quick look at the first bytes decides most files.
  std::string_view start = head;
  if (start.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    start.remove_prefix(kUtf8Mark.size());
  } else if (start.substr(0, kUtf16LeMark.size()) == kUtf16LeMark) {
    start.remove_prefix(kUtf16LeMark.size());
    if (start.substr(0, 4) != std::string_view("P\0T\0", 4)) return false;
    start = kRecordTag;
  }
  if (start.substr(0, kRecordTag.size()) != kRecordTag) return false;
  std::vector<std::string_view> tags;
  const std::string line = FirstLineUtf8(head);
  return HeaderTags(line, tags);
}

std::unique_ptr<ExportConverter> OpenTabDelimited(ByteInput& in) {
  return std::make_unique<TabDelimitedConverter>(in);
}

}  // namespace lumbrak
