#include "exports/scopus_references.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "exports/scopus_names.h"

namespace lumbrak {

namespace {

constexpr size_t kJournalKeyBytes = 40;
constexpr std::string_view kAnonymous = "[Anonymous]";
constexpr std::string_view kItemSeparator = ", ";
constexpr std::string_view kReferenceSeparator = "; ";
// Where the rule to 2022 lets free text begin after the source.
constexpr std::string_view kFreeText = ". , ";
constexpr size_t kFreeTextRare = 2;  // the comma
// How a DOI is introduced: "DOI x", "DOI: x", or a link through
// "doi.org/" ("https://doi.org/", "dx.doi.org/", ...).
constexpr std::string_view kDoiWord = "DOI";
constexpr std::string_view kDoiHost = "doi.org/";
// The bytes of each searched by (FindText): the O, the slash.
constexpr size_t kDoiWordRare = 1;
constexpr size_t kDoiHostRare = 7;
// A link, and its colon.
constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";
constexpr size_t kHttpRare = 4;
constexpr size_t kHttpsRare = 5;
// What may stand before the host, longest first.
constexpr std::array<std::string_view, 6> kDoiHostPrefixes = {
    "https://dx.", "http://dx.", "https://", "http://", "dx.", ""};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "(YYYY)" at s[at].
bool IsYearAt(std::string_view s, size_t at) {
  if (at + 6 > s.size() || s[at] != '(' || s[at + 5] != ')') return false;
  for (size_t i = at + 1; i < at + 5; ++i)
    if (!IsDigit(s[i])) return false;
  return true;
}

bool EndsWithYear(std::string_view s) {
  s = TrimText(s);
  return s.size() >= 6 && IsYearAt(s, s.size() - 6);
}

bool IsUrl(std::string_view item) {
  return FindText(item, kHttp, kHttpRare) != std::string_view::npos ||
         FindText(item, kHttps, kHttpsRare) != std::string_view::npos ||
         item.substr(0, 4) == "www.";
}

bool IsEtAl(std::string_view item) {
  item = TrimText(item);
  return item == "Et al." || item == "et al." || item == "Et al" ||
         item == "et al";
}

// An item that is a cited author (or several, joined by "; ").
bool IsCitedAuthor(std::string_view item) {
  if (IsEtAl(item)) return true;
  for (size_t from = 0;;) {
    const size_t at = item.find(';', from);
    const std::string_view p = TrimText(item.substr(from, at - from));
    if (!LooksLikeInitialledName(p) && !IsEtAl(p)) return false;
    if (at == std::string_view::npos) return true;
    from = at + 1;
  }
}

// "pp. 120-125", "p. 283", "pp. E128-E139": the first page, else empty.
std::string_view PagesItem(std::string_view item) {
  item = TrimText(item);
  size_t skip = 0;
  if (item.substr(0, 3) == "pp.") skip = 3;
  else if (item.substr(0, 2) == "p.") skip = 2;
  else return {};
  std::string_view rest = TrimText(item.substr(skip));
  size_t end = 0;
  while (end < rest.size() && rest[end] != '-' && rest[end] != ' ' &&
         rest[end] != '.' && rest[end] != ',')
    ++end;
  return rest.substr(0, end);
}

// A volume or issue: short, with a digit and few letters ("435", "2",
// "28 (4)", "Suppl 2", "2019-August", "E128").
bool IsNumberItem(std::string_view item) {
  item = TrimText(item);
  if (item.empty() || item.size() > 15) return false;
  bool digit = false;
  int letters = 0;
  for (char c : item) {
    if (IsDigit(c)) digit = true;
    else if (IsLetter(c)) ++letters;
  }
  return digit && letters <= 6;
}

// The volume of a number item: "28 (4)" -> "28".
std::string_view VolumeOf(std::string_view item) {
  item = TrimText(item);
  const size_t paren = item.find(" (");
  if (paren != std::string_view::npos) item = TrimText(item.substr(0, paren));
  return item;
}

// A cited author looks like `Surname I.` in the layouts from 2023 and
// like a piece of initials (`I.,` after `Surname,`) in those before.
bool CanBeSource(std::string_view item, bool names_with_comma) {
  item = TrimText(item);
  const bool author = names_with_comma ? IsInitialsPiece(item) || IsEtAl(item)
                                       : IsCitedAuthor(item);
  return !item.empty() && !IsUrl(item) && !author && !IsNumberItem(item) &&
         PagesItem(item).empty();
}

// `Surname I` of a cited author printed `Surname I.`.
std::string CitedName(std::string_view name) {
  NameParts parts = SplitName(name);
  if (!parts.initials.empty()) {
    parts.surname += ' ';
    parts.surname += parts.initials;
  }
  return std::move(parts.surname);
}

struct Found {
  std::string author;  // empty: none
  std::string_view year;
  std::string_view source;
  std::string_view volume;
  std::string_view page;
};

// Takes a DOI out of `ref`: the identifier, and the text around it in
// `*rest` (a view of `ref`, or of `*joined` when the DOI stood inside it).
std::string TakeDoi(std::string_view ref, std::string_view* rest,
                    std::string* joined) {
  // The word: "DOI" followed by a blank or a colon.
  size_t word = FindText(ref, kDoiWord, kDoiWordRare);
  while (word != std::string_view::npos &&
         !(word + 3 < ref.size() && (ref[word + 3] == ' ' || ref[word + 3] == ':')))
    word = FindText(ref, kDoiWord, kDoiWordRare, word + 1);
  size_t host = FindText(ref, kDoiHost, kDoiHostRare);
  size_t best = std::min(word, host);
  size_t end = std::string_view::npos;
  if (best == std::string_view::npos) {
    *rest = ref;
    return {};
  }
  if (best == host) {
    end = host + kDoiHost.size();
    for (std::string_view p : kDoiHostPrefixes) {
      if (host >= p.size() && ref.substr(host - p.size(), p.size()) == p) {
        best = host - p.size();
        break;
      }
    }
  } else {
    end = word + kDoiWord.size();
    if (ref[end] == ':') ++end;
  }
  while (end < ref.size() && ref[end] == ' ') ++end;
  const size_t id_from = end;
  while (end < ref.size() && ref[end] != ' ' && ref[end] != ';') ++end;
  std::string_view id = ref.substr(id_from, end - id_from);
  while (!id.empty() && (id.back() == '.' || id.back() == ',')) id.remove_suffix(1);
  if (id.empty()) {
    *rest = ref;
    return {};
  }
  std::string_view before = ref.substr(0, best);
  while (!before.empty() && (before.back() == ' ' || before.back() == ','))
    before.remove_suffix(1);
  std::string_view after = ref.substr(end);
  while (!after.empty() && (after.front() == ' ' || after.front() == ',' ||
                            after.front() == '.'))
    after.remove_prefix(1);
  if (after.empty() || before.empty()) {
    *rest = after.empty() ? before : after;
  } else {
    joined->assign(before);
    joined->append(kItemSeparator);
    joined->append(after);
    *rest = *joined;
  }
  return std::string(id);
}

// 2023 on: authors, title, source, volume, issue, pages, "(YYYY)".
Found ReadYearLast(std::string_view ref) {
  Found f;
  // Kept by each thread, with its room, from reference to reference.
  thread_local std::vector<std::string_view> items;
  SplitText(ref, kItemSeparator, items);
  const std::string_view last = items.back();
  f.year = last.substr(1, 4);
  items.pop_back();
  size_t first = 0;
  while (first < items.size() && IsCitedAuthor(items[first])) ++first;
  if (first > 0 && !IsEtAl(items[0]))
    f.author = CitedName(TrimText(items[0].substr(0, items[0].find(';'))));
  // Volume, issue and pages from the end; the source is the item before.
  size_t end = items.size();
  while (end > first &&
         (IsNumberItem(items[end - 1]) || !PagesItem(items[end - 1]).empty())) {
    --end;
  }
  for (size_t i = end; i < items.size(); ++i) {
    const std::string_view page = PagesItem(items[i]);
    if (!page.empty()) {
      if (f.page.empty()) f.page = page;
    } else if (f.volume.empty()) {
      f.volume = VolumeOf(items[i]);
    }
  }
  if (end > first && CanBeSource(items[end - 1], false)) f.source = items[end - 1];
  return f;
}

// To 2022: authors (`Surname, I.`), a title, "(YYYY)", the source, volume
// (issue), pages, free text after ". , ".
Found ReadYearInside(std::string_view ref) {
  Found f;
  size_t at = std::string_view::npos;
  for (size_t p = ref.find('('); p != std::string_view::npos;
       p = ref.find('(', p + 1)) {
    if (IsYearAt(ref, p) && (p == 0 || ref[p - 1] == ' ') &&
        (p + 6 == ref.size() || ref[p + 6] == ' ' || ref[p + 6] == ',')) {
      at = p;
      break;
    }
  }
  std::string_view before =
      TrimText(at == std::string_view::npos ? ref : ref.substr(0, at));
  while (!before.empty() && before.back() == ',') before.remove_suffix(1);
  thread_local std::vector<std::string_view> pieces;
  SplitText(before, kItemSeparator, pieces);
  if (!pieces.empty() && !pieces[0].empty()) {
    if (pieces.size() > 1 && IsInitialsPiece(pieces[1])) {
      f.author = CitedName(std::string(pieces[0]) + " " + std::string(pieces[1]));
    } else if (LooksLikeInitialledName(pieces[0])) {
      f.author = CitedName(pieces[0]);
    } else if (pieces.size() > 1 || at == std::string_view::npos ||
               std::count(pieces[0].begin(), pieces[0].end(), ' ') < 4) {
      // A name of one word (an organisation, say); a lone long piece
      // before the year is a title.
      f.author = std::string(pieces[0]);
    }
  }
  if (at == std::string_view::npos) return f;
  f.year = ref.substr(at + 1, 4);
  std::string_view after = ref.substr(at + 6);
  const size_t free = FindText(after, kFreeText, kFreeTextRare);
  if (free != std::string_view::npos) after = after.substr(0, free);
  // "(2016), MIT Press" as "(2016) MIT Press"; "(2018), pp. ..." has no
  // source.
  if (!after.empty() && after.front() == ',') after.remove_prefix(1);
  thread_local std::vector<std::string_view> items;
  SplitText(after, kItemSeparator, items);
  if (CanBeSource(items[0], true)) f.source = items[0];
  for (size_t i = f.source.empty() ? 0 : 1; i < items.size(); ++i) {
    if (items[i].empty()) break;
    const std::string_view page = PagesItem(items[i]);
    if (!page.empty()) {
      f.page = page;
      break;
    }
    if (IsNumberItem(items[i])) {
      if (f.volume.empty()) f.volume = VolumeOf(items[i]);
    } else {
      break;
    }
  }
  return f;
}

}  // namespace

std::string CitedJournalKey(std::string_view source) {
  // Written in place: the key is never longer than the source.
  std::string out(source.size(), '\0');
  size_t n = 0;
  bool blank = false;
  for (char c : source) {
    // A double quote would end the vertex label it stands in (Pajek has
    // no escape for it): dropped with the dots and commas.
    if (c == '.' || c == ',' || c == '"') continue;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = n > 0;
      continue;
    }
    if (blank) out[n++] = ' ';
    blank = false;
    out[n++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  out.resize(n);
  if (out.size() > kJournalKeyBytes) {
    size_t cut = kJournalKeyBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out;
}

void ReferenceLayoutVote::Add(std::string_view cell) {
  if (TrimText(cell).empty()) return;
  for (std::string_view piece : SplitText(cell, kReferenceSeparator)) {
    if (piece.empty()) continue;
    ++pieces_;
    if (piece.find(',') == std::string_view::npos &&
        LooksLikeInitialledName(piece))
      ++lone_names_;
  }
}

ReferenceLayout ReferenceLayoutVote::Decide() const {
  return pieces_ > 0 && lone_names_ * 4 >= pieces_
             ? ReferenceLayout::kAuthorsBySemicolon
             : ReferenceLayout::kAuthorsByComma;
}

std::vector<std::string_view> SplitReferences(std::string_view cell,
                                              ReferenceLayout layout) {
  std::vector<std::string_view> out;
  cell = TrimText(cell);
  if (cell.empty()) return out;
  if (layout == ReferenceLayout::kAuthorsByComma) {
    for (std::string_view r : SplitText(cell, kReferenceSeparator))
      if (!r.empty()) out.push_back(r);
    return out;
  }
  // 2026: a reference ends only after its "(YYYY)".
  size_t from = 0;
  for (size_t at = cell.find(kReferenceSeparator); at != std::string_view::npos;
       at = cell.find(kReferenceSeparator, at + 1)) {
    if (EndsWithYear(cell.substr(from, at - from))) {
      const std::string_view r = TrimText(cell.substr(from, at - from));
      if (!r.empty()) out.push_back(r);
      from = at + kReferenceSeparator.size();
    }
  }
  const std::string_view r = TrimText(cell.substr(from));
  if (!r.empty()) out.push_back(r);
  return out;
}

CitedReference ConvertReference(std::string_view reference) {
  std::string_view rest;
  std::string joined;
  const std::string doi = TakeDoi(TrimText(reference), &rest, &joined);
  const std::string_view ref = TrimText(rest);
  Found f;
  if (!ref.empty())
    f = EndsWithYear(ref) ? ReadYearLast(ref) : ReadYearInside(ref);
  const std::string journal = CitedJournalKey(f.source);
  CitedReference out;
  if (f.author.empty())
    out.text = kAnonymous;
  else
    out.text = std::move(f.author);
  if (!f.year.empty()) {
    out.text.append(", ").append(f.year);
    if (!journal.empty()) {
      out.text.append(", ").append(journal);
      if (!f.volume.empty()) out.text.append(", V").append(f.volume);
      if (!f.page.empty()) out.text.append(", P").append(f.page);
    }
  }
  if (!doi.empty()) out.text.append(", DOI ").append(doi);
  out.whole = !f.year.empty() && !journal.empty();
  return out;
}

}  // namespace lumbrak
