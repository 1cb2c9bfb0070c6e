/*
 * Turns one CSV row into the tagged lines of a plain-text record. ScopusColumns maps the header to
 * column indexes once; ConvertRow then reads each cell through Cell, which yields nothing for an
 * absent column, and hands the values to Fields, which appends them to the output. Fields come out
 * in the order of the calls, and empty ones are skipped, so ConvertRow rarely has to test for
 * missing data. Names, affiliations and references are parsed by the helpers of scopus_names.h and
 * scopus_references.h.
 */
#include "exports/scopus_record.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "exports/plain_text_layout.h"
#include "exports/scopus_names.h"

namespace lumbrak {

namespace {

constexpr std::string_view kNoAbstract = "[No abstract available]";
constexpr std::string_view kEmailMark = "email:";
// Compared as a prefix, so that "Funding Text 1" and "Funding Texts" both match.
constexpr std::string_view kFundingText = "Funding Text";

// A cell of `columns` at `index`, or nothing for a missing column.
std::string_view Cell(const std::vector<std::string_view>& cells, int index) {
  // Covers both the -1 of an absent column and a row shorter than the header. The view returned
  // points into the caller's cell.
  if (index < 0 || static_cast<size_t>(index) >= cells.size()) return {};
  return TrimText(cells[static_cast<size_t>(index)]);
}

// One line of text: every run of line breaks and tabs becomes one blank.
// The text itself when it is one line already, else the line made in
// `scratch`.
std::string_view OneLine(std::string_view s, std::string& scratch) {
  // The result views either `s` or `scratch`, so it must be used before either of them changes.
  s = TrimText(s);
  if (s.empty()) return {};
  if (std::memchr(s.data(), '\n', s.size()) == nullptr &&
      std::memchr(s.data(), '\r', s.size()) == nullptr &&
      std::memchr(s.data(), '\t', s.size()) == nullptr)
    return s;
  scratch.clear();
  // The blank is held back until an ordinary character follows, so "a\r\n\tb" gives "a b", and
  // breaks at the start leave nothing.
  bool gap = false;
  for (char c : s) {
    if (c == '\r' || c == '\n' || c == '\t') {
      gap = true;
      continue;
    }
    // No blank is added where one already stands on either side of the break: "a\n b" gives "a b",
    // not two blanks.
    if (gap && !scratch.empty() && scratch.back() != ' ' && c != ' ')
      scratch.push_back(' ');
    gap = false;
    scratch.push_back(c);
  }
  return TrimText(scratch);
}

// Copies the result, because the view may point into the local scratch, which ends with this call.
std::string OneLine(std::string_view s) {
  std::string scratch;
  return std::string(OneLine(s, scratch));
}

// The same of a string of one's own: kept as it is when it is one line
// already.
std::string OneLine(std::string&& s) {
  // `t` views `s`, which is still intact at the last line because the move happens only on the
  // early return.
  const std::string_view t = TrimText(s);
  if (t.size() == s.size() &&
      std::none_of(s.begin(), s.end(),
                   [](char c) { return c == '\r' || c == '\n' || c == '\t'; }))
    return std::move(s);
  return OneLine(t);
}

// Bytes outside a to z stay as they are, so UTF-8 sequences survive: "Kalé" becomes "KALé".
std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return UpperAscii(a) == UpperAscii(b);
}

// The fields of a record, laid out as they are added.
class Fields {
 public:
  // Keeps a reference to `out`, which must outlive this object. The scratch string is reused from
  // field to field.
  explicit Fields(std::string& out) : out_(out) {}
  // A field of one value, left out when it is empty.
  void Add(std::string_view tag, std::string_view value) {
    const std::string_view v = OneLine(value, scratch_);
    if (v.empty()) return;
    FieldLines(tag, out_).Text(v);
  }
  // A field of one item per line, left out when it has none.
  void AddList(std::string_view tag, const std::vector<std::string>& items) {
    // Unlike Add, this neither folds line breaks nor drops empty items: the caller passes items
    // that are one line already.
    if (items.empty()) return;
    FieldLines lines(tag, out_);
    for (const std::string& item : items) lines.Text(item);
  }

 private:
  std::string& out_;
  std::string scratch_;
};

// ISSN printed without its hyphen: NNNN-NNNN.
std::string Issn(std::string_view s) {
  // "12345678" becomes "1234-5678"; a value of another length, or one with a hyphen, passes
  // unchanged.
  if (s.size() == 8 && s.find('-') == std::string_view::npos)
    return std::string(s.substr(0, 4)) + "-" + std::string(s.substr(4));
  return std::string(s);
}

// The lines of a cell, split at its line breaks.
std::vector<std::string_view> CellLines(std::string_view cell) {
  std::vector<std::string_view> out;
  size_t from = 0;
  // Runs one step past the end so that a last line without a break is closed too. The empty line
  // between \r and \n is dropped below.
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
  // A comma marks the older "Phillips, J.C." print, whose parts are known; "Hao J." has to be
  // split by its initials.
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
  // EID alone is decisive: a header with Title and Authors but no EID is still not taken as
  // Scopus. Names must match exactly, case included.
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
  // When a name occurs twice the first column wins, since a member is set only while negative.
  // Funding texts are all kept, in header order, which makes the last entry the rightmost column.
  for (size_t i = 0; i < header.size(); ++i) {
    const std::string_view name = TrimText(header[i]);
    for (const auto& [n, member] : names)
      if (name == n && this->*member < 0) this->*member = static_cast<int>(i);
    if (name.substr(0, kFundingText.size()) == kFundingText)
      funding_texts.push_back(static_cast<int>(i));
  }
}

void ConvertRow(const ScopusColumns& col,
                const std::vector<std::string_view>& cells,
                const std::vector<std::string_view>& extra_funding,
                ReferenceLayout layout, RecordCounts* counts, std::string& out) {
  Fields f(out);
  const std::string_view type = Cell(cells, col.document_type);
  // Any other type, an empty one included, gives "J".
  f.Add("PT", SameLetters(type, "Book") || SameLetters(type, "Book chapter")
                   ? "B"
                   : "J");

  // Authors: the count of IDs tells the comma layouts apart.
  const int expected = col.author_ids >= 0
                           ? CountAuthorIds(Cell(cells, col.author_ids))
                           : -1;
  const std::vector<ScopusAuthor> authors =
      ReadAuthors(Cell(cells, col.authors), Cell(cells, col.full_names), expected);
  // Entry i of both lists belongs to author i; the address matching below relies on that.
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
      // With equal counts, piece i belongs to author i, even if two authors share a form. Pieces
      // skipped for want of an affiliation still count, which keeps the indexes aligned.
      if (pieces.size() == authors.size()) {
        name = af[i];
      } else {
        const std::string form = AuFormOf(p.name);
        // Counts differ, so names are matched by their AU form, and the first author with that
        // form wins. Without a match the form itself goes in the brackets.
        for (size_t j = 0; j < authors.size() && name.empty(); ++j)
          if (au[j] == form) name = af[j];
        if (name.empty()) name = form;
      }
      c1.push_back("[" + OneLine(std::move(name)) + "] " +
                   WithFinalDot(p.affiliation));
    }
  } else {
    // This column doesn't say who belongs where, so these lines carry no bracketed name.
    for (std::string_view a : SplitText(Cell(cells, col.affiliations), ";"))
      if (!a.empty()) c1.push_back(WithFinalDot(a));
  }
  // The authors go in once the addresses have taken their names.
  f.AddList("AU", au);
  f.AddList("AF", af);

  f.Add("TI", Cell(cells, col.title));
  f.Add("SO", UpperAscii(Cell(cells, col.source_title)));
  f.Add("LA", Cell(cells, col.language));
  f.Add("DT", type);
  f.Add("DE", Cell(cells, col.author_keywords));
  f.Add("ID", Cell(cells, col.index_keywords));
  const std::string_view abstract = Cell(cells, col.abstract);
  // Only a cell that is the placeholder as a whole is left out.
  if (abstract != kNoAbstract) f.Add("AB", abstract);

  f.AddList("C1", c1);

  // Correspondence: the addresses without their e-mail parts; the e-mail
  // addresses on their own.
  std::vector<std::string> rp;
  std::string em;
  // A line "Hao J.; Department X; email: m" gives the RP item "Hao J.; Department X" and adds "m"
  // to EM. A line with nothing but e-mail parts gives no RP item.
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
  f.AddList("RP", rp);
  f.Add("EM", em);

  std::string fu;
  for (std::string_view line : CellLines(Cell(cells, col.funding_details)))
    fu += (fu.empty() ? "" : "; ") + std::string(line);
  f.Add("FU", fu);
  std::string fx;
  // Each text is folded to one line first, and empty ones are skipped, so exactly one blank is put
  // between two texts.
  auto add_text = [&fx](std::string_view t) {
    const std::string one = OneLine(t);
    if (!one.empty()) fx += (fx.empty() ? "" : " ") + one;
  };
  // The extra cells come after the header's own funding columns, as they do in the row.
  for (int i : col.funding_texts) add_text(Cell(cells, i));
  for (std::string_view t : extra_funding) add_text(t);
  f.Add("FX", fx);

  std::vector<std::string> cr;
  for (std::string_view r :
       SplitReferences(Cell(cells, col.references), layout)) {
    CitedReference c = ConvertReference(r);
    // Adds to the caller's totals, which are not reset here; `counts` must not be null. A partial
    // reference is counted in both and still written to CR.
    ++counts->references;
    if (!c.whole) ++counts->partial_references;
    cr.push_back(OneLine(std::move(c.text)));
  }
  const size_t references = cr.size();
  f.AddList("CR", cr);
  // Counts the references split out above, so NR agrees with the number of CR items; with none,
  // both fields are absent.
  if (references > 0) f.Add("NR", std::to_string(references));
  const std::string_view cited = Cell(cells, col.cited_by);
  // TC is written even for an empty cell, as "0".
  f.Add("TC", cited.empty() ? "0" : cited);
  f.Add("PU", Cell(cells, col.publisher));
  const std::string_view issn = Cell(cells, col.issn);
  f.Add("SN", Issn(issn));
  f.Add("BN", Cell(cells, col.isbn));
  const std::string_view abbreviated = Cell(cells, col.abbreviated_source);
  // Uses the same key function as the journals in CR, so that a record and the references citing
  // it can agree: "J. Mol. Biol." gives "J MOL BIOL" in both. The full title stands in when there
  // is no abbreviation.
  f.Add("J9", CitedJournalKey(abbreviated.empty() ? Cell(cells, col.source_title)
                                                   : abbreviated));
  f.Add("JI", abbreviated);
  f.Add("PY", Cell(cells, col.year));
  f.Add("VL", Cell(cells, col.volume));
  f.Add("IS", Cell(cells, col.issue));
  f.Add("BP", Cell(cells, col.page_start));
  f.Add("EP", Cell(cells, col.page_end));
  f.Add("AR", Cell(cells, col.art_no));
  f.Add("DI", Cell(cells, col.doi));
  const std::string_view pages = Cell(cells, col.page_count);
  // A count of "0" is treated like an empty cell and gives no field.
  if (pages != "0") f.Add("PG", pages);
  f.Add("PM", Cell(cells, col.pubmed));
  f.Add("UT", Cell(cells, col.eid));
}

}  // namespace lumbrak
