#include "base/file_name.h"

namespace lumbrak {

size_t ExtensionStart(std::string_view path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return dot;
  if (slash != std::string_view::npos && dot < slash) {
    return std::string_view::npos;
  }
  return dot;
}

std::string WithDefaultExtension(std::string_view path, std::string_view ext) {
  std::string out(path);
  if (ExtensionStart(path) == std::string_view::npos) out += ext;
  return out;
}

std::string ReplaceExtension(std::string_view path, std::string_view ext) {
  size_t dot = ExtensionStart(path);
  std::string out(dot == std::string_view::npos ? path : path.substr(0, dot));
  out += ext;
  return out;
}

std::string StemOf(std::string_view path) {
  size_t dot = ExtensionStart(path);
  if (dot != std::string_view::npos) path = path.substr(0, dot);
  size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path = path.substr(slash + 1);
  return std::string(path);
}

bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

namespace {

char FoldedLetter(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name,
                   LetterCase letters) {
  auto same = [letters](char a, char b) {
    return letters == LetterCase::kExact ? a == b
                                         : FoldedLetter(a) == FoldedLetter(b);
  };
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace lumbrak
