// The author names of a Scopus CSV export, in the forms the plain-text
// import reads: `Surname, INITIALS` for an author list (AU), `Surname,
// Given` for the full names (AF), and `Surname I` for a cited author.
//
// A name's initials are its trailing tokens of capitals with dots or
// hyphens (`C.K.I.`, `K.-C.`, `T-D`); everything before them is the
// surname. Scopus lays an author list out four ways:
//   `Surname I., Surname I.`            (to 2022)
//   `Surname, I., Surname, I.`          (some 2018-2019)
//   `Surname I.; Surname I.`            (2023 on)
//   `I., Surname, Given; I., Surname, Given`  (August to October 2025)
#ifndef LUMBRAK_EXPORTS_SCOPUS_NAMES_H_
#define LUMBRAK_EXPORTS_SCOPUS_NAMES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrak {

// A blank, a tab or a line break.
inline bool IsBlankByte(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// Blanks, tabs and line breaks off both ends. Inline: it runs on every
// cell, piece and item of a row.
inline std::string_view TrimText(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankByte(s[b])) ++b;
  while (e > b && IsBlankByte(s[e - 1])) --e;
  return s.substr(b, e - b);
}
// Where `what` first stands in `s` from `from` on, or npos. The search
// runs from one occurrence of `what[rare]` to the next: the byte of `what`
// least common in the texts searched (std::string_view::find stops at
// every occurrence of the first, which is often a common letter).
size_t FindText(std::string_view s, std::string_view what, size_t rare,
                size_t from = 0);
// The pieces of `s` between occurrences of `sep`, each trimmed.
std::vector<std::string_view> SplitText(std::string_view s,
                                        std::string_view sep);
// The same into `out`, which is emptied first (its room kept).
void SplitText(std::string_view s, std::string_view sep,
               std::vector<std::string_view>& out);

// A token of initials: capitals, each followed by a dot or joined by a
// hyphen (`J.`, `C.K.I.`, `K.-C.`, `T-D`), or a lone capital with a dot.
bool IsInitials(std::string_view token);
// A piece of the comma layouts that is a name's initials: a token of
// initials, several a blank apart (`D. P.`), or one capital (`G`).
bool IsInitialsPiece(std::string_view piece);
// `Jr.`, `Sr.` and the like: a suffix that belongs to the name before it.
bool IsNameSuffix(std::string_view token);
// A name laid out `Surname I.` (words, then at least one token of
// initials, nothing else).
bool LooksLikeInitialledName(std::string_view s);

struct NameParts {
  std::string surname;   // as printed
  std::string initials;  // without dots, blanks or hyphens
  std::string suffix;    // `Jr` and the like, without its dot
};
// `Che Ibrahim C.K.I.` -> {"Che Ibrahim", "CKI"}; a name without
// trailing initials is all surname.
NameParts SplitName(std::string_view name);
// `Surname, INITIALS` (the initials upper-cased), or the name whole when
// it has no initials.
std::string AuthorListName(std::string_view name);
// The same from a surname piece and a separate piece of initials.
std::string AuthorListName(std::string_view surname,
                           std::string_view initials);

// One author of a record: the AU form and, where the layout gives it, the
// full name `Surname, Given`.
struct ScopusAuthor {
  std::string au;
  std::string full;
};

// The authors of an Authors cell (and of a Author full names cell, may be
// empty). `expected` is the count Author(s) ID gives, or -1 when the
// export has no such column; it tells the comma layouts apart.
std::vector<ScopusAuthor> ReadAuthors(std::string_view authors,
                                      std::string_view full_names,
                                      int expected);

// The number of IDs in an Author(s) ID cell (`1;2;` or `1; 2`).
int CountAuthorIds(std::string_view ids);

// A piece of Authors with affiliations: the author's name as printed
// (`Phillips, J.C.` or `Hao J.`) and the affiliation after it.
struct AffiliatedAuthor {
  std::string_view name;
  std::string_view affiliation;
};
AffiliatedAuthor SplitAffiliatedAuthor(std::string_view piece);

}  // namespace lumbrak

#endif  // LUMBRAK_EXPORTS_SCOPUS_NAMES_H_
