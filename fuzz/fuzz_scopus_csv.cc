// Scopus CSV exports: any bytes, behind one of the headers the real exports
// have or none, read through the CSV reader and converted to plain text.
// Nothing may crash; a conversion ends either with a fault or with the end
// line, and every line it gives is a field's line, a continuation line or
// a frame line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exports/csv_reader.h"
#include "exports/plain_text_input.h"
#include "fuzz/fuzz_support.h"

namespace {

// Headers of the exports seen: few columns, many, every cell quoted, a
// Funding Text column for the extra cells of longer rows.
constexpr std::string_view kHeaders[] = {
    "",
    "Authors,Author(s) ID,Title,Year,Source title,Cited by,DOI,EID\n",
    "\xEF\xBB\xBF" "Authors,Title,Year,Source title,Volume,Issue,Page start,"
    "Affiliations,Authors with affiliations,Funding Details,Funding Text 1,"
    "References,Correspondence Address,ISSN,Abbreviated Source Title,"
    "Document Type,EID\n",
    "\"Authors\",\"Author full names\",\"Author(s) ID\",\"Title\",\"Year\","
    "\"Authors with affiliations\",\"Funding Texts\",\"References\","
    "\"Page count\",\"EID\"\n",
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumbrak;
  fuzz::InputReader in(data, size);
  const uint8_t mode = in.Byte();
  const std::string file =
      std::string(kHeaders[mode % std::size(kHeaders)]) + std::string(in.Rest());

  // The reader alone, through tiny chunks.
  {
    BytesInput bytes(file);
    CsvReader reader(bytes, 1 + (mode >> 4));
    reader.SkipByteOrderMark();
    std::vector<std::string> cells;
    int64_t rows = 0;
    while (reader.ReadRow(cells) == CsvStatus::kRow) {
      Check(!cells.empty());
      Check(reader.row_number() == ++rows);
    }
  }

  BytesInput bytes(file);
  PlainTextInput text(bytes);
  std::string out;
  char buf[4096];
  for (size_t n; (n = text.Read(buf, sizeof buf)) > 0;) out.append(buf, n);
  if (text.form() == nullptr || std::string_view(text.form()->name) !=
                                    "a Scopus CSV export")
    return 0;
  if (text.fault().empty()) {
    Check(out.size() >= 3 && out.compare(out.size() - 3, 3, "EF\n") == 0);
  }
  // Every line: a tag and a blank, three blanks, or empty.
  for (size_t pos = 0; pos < out.size();) {
    size_t end = out.find('\n', pos);
    if (end == std::string::npos) end = out.size();
    const std::string_view line(out.data() + pos, end - pos);
    Check(line.empty() || line == "ER" || line == "EF" ||
          (line.size() >= 3 && (line[2] == ' ')));
    Check(line.find('\r') == std::string_view::npos);
    pos = end + 1;
  }
  return 0;
}
