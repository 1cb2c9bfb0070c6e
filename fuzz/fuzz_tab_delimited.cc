// The tab-delimited reader on any file: rows of any cells, in UTF-8 with or
// without its mark or UTF-16 LE, with every kind of line end, after one of
// the header rows real exports have or any other. Read in pieces of any
// size it must give the same text as read whole; a file it takes for a
// tab-delimited export must come out as well-formed plain text (the frame,
// then lines of a header tag or continuation lines, no CR), and the import
// must find a record in it exactly when it holds a record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exports/plain_text_input.h"
#include "exports/plain_text_layout.h"
#include "exports/tab_delimited.h"
#include "fuzz/fuzz_support.h"
#include "import/record_check.h"

namespace {

using namespace lumbrak;

// Header rows of real exports: the pair's 59 columns, the 67 of an export
// of 2021, and a short one with AU twice.
constexpr std::string_view kHeaders[] = {
    "PT\tAU\tBA\tBE\tGP\tAF\tBF\tCA\tTI\tSO\tSE\tBS\tLA\tDT\tCT\tCY\tCL\tSP\t"
    "HO\tDE\tID\tAB\tC1\tRP\tEM\tRI\tOI\tFU\tFX\tCR\tNR\tTC\tZ9\tPU\tPI\tPA\t"
    "SN\tEI\tBN\tJ9\tJI\tPD\tPY\tVL\tIS\tPN\tSU\tSI\tMA\tBP\tEP\tAR\tDI\tD2\t"
    "PG\tWC\tSC\tGA\tUT",
    "PT\tAU\tBA\tBE\tGP\tAF\tBF\tCA\tTI\tSO\tSE\tBS\tLA\tDT\tCT\tCY\tCL\tSP\t"
    "HO\tDE\tID\tAB\tC1\tRP\tEM\tRI\tOI\tFU\tFX\tCR\tNR\tTC\tZ9\tU1\tU2\tPU\t"
    "PI\tPA\tSN\tEI\tBN\tJ9\tJI\tPD\tPY\tVL\tIS\tPN\tSU\tSI\tMA\tBP\tEP\tAR\t"
    "DI\tD2\tEA\tPG\tWC\tSC\tGA\tUT\tPM\tOA\tHC\tHP\tDA\t",
    "PT\tAU\tAF\tC1\tCR\tAU\tX9",
};

class SteppedInput final : public ByteInput {
 public:
  SteppedInput(std::string_view bytes, size_t step) : bytes_(bytes), step_(step) {}
  size_t Read(char* buf, size_t n) override {
    size_t take = n < step_ ? n : step_;
    if (take > bytes_.size()) take = bytes_.size();
    for (size_t i = 0; i < take; ++i) buf[i] = bytes_[i];
    bytes_.remove_prefix(take);
    return take;
  }

 private:
  std::string_view bytes_;
  size_t step_;
};

std::string Convert(ByteInput& in, const ExportForm** form, std::string* fault) {
  PlainTextInput text(in);
  std::string out;
  char buf[997];
  for (size_t got; (got = text.Read(buf, sizeof buf)) != 0;) out.append(buf, got);
  *form = text.form();
  *fault = text.fault();
  return out;
}

bool TagChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void CheckPlainText(std::string_view text, bool whole) {
  if (text.find('\r') != std::string_view::npos) abort();
  if (text.substr(0, kPlainTextFileHeader.size()) != kPlainTextFileHeader) abort();
  if (whole && !text.ends_with(kPlainTextFileEnd)) abort();
  size_t records = 0;
  for (size_t pos = kPlainTextFileHeader.size(); pos < text.size();) {
    const size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) abort();  // every line ends in LF
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line == "ER" || line == "EF") continue;
    if (line.substr(0, 3) == kContinuationIndent) continue;
    if (line.size() < 3 || !TagChar(line[0]) || !TagChar(line[1]) || line[2] != ' ')
      abort();
    if (line.substr(0, 3) == "PT ") ++records;
  }
  BytesInput again(text);
  if (ImportFindsARecord(again) != (records > 0)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader in(data, size);
  const uint8_t mode = in.Byte();
  const uint8_t choice = in.Byte();
  const std::string_view rest = in.Rest();

  // Line ends for each LF of the rest.
  constexpr std::string_view kEnds[] = {"\n", "\r\n", "\r", "\r\r\n"};
  const std::string_view line_end = kEnds[mode & 3];
  std::string header;
  if (mode & 0x20) {
    header.append(kHeaders[choice % std::size(kHeaders)]);
    header.append(line_end);
  }
  std::string rows;
  for (char c : rest) {
    if (c == '\n') {
      rows.append(line_end);
    } else {
      rows += c;
    }
  }
  std::string file;
  if (mode & 0x04) {
    // UTF-16 LE: the header's characters as units; the rows' bytes each a
    // unit, or (0x08) taken as the units' bytes.
    file = "\xFF\xFE";
    auto widen = [&file](std::string_view s) {
      for (char c : s) {
        file += c;
        file += '\0';
      }
    };
    widen(header);
    if (mode & 0x08) {
      file += rows;
    } else {
      widen(rows);
    }
  } else {
    if (mode & 0x10) file = "\xEF\xBB\xBF";
    file += header;
    file += rows;
  }

  const ExportForm* form = nullptr;
  const ExportForm* form_stepped = nullptr;
  std::string fault, fault_stepped;
  BytesInput whole(file);
  const std::string text = Convert(whole, &form, &fault);
  SteppedInput stepped(file, 1 + (choice >> 2));
  const std::string text_stepped = Convert(stepped, &form_stepped, &fault_stepped);
  if (text != text_stepped || form != form_stepped ||
      fault != fault_stepped)
    abort();
  if (form == nullptr) {
    if (text != file) abort();  // anything else passes as it is
    return 0;
  }
  // A header that another converter takes (a Scopus CSV's, perhaps one it
  // refuses as localised) is that converter's to check: its own target.
  if (form->recognises != RecognisesTabDelimited) return 0;
  if (!fault.empty()) abort();  // no fuzz input reaches the row limit
  CheckPlainText(text, /*whole=*/true);
  return 0;
}
