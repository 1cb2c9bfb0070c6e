#include "outputs/work_keys.h"

#include "base/values.h"

namespace lumbrak {

namespace {

char UpperByte(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Upper case, runs of blanks made one, trimmed; with `drop_punctuation`
// every "." and "," left out (before the blanks are looked at, so "A . B"
// is "A B").
void Normalise(std::string_view text, bool drop_punctuation,
               std::string& out) {
  out.clear();
  bool blank = false;
  for (char c : text) {
    if (drop_punctuation && (c == '.' || c == ',')) continue;
    if (c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += UpperByte(c);
  }
}

std::string Normalised(std::string_view text, bool drop_punctuation) {
  std::string out;
  Normalise(text, drop_punctuation, out);
  return out;
}

std::string_view Trimmed(std::string_view v) {
  size_t b = 0;
  while (b < v.size() && v[b] == ' ') ++b;
  size_t e = v.size();
  while (e > b && v[e - 1] == ' ') --e;
  return v.substr(b, e - b);
}

constexpr std::string_view kDoiWord = "DOI";

// Drops a leading word "DOI" (in any case) and the blanks around.
std::string_view WithoutDoiPrefix(std::string_view v) {
  v = Trimmed(v);
  if (v.size() >= kDoiWord.size() &&
      Upper(v.substr(0, kDoiWord.size())) == kDoiWord &&
      (v.size() == kDoiWord.size() || v[kDoiWord.size()] == ' ')) {
    v = Trimmed(v.substr(kDoiWord.size()));
  }
  return v;
}

}  // namespace

std::string MatchKey(std::string_view text) { return Normalised(text, true); }

void MatchKey(std::string_view text, std::string* out) {
  Normalise(text, true, *out);
}

std::string KeywordKey(std::string_view text) {
  return Normalised(text, false);
}

std::string JournalKey(std::string_view text) {
  std::string out(RTrimView(text));
  for (char& c : out) c = c == '"' ? '_' : UpperByte(c);
  return out;
}

std::vector<std::string> ReferenceDois(std::string_view field) {
  std::vector<std::string> dois;
  ReferenceDois(field, &dois);
  return dois;
}

void ReferenceDois(std::string_view field, std::vector<std::string>* out) {
  // The strings of the vector keep their memory from call to call.
  std::vector<std::string>& dois = *out;
  size_t n = 0;
  auto add = [&](std::string_view doi) {
    if (n == dois.size()) dois.emplace_back();
    std::string& d = dois[n++];
    d.assign(doi);
    for (char& c : d) c = UpperByte(c);
  };
  std::string_view rest = WithoutDoiPrefix(field);
  if (!rest.empty() && rest.front() != '[') {
    add(rest);
  } else if (!rest.empty()) {
    rest.remove_prefix(1);
    const size_t close = rest.find(']');
    if (close != std::string_view::npos) rest = rest.substr(0, close);
    while (true) {
      const size_t comma = rest.find(',');
      const std::string_view item = WithoutDoiPrefix(rest.substr(0, comma));
      if (!item.empty()) add(item);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  dois.resize(n);
}

bool IsYearItem(std::string_view item) {
  item = Trimmed(item);
  if (item.empty()) return false;
  for (char c : item)
    if (c < '0' || c > '9') return false;
  return true;
}

std::vector<std::string> SplitKeywords(std::string_view field) {
  std::vector<std::string> keys;
  while (true) {
    const size_t semicolon = field.find(';');
    std::string key = KeywordKey(field.substr(0, semicolon));
    if (!key.empty()) keys.push_back(std::move(key));
    if (semicolon == std::string_view::npos) break;
    field.remove_prefix(semicolon + 1);
  }
  return keys;
}

std::string VertexLabel(std::string_view text) {
  std::string out(RTrimView(text));
  for (char& c : out)
    if (c == '"') c = '\'';
  return out;
}

}  // namespace lumbrak
