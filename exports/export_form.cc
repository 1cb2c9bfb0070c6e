#include "exports/export_form.h"

#include <algorithm>
#include <cstring>

#include "base/progress.h"
#include "exports/scopus_csv.h"
#include "exports/tab_delimited.h"

namespace lumbrak {

namespace {

// Every form read through a converter, in the order they are tried.
constexpr ExportForm kConvertedForms[] = {
    {"a tab-delimited export", RecognisesTabDelimited, OpenTabDelimited},
    {"a Scopus CSV export", RecognisesScopusCsv, OpenScopusCsv},
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string_view WithoutUtf8Mark(std::string_view head) {
  if (head.substr(0, kUtf8Mark.size()) == kUtf8Mark)
    head.remove_prefix(kUtf8Mark.size());
  return head;
}

std::string_view FirstLine(std::string_view text) {
  return text.substr(0, std::min(text.find_first_of("\r\n"), text.size()));
}

// A line that starts as an RIS record does: "TY  - ".
bool HasRisLine(std::string_view text) {
  constexpr std::string_view kRisStart = "TY  - ";
  for (size_t pos = 0; pos < text.size();) {
    if (text.substr(pos, kRisStart.size()) == kRisStart) return true;
    const size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return false;
}

// "@article{", "@Book {", ... after blanks and line ends.
bool StartsLikeBibTex(std::string_view text) {
  size_t i = text.find_first_not_of(" \t\r\n");
  if (i == std::string_view::npos || text[i] != '@') return false;
  size_t letters = 0;
  for (++i; i < text.size(); ++i, ++letters) {
    const char c = text[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) break;
  }
  i = std::min(text.find_first_not_of(" \t", i), text.size());
  return letters > 0 && i < text.size() && (text[i] == '{' || text[i] == '(');
}

// Bytes that text never holds: NUL and the control bytes but TAB, LF, CR,
// form feed and the end-of-file byte.
bool LooksBinary(std::string_view head) {
  for (char ch : head) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' &&
        c != 0x1A)
      return true;
  }
  return false;
}

}  // namespace

size_t BytesInput::Read(char* buf, size_t n) {
  const size_t take = std::min(n, bytes_.size());
  std::memcpy(buf, bytes_.data(), take);
  bytes_.remove_prefix(take);
  return take;
}

std::string NotesText(const ConversionNotes& notes) {
  std::string text;
  if (notes.partial_references > 0) {
    text = GroupedNumber(notes.partial_references) + " of " +
           GroupedNumber(notes.references) + " cited references not read whole";
  }
  if (notes.no_categories) {
    if (!text.empty()) text += "; ";
    text += "no subject categories in the export (wc10.vec counts none)";
  }
  return text;
}

const ExportForm* ConvertedFormOf(std::string_view head) {
  for (const ExportForm& form : kConvertedForms)
    if (form.recognises(head)) return &form;
  return nullptr;
}

std::string LooksLike(std::string_view head) {
  if (head.empty()) return "it is empty";
  if (const ExportForm* form = ConvertedFormOf(head))
    return "it is " + std::string(form->name) + " without records";
  if (head.substr(0, 5) == "%PDF-") return "it looks like a PDF file";
  if (head.substr(0, 4) == std::string_view("PK\x03\x04", 4))
    return "it looks like a ZIP archive";
  if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF")
    return "it is UTF-16 text that is no tab-delimited export";
  const std::string_view text = WithoutUtf8Mark(head);
  if (text.substr(0, 3) == "FN " || text.substr(0, 3) == "PT ")
    return "it is a plain-text export without records";
  if (LooksBinary(text)) return "it does not look like text";
  if (HasRisLine(text)) return "it looks like an RIS file";
  if (StartsLikeBibTex(text)) return "it looks like a BibTeX file";
  const std::string_view first = FirstLine(text);
  if (first.find('\t') != std::string_view::npos)
    return "it looks like a tab-separated file of another kind";
  if (first.find(',') != std::string_view::npos)
    return "it looks like a CSV file";
  return "";
}

}  // namespace lumbrak
