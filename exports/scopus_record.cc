#include "exports/scopus_record.h"

#include <cstring>
#include <utility>

#include "exports/scopus_names.h"

namespace lumbrak {

namespace {

constexpr std::string_view kNoAbstract = "[No abstract available]";
constexpr std::string_view kEmailMark = "email:";
constexpr std::string_view kFundingText = "Funding Text";

// A cell of `columns` at `index`, or nothing for a missing column.
std::string_view Cell(const std::vector<std::string_view>& cells, int index) {
  if (index < 0 || static_cast<size_t>(index) >= cells.size()) return {};
  return TrimText(cells[static_cast<size_t>(index)]);
}

// One line of text: every run of line breaks and tabs becomes one blank.
std::string OneLine(std::string_view s) {
  s = TrimText(s);
  if (s.empty()) return {};
  if (std::memchr(s.data(), '\n', s.size()) == nullptr &&
      std::memchr(s.data(), '\r', s.size()) == nullptr &&
      std::memchr(s.data(), '\t', s.size()) == nullptr)
    return std::string(s);
  std::string out;
  out.reserve(s.size());
  bool gap = false;
  for (char c : s) {
    if (c == '\r' || c == '\n' || c == '\t') {
      gap = true;
      continue;
    }
    if (gap && !out.empty() && out.back() != ' ' && c != ' ') out.push_back(' ');
    gap = false;
    out.push_back(c);
  }
  return std::string(TrimText(out));
}

// The same of a string of one's own: kept as it is when it is one line
// already.
std::string OneLine(std::string&& s) {
  const std::string_view t = TrimText(s);
  if (t.size() == s.size() && s.find_first_of("\r\n\t") == std::string::npos)
    return std::move(s);
  return OneLine(t);
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return UpperAscii(a) == UpperAscii(b);
}

void Add(std::vector<PlainField>& fields, std::string_view tag,
         std::string_view value) {
  std::string v = OneLine(value);
  if (v.empty()) return;
  // Moved in: a braced list would copy the value.
  PlainField& field = fields.emplace_back();
  field.tag = tag;
  field.items.push_back(std::move(v));
}

void AddList(std::vector<PlainField>& fields, std::string_view tag,
             std::vector<std::string> items) {
  if (!items.empty()) fields.push_back({std::string(tag), std::move(items)});
}

// ISSN printed without its hyphen: NNNN-NNNN.
std::string Issn(std::string_view s) {
  if (s.size() == 8 && s.find('-') == std::string_view::npos)
    return std::string(s.substr(0, 4)) + "-" + std::string(s.substr(4));
  return std::string(s);
}

// The lines of a cell, split at its line breaks.
std::vector<std::string_view> CellLines(std::string_view cell) {
  std::vector<std::string_view> out;
  size_t from = 0;
  for (size_t i = 0; i <= cell.size(); ++i) {
    if (i == cell.size() || cell[i] == '\n' || cell[i] == '\r') {
      const std::string_view line = TrimText(cell.substr(from, i - from));
      if (!line.empty()) out.push_back(line);
      from = i + 1;
    }
  }
  return out;
}

// The AU form of a name printed in Authors with affiliations.
std::string AuFormOf(std::string_view printed) {
  const size_t comma = printed.find(", ");
  if (comma != std::string_view::npos)
    return AuthorListName(printed.substr(0, comma), printed.substr(comma + 2));
  return AuthorListName(printed);
}

std::string WithFinalDot(std::string_view s) {
  std::string out = OneLine(s);
  if (!out.empty() && out.back() != '.') out.push_back('.');
  return out;
}

}  // namespace

HeaderKind ClassifyHeader(const std::vector<std::string>& cells) {
  bool eid = false, title = false, authors = false;
  for (const std::string& c : cells) {
    const std::string_view name = TrimText(c);
    if (name == "EID") eid = true;
    if (name == "Title") title = true;
    if (name == "Authors") authors = true;
  }
  if (!eid) return HeaderKind::kNotScopus;
  return title || authors ? HeaderKind::kScopus : HeaderKind::kLocalised;
}

ScopusColumns::ScopusColumns(const std::vector<std::string>& header)
    : count(header.size()) {
  const std::pair<std::string_view, int ScopusColumns::*> names[] = {
      {"Authors", &ScopusColumns::authors},
      {"Author full names", &ScopusColumns::full_names},
      {"Author(s) ID", &ScopusColumns::author_ids},
      {"Title", &ScopusColumns::title},
      {"Year", &ScopusColumns::year},
      {"Source title", &ScopusColumns::source_title},
      {"Volume", &ScopusColumns::volume},
      {"Issue", &ScopusColumns::issue},
      {"Art. No.", &ScopusColumns::art_no},
      {"Page start", &ScopusColumns::page_start},
      {"Page end", &ScopusColumns::page_end},
      {"Page count", &ScopusColumns::page_count},
      {"Cited by", &ScopusColumns::cited_by},
      {"DOI", &ScopusColumns::doi},
      {"Affiliations", &ScopusColumns::affiliations},
      {"Authors with affiliations", &ScopusColumns::authors_with_affiliations},
      {"Abstract", &ScopusColumns::abstract},
      {"Author Keywords", &ScopusColumns::author_keywords},
      {"Index Keywords", &ScopusColumns::index_keywords},
      {"Funding Details", &ScopusColumns::funding_details},
      {"References", &ScopusColumns::references},
      {"Correspondence Address", &ScopusColumns::correspondence},
      {"Publisher", &ScopusColumns::publisher},
      {"ISSN", &ScopusColumns::issn},
      {"ISBN", &ScopusColumns::isbn},
      {"PubMed ID", &ScopusColumns::pubmed},
      {"Language of Original Document", &ScopusColumns::language},
      {"Abbreviated Source Title", &ScopusColumns::abbreviated_source},
      {"Document Type", &ScopusColumns::document_type},
      {"EID", &ScopusColumns::eid},
  };
  for (size_t i = 0; i < header.size(); ++i) {
    const std::string_view name = TrimText(header[i]);
    for (const auto& [n, member] : names)
      if (name == n && this->*member < 0) this->*member = static_cast<int>(i);
    if (name.substr(0, kFundingText.size()) == kFundingText)
      funding_texts.push_back(static_cast<int>(i));
  }
}

std::vector<PlainField> ConvertRow(const ScopusColumns& col,
                                   const std::vector<std::string_view>& cells,
                                   const std::vector<std::string_view>& extra_funding,
                                   ReferenceLayout layout,
                                   RecordCounts* counts) {
  std::vector<PlainField> f;
  f.reserve(40);
  const std::string_view type = Cell(cells, col.document_type);
  Add(f, "PT", SameLetters(type, "Book") || SameLetters(type, "Book chapter")
                   ? "B"
                   : "J");

  // Authors: the count of IDs tells the comma layouts apart.
  const int expected = col.author_ids >= 0
                           ? CountAuthorIds(Cell(cells, col.author_ids))
                           : -1;
  const std::vector<ScopusAuthor> authors =
      ReadAuthors(Cell(cells, col.authors), Cell(cells, col.full_names), expected);
  std::vector<std::string> au, af;
  for (const ScopusAuthor& a : authors) {
    au.push_back(OneLine(a.au));
    af.push_back(OneLine(a.full.empty() ? a.au : a.full));
  }

  // Addresses: one line per author, "[AF name] affiliation.", so that the
  // address stage links each to its author; else one per affiliation.
  std::vector<std::string> c1;
  const std::string_view with = Cell(cells, col.authors_with_affiliations);
  if (!with.empty()) {
    const std::vector<std::string_view> pieces = SplitText(with, ";");
    for (size_t i = 0; i < pieces.size(); ++i) {
      const AffiliatedAuthor p = SplitAffiliatedAuthor(pieces[i]);
      if (p.affiliation.empty()) continue;
      std::string name;
      if (pieces.size() == authors.size()) {
        name = af[i];
      } else {
        const std::string form = AuFormOf(p.name);
        for (size_t j = 0; j < authors.size() && name.empty(); ++j)
          if (au[j] == form) name = af[j];
        if (name.empty()) name = form;
      }
      c1.push_back("[" + OneLine(std::move(name)) + "] " +
                   WithFinalDot(p.affiliation));
    }
  } else {
    for (std::string_view a : SplitText(Cell(cells, col.affiliations), ";"))
      if (!a.empty()) c1.push_back(WithFinalDot(a));
  }
  // The authors go in once the addresses have taken their names.
  AddList(f, "AU", std::move(au));
  AddList(f, "AF", std::move(af));

  Add(f, "TI", Cell(cells, col.title));
  Add(f, "SO", UpperAscii(Cell(cells, col.source_title)));
  Add(f, "LA", Cell(cells, col.language));
  Add(f, "DT", type);
  Add(f, "DE", Cell(cells, col.author_keywords));
  Add(f, "ID", Cell(cells, col.index_keywords));
  const std::string_view abstract = Cell(cells, col.abstract);
  if (abstract != kNoAbstract) Add(f, "AB", abstract);

  AddList(f, "C1", std::move(c1));

  // Correspondence: the addresses without their e-mail parts; the e-mail
  // addresses on their own.
  std::vector<std::string> rp;
  std::string em;
  for (std::string_view line : CellLines(Cell(cells, col.correspondence))) {
    std::string address;
    for (std::string_view part : SplitText(line, ";")) {
      if (part.empty()) continue;
      if (part.substr(0, kEmailMark.size()) == kEmailMark) {
        const std::string_view mail = TrimText(part.substr(kEmailMark.size()));
        if (!mail.empty()) em += (em.empty() ? "" : "; ") + std::string(mail);
        continue;
      }
      if (!address.empty()) address += "; ";
      address += part;
    }
    if (!address.empty()) rp.push_back(OneLine(address));
  }
  AddList(f, "RP", std::move(rp));
  Add(f, "EM", em);

  std::string fu;
  for (std::string_view line : CellLines(Cell(cells, col.funding_details)))
    fu += (fu.empty() ? "" : "; ") + std::string(line);
  Add(f, "FU", fu);
  std::string fx;
  auto add_text = [&fx](std::string_view t) {
    const std::string one = OneLine(t);
    if (!one.empty()) fx += (fx.empty() ? "" : " ") + one;
  };
  for (int i : col.funding_texts) add_text(Cell(cells, i));
  for (std::string_view t : extra_funding) add_text(t);
  Add(f, "FX", fx);

  std::vector<std::string> cr;
  for (std::string_view r :
       SplitReferences(Cell(cells, col.references), layout)) {
    CitedReference c = ConvertReference(r);
    ++counts->references;
    if (!c.whole) ++counts->partial_references;
    cr.push_back(OneLine(std::move(c.text)));
  }
  const size_t references = cr.size();
  AddList(f, "CR", std::move(cr));
  if (references > 0) Add(f, "NR", std::to_string(references));
  const std::string_view cited = Cell(cells, col.cited_by);
  Add(f, "TC", cited.empty() ? "0" : cited);
  Add(f, "PU", Cell(cells, col.publisher));
  const std::string_view issn = Cell(cells, col.issn);
  Add(f, "SN", Issn(issn));
  Add(f, "BN", Cell(cells, col.isbn));
  const std::string_view abbreviated = Cell(cells, col.abbreviated_source);
  Add(f, "J9", CitedJournalKey(abbreviated.empty() ? Cell(cells, col.source_title)
                                                   : abbreviated));
  Add(f, "JI", abbreviated);
  Add(f, "PY", Cell(cells, col.year));
  Add(f, "VL", Cell(cells, col.volume));
  Add(f, "IS", Cell(cells, col.issue));
  Add(f, "BP", Cell(cells, col.page_start));
  Add(f, "EP", Cell(cells, col.page_end));
  Add(f, "AR", Cell(cells, col.art_no));
  Add(f, "DI", Cell(cells, col.doi));
  const std::string_view pages = Cell(cells, col.page_count);
  if (pages != "0") Add(f, "PG", pages);
  Add(f, "PM", Cell(cells, col.pubmed));
  Add(f, "UT", Cell(cells, col.eid));
  return f;
}

}  // namespace lumbrak
