// Checks shared by the end-to-end import tests: what the tables of a run
// must hold, computed from the files without the program's own code.
#ifndef LUMBRAK_TESTS_IMPORT_CHECKS_H_
#define LUMBRAK_TESTS_IMPORT_CHECKS_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/dbf_reader.h"

namespace lumbrak::testing {

// The lines of a file read as the fixed-width import reads it: ended by
// CR LF only; a last line without one still counts; a 0x1A as the very last
// byte is not data.
inline std::vector<std::string> CrLfFileLines(std::string_view bytes) {
  if (!bytes.empty() && bytes.back() == '\x1a') bytes.remove_suffix(1);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(at));
      break;
    }
    lines.emplace_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

inline std::string TagOf(std::string_view line) {
  std::string tag(line.substr(0, 3));
  tag.resize(3, ' ');
  return tag;
}

// Articles of the line table: the first line whose tag holds "PT" opens
// article 1, every later "PT " line closes one and opens the next, and an
// article is made only when at least one line follows its opening line.
inline int64_t ExpectedArticles(const std::vector<std::string>& lines) {
  size_t first = 0;
  while (first < lines.size() &&
         TagOf(lines[first]).find("PT") == std::string::npos)
    ++first;
  if (first + 1 >= lines.size()) return 0;
  int64_t n = 1;
  for (size_t i = first + 1; i < lines.size(); ++i)
    if (TagOf(lines[i]) == "PT ") ++n;
  if (TagOf(lines.back()) == "PT ") --n;
  return n;
}

// core numbers its articles n1, n2, ... in record order, and every cr row
// names an article of core, in the order of the articles.
inline void CheckArticleNumbers(const DbfFile& core, const DbfFile& cr) {
  std::map<std::string, int64_t> position;
  for (int64_t i = 0; i < core.count(); ++i) {
    ASSERT_EQ(core.Value(i, "nr"), "n" + std::to_string(i + 1));
    position[core.Value(i, "nr")] = i;
  }
  int64_t last = 0;
  for (int64_t i = 0; i < cr.count(); ++i) {
    const auto it = position.find(cr.Value(i, "nr"));
    ASSERT_NE(it, position.end())
        << "cr row " << i + 1 << " of " << cr.Value(i, "nr");
    ASSERT_GE(it->second, last) << "cr row " << i + 1 << " out of order";
    last = it->second;
  }
}

// mtrx.net: "*Vertices N   A" (A articles, N - A journals), then one arc
// line per matrix row after "*Arcs".
struct NetworkCounts {
  int64_t vertices = -1;
  int64_t articles = -1;
  int64_t arcs = -1;
};

inline NetworkCounts ReadNetworkCounts(std::string_view bytes) {
  NetworkCounts n;
  bool in_arcs = false;
  for (const std::string& line : CrLfFileLines(bytes)) {
    if (line.rfind("*Vertices ", 0) == 0) {
      const std::string rest = line.substr(10);
      const size_t gap = rest.find(' ');
      n.vertices = std::stoll(rest.substr(0, gap));
      n.articles = std::stoll(rest.substr(gap));
    } else if (line == "*Arcs") {
      in_arcs = true;
      n.arcs = 0;
    } else if (in_arcs && !line.empty()) {
      ++n.arcs;
    }
  }
  return n;
}

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_IMPORT_CHECKS_H_
