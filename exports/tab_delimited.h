// Web of Science "Tab-delimited" exports, read as the plain text of the
// same records.
//
// The file: a header row of tags, then one row per record; UTF-8 with or
// without its byte-order mark, or UTF-16 LE with its mark; rows end in LF, CR LF, CR alone or CR CR LF, sometimes with blank rows
// between them, and often with one TAB more at the end than the header
// has. The columns (47 to 79 of them) change with the year and the
// databases searched, so they are taken by their names in the header,
// never by position; one layout has AU twice. Cells are not quoted: a '"'
// is text. Exports joined by hand bring their own header rows (and marks)
// along: each names the columns of the rows after it.
//
// A cell holds what Plain Text gives on one or more lines: the items of
// AU, AF, BA, BF, BE, CA, GP and CR joined with "; ", the addresses of C1
// joined with "; " (the author lists in brackets at their starts hold
// "; " too) and each without its final '.', other fields on one line.
// Each row becomes one record, PT to ER, its fields in the header's order
// and laid out as Plain Text lays them out (plain_text_layout.h); a column
// whose tag is not known is kept under its tag. What a cell does not hold
// cannot come back: an abstract's paragraph breaks (it comes out as one
// line); the addresses of exports that join them with no separator at all
// (one line); a cited reference or name that itself held "; " (two lines).
#ifndef LUMBRAK_EXPORTS_TAB_DELIMITED_H_
#define LUMBRAK_EXPORTS_TAB_DELIMITED_H_

#include <cstddef>
#include <memory>
#include <string_view>

#include "exports/export_form.h"

namespace lumbrak {

// The file's first line, after a UTF-8 or UTF-16 LE byte-order mark or
// none, is a header row: two-character cells of capital letters and digits
// separated by TAB, the first of them "PT", at least two of them, and at
// most one TAB after the last. (So a damaged plain text whose first line
// is "PT<TAB>J" is not taken for one.)
bool RecognisesTabDelimited(std::string_view head);

// The longest row read: a longer one is no row of an export, and stops the
// conversion with a fault rather than fill the memory.
inline constexpr size_t kMaxTabDelimitedRow = size_t{16} << 20;

std::unique_ptr<ExportConverter> OpenTabDelimited(ByteInput& in);

}  // namespace lumbrak

#endif  // LUMBRAK_EXPORTS_TAB_DELIMITED_H_
