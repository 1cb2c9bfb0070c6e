#include "exports/scopus_names.h"

#include <cstddef>
#include <cstring>

namespace lumbrak {

namespace {

constexpr std::string_view kNoAuthor = "[No author name available]";

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsSmall(char c) { return c >= 'a' && c <= 'z'; }
// The first byte of a UTF-8 letter outside ASCII (an accented capital of
// an initial, say); its continuation bytes follow it.
bool IsNonAsciiLead(char c) { return static_cast<unsigned char>(c) >= 0xC0; }
bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (IsSmall(c)) c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The tokens of a name, split at blanks.
void Tokens(std::string_view s, std::vector<std::string_view>& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlankByte(s[i])) ++i;
    const size_t from = i;
    while (i < s.size() && !IsBlankByte(s[i])) ++i;
    if (i > from) out.push_back(s.substr(from, i - from));
  }
}

// Strips a trailing ` (12345)` (the author's ID) from a full name.
std::string_view WithoutId(std::string_view name) {
  name = TrimText(name);
  if (!name.empty() && name.back() == ')') {
    const size_t open = name.rfind('(');
    if (open != std::string_view::npos) {
      bool digits = open + 2 < name.size();
      for (size_t i = open + 1; i + 1 < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') digits = false;
      if (digits) return TrimText(name.substr(0, open));
    }
  }
  return name;
}

std::string Initials(std::string_view token) {
  std::string out;
  for (char c : token)
    if (c != '.' && c != '-' && !IsBlankByte(c)) out.push_back(c);
  return UpperAscii(out);
}

std::string SuffixText(std::string_view token) {
  std::string out;
  for (char c : token)
    if (c != '.') out.push_back(c);
  return out;
}

void AddSuffix(std::vector<ScopusAuthor>& authors, std::string_view suffix) {
  if (authors.empty()) return;
  authors.back().au += " " + SuffixText(suffix);
}

}  // namespace

size_t FindText(std::string_view s, std::string_view what, size_t rare,
                size_t from) {
  const size_t n = what.size();
  if (n == 0 || rare >= n || s.size() < n || from > s.size() - n)
    return std::string_view::npos;
  const char* p = s.data() + from + rare;
  const char* const last = s.data() + (s.size() - n) + rare;
  while (p <= last) {
    p = static_cast<const char*>(
        std::memchr(p, what[rare], static_cast<size_t>(last - p) + 1));
    if (p == nullptr) break;
    const size_t at = static_cast<size_t>(p - s.data()) - rare;
    if (std::memcmp(s.data() + at, what.data(), n) == 0) return at;
    ++p;
  }
  return std::string_view::npos;
}

void SplitText(std::string_view s, std::string_view sep,
               std::vector<std::string_view>& out) {
  out.clear();
  size_t from = 0;
  for (;;) {
    const size_t at = s.find(sep, from);
    if (at == std::string_view::npos) {
      out.push_back(TrimText(s.substr(from)));
      return;
    }
    out.push_back(TrimText(s.substr(from, at - from)));
    from = at + sep.size();
  }
}

std::vector<std::string_view> SplitText(std::string_view s,
                                        std::string_view sep) {
  std::vector<std::string_view> out;
  SplitText(s, sep, out);
  return out;
}

bool IsInitials(std::string_view token) {
  token = TrimText(token);
  if (token.empty() || IsNameSuffix(token)) return false;
  bool marked = false;  // a dot or a hyphen seen
  size_t i = 0;
  while (i < token.size()) {
    // One initial: a capital (ASCII, or a letter outside ASCII), one
    // small letter before a dot at most (`Yu.`, `Ch.`), then a dot, a
    // hyphen or the end.
    if (IsCapital(token[i])) {
      ++i;
    } else if (IsNonAsciiLead(token[i])) {
      ++i;
      while (i < token.size() && IsContinuation(token[i])) ++i;
    } else {
      return false;
    }
    if (i < token.size() && IsSmall(token[i])) {
      ++i;
      if (i == token.size() || token[i] != '.') return false;
    }
    bool separated = false;
    while (i < token.size() && (token[i] == '.' || token[i] == '-')) {
      ++i;
      separated = marked = true;
    }
    // `D. P.`: initials a blank apart.
    while (separated && i < token.size() && token[i] == ' ') ++i;
    if (!separated && i < token.size()) return false;
  }
  return marked;
}

bool IsInitialsPiece(std::string_view piece) {
  piece = TrimText(piece);
  return IsInitials(piece) || (piece.size() == 1 && IsCapital(piece[0]));
}

bool IsNameSuffix(std::string_view token) {
  token = TrimText(token);
  // Most tokens are none: told by their length and first letter.
  if (token.size() < 2 || token.size() > 4 ||
      (token[0] != 'J' && token[0] != 'S' && token[0] != 'I'))
    return false;
  for (std::string_view s : {"Jr.", "Jr", "Sr.", "Sr", "Jnr.", "II", "III", "IV"})
    if (token == s) return true;
  return false;
}

bool LooksLikeInitialledName(std::string_view s) {
  // Initials hold a dot or a hyphen.
  if (s.empty()) return false;
  if (std::memchr(s.data(), '.', s.size()) == nullptr &&
      std::memchr(s.data(), '-', s.size()) == nullptr)
    return false;
  // Tokens from the end: suffixes, then initials (at least one), then the
  // surname's words, which hold no digit and do not end in a dot (`Weld.
  // J.` is a journal), five at most.
  s = TrimText(s);
  size_t end = s.size();
  auto previous = [&s](size_t& e) {
    while (e > 0 && IsBlankByte(s[e - 1])) --e;
    size_t b = e;
    while (b > 0 && !IsBlankByte(s[b - 1])) --b;
    const std::string_view t = s.substr(b, e - b);
    e = b;
    return t;
  };
  std::string_view t = previous(end);
  while (IsNameSuffix(t) && end > 0) t = previous(end);
  if (end == 0 || !IsInitials(t)) return false;
  size_t before = end;
  t = previous(before);
  while (IsInitials(t) && before > 0) {
    end = before;
    t = previous(before);
  }
  // `t` is the last word of the surname; `end` its end.
  int words = 0;
  for (size_t e = end; e > 0;) {
    const std::string_view w = previous(e);
    if (w.empty()) break;
    if (++words > 5 || w.back() == '.') return false;
    for (char c : w)
      if ((c >= '0' && c <= '9') || c == ':' || c == '(' || c == ')')
        return false;
  }
  return words > 0;
}

NameParts SplitName(std::string_view name) {
  name = TrimText(name);
  // Kept by each thread, with its room, from name to name.
  thread_local std::vector<std::string_view> tokens;
  Tokens(name, tokens);
  NameParts parts;
  size_t end = tokens.size();
  while (end > 1 && IsNameSuffix(tokens[end - 1])) {
    parts.suffix = SuffixText(tokens[end - 1]) +
                   (parts.suffix.empty() ? "" : " " + parts.suffix);
    --end;
  }
  size_t first_initial = end;
  while (first_initial > 1 && IsInitials(tokens[first_initial - 1]))
    --first_initial;
  if (first_initial == end) {
    parts.surname = std::string(name);
    parts.suffix.clear();
    return parts;
  }
  const char* const base = name.data();
  parts.surname = std::string(TrimText(name.substr(
      0, static_cast<size_t>(tokens[first_initial].data() - base))));
  for (size_t i = first_initial; i < end; ++i) parts.initials += Initials(tokens[i]);
  return parts;
}

std::string AuthorListName(std::string_view name) {
  const NameParts parts = SplitName(name);
  if (parts.initials.empty()) return parts.surname;
  std::string out = parts.surname + ", " + parts.initials;
  if (!parts.suffix.empty()) out += " " + parts.suffix;
  return out;
}

std::string AuthorListName(std::string_view surname,
                           std::string_view initials) {
  surname = TrimText(surname);
  const std::string i = Initials(initials);
  if (i.empty()) return std::string(surname);
  return std::string(surname) + ", " + i;
}

std::vector<ScopusAuthor> ReadAuthors(std::string_view authors,
                                      std::string_view full_names,
                                      int expected) {
  std::vector<ScopusAuthor> out;
  authors = TrimText(authors);
  if (authors.empty() || authors == kNoAuthor) return out;
  if (authors.find(';') != std::string_view::npos) {
    // `Surname I.; Surname I.` or `I., Surname, Given; ...`.
    for (std::string_view piece : SplitText(authors, ";")) {
      if (piece.empty()) continue;
      if (IsNameSuffix(piece)) {
        AddSuffix(out, piece);
        continue;
      }
      const std::vector<std::string_view> sub = SplitText(piece, ",");
      if (sub.size() >= 2 && IsInitials(sub[0]) && !sub[1].empty()) {
        ScopusAuthor a;
        a.au = AuthorListName(sub[1], sub[0]);
        a.full = std::string(sub[1]) + ", ";
        if (sub.size() >= 3) {
          // The given names as printed, commas and all.
          a.full += std::string(TrimText(piece.substr(
              static_cast<size_t>(sub[2].data() - piece.data()))));
        } else {
          a.full += std::string(sub[0]);
        }
        out.push_back(std::move(a));
      } else {
        out.push_back({AuthorListName(piece), ""});
      }
    }
  } else {
    const std::vector<std::string_view> pieces = SplitText(authors, ",");
    int names = 0;
    bool initials_alone = false;
    for (std::string_view p : pieces) {
      if (!IsNameSuffix(p)) ++names;
      if (IsInitialsPiece(p)) initials_alone = true;
    }
    const bool one_piece_each =
        expected >= 0 ? names == expected : !initials_alone;
    for (size_t i = 0; i < pieces.size();) {
      const std::string_view p = pieces[i];
      if (IsNameSuffix(p)) {
        AddSuffix(out, p);
        ++i;
      } else if (one_piece_each) {
        out.push_back({AuthorListName(p), ""});
        ++i;
      } else if (i + 1 < pieces.size() && IsInitialsPiece(pieces[i + 1])) {
        // `Surname, I.`: a name ends at its piece of initials.
        out.push_back({AuthorListName(p, pieces[i + 1]), ""});
        i += 2;
      } else {
        // No piece of initials follows: a name of one word.
        out.push_back({std::string(p), ""});
        ++i;
      }
    }
  }
  // Full names, where the export gives them one for one.
  if (!TrimText(full_names).empty()) {
    const std::vector<std::string_view> full = SplitText(full_names, ";");
    if (full.size() == out.size()) {
      for (size_t i = 0; i < out.size(); ++i)
        if (out[i].full.empty()) out[i].full = std::string(WithoutId(full[i]));
    }
  }
  return out;
}

int CountAuthorIds(std::string_view ids) {
  int n = 0;
  for (std::string_view p : SplitText(ids, ";"))
    if (!p.empty() && p[0] >= '0' && p[0] <= '9') ++n;
  return n;
}

AffiliatedAuthor SplitAffiliatedAuthor(std::string_view piece) {
  piece = TrimText(piece);
  const size_t c1 = piece.find(", ");
  if (c1 == std::string_view::npos) return {piece, {}};
  const size_t c2 = piece.find(", ", c1 + 2);
  const std::string_view second = piece.substr(
      c1 + 2, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 2);
  if (IsInitialsPiece(second)) {
    // `Surname, I., affiliation` (to 2022).
    if (c2 == std::string_view::npos) return {piece, {}};
    return {piece.substr(0, c2), TrimText(piece.substr(c2 + 2))};
  }
  return {piece.substr(0, c1), TrimText(piece.substr(c1 + 2))};
}

}  // namespace lumbrak
