// One row of a Scopus CSV export as the fields of a plain-text record:
// the columns found by their English names in the header, and the rules
// that turn each into the tag and the items Web of Science gives.
#ifndef LUMBRAK_EXPORTS_SCOPUS_RECORD_H_
#define LUMBRAK_EXPORTS_SCOPUS_RECORD_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exports/scopus_references.h"

namespace lumbrak {

enum class HeaderKind {
  kNotScopus,  // no EID column
  kScopus,     // EID and Title or Authors
  kLocalised,  // EID, but neither Title nor Authors: another language
};
HeaderKind ClassifyHeader(const std::vector<std::string>& cells);

// Where the columns stand; -1 for a column the export does not have.
struct ScopusColumns {
  int authors = -1, full_names = -1, author_ids = -1, title = -1, year = -1;
  int source_title = -1, volume = -1, issue = -1, art_no = -1;
  int page_start = -1, page_end = -1, page_count = -1, cited_by = -1;
  int doi = -1, affiliations = -1, authors_with_affiliations = -1;
  int abstract = -1, author_keywords = -1, index_keywords = -1;
  int funding_details = -1, references = -1, correspondence = -1;
  int publisher = -1, issn = -1, isbn = -1, pubmed = -1, language = -1;
  int abbreviated_source = -1, document_type = -1, eid = -1;
  std::vector<int> funding_texts;  // "Funding Text 1", "Funding Texts", ...
  size_t count = 0;                // cells of the header

  explicit ScopusColumns(const std::vector<std::string>& header);
  // The last "Funding Text" column: the extra cells of a longer row are
  // further funding texts right after it. -1 when there is none.
  int last_funding_text() const {
    return funding_texts.empty() ? -1 : funding_texts.back();
  }
};

struct RecordCounts {
  int64_t references = 0;
  int64_t partial_references = 0;  // not read whole
};

// The plain text of one row's record, its fields from PT to UT (the
// caller adds the line that ends it), appended to `out`. `cells` holds the
// header's columns in its order, with `extra_funding` further funding
// texts (the cells a longer row has beyond the header, taken out of it).
void ConvertRow(const ScopusColumns& columns,
                const std::vector<std::string_view>& cells,
                const std::vector<std::string_view>& extra_funding,
                ReferenceLayout layout, RecordCounts* counts, std::string& out);

}  // namespace lumbrak

#endif  // LUMBRAK_EXPORTS_SCOPUS_RECORD_H_
