// CSAU against the walk it replaces: for author lists over name tables with
// shared names, names that only begin another name, names in capitals and in
// mixed case, blank names and control bytes, the links appended to csau must
// be exactly those of a walk through the indexes "au8" and "au9".
#include "import/csau.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/catalogue.h"
#include "base/values.h"
#include "tests/table_fixture.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::InFolderRun;
using testing::MakeTable;
using testing::Row;

TEST(ShortName, CapitalsCutTwoAfterTheFirstCommaAndBlank) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // With a ", ": it and the two characters after it.
      {"Abel, Karl", "ABEL, KA"},
      {"Abel, Karl  ", "ABEL, KA"},
      {"van der Berg, J. P.", "VAN DER BERG, J."},
      {"Abel, K", "ABEL, K"},       // shorter than the cut
      {"Abel, K, Jr", "ABEL, K,"},  // the first ", " counts
      {"A, B", "A, B"},
      {", Karl", ", KA"},  // ", " at position 1
      // Without a ", ": the first three characters.
      {"Abel,Karl", "ABE"},
      {"Abel ,Karl", "ABE"},
      {"Abel, ", "ABE"},  // the trailing blank goes first
      {"Ab", "AB"},
      {"", ""},
      {"\xe9tienne, Marc", "\xe9TIENNE, MA"},  // only ASCII letters change
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(ShortName(name), expected) << name;
  }
}

using Link = std::tuple<std::string, std::string, std::string>;  // nr afnr csnr

// The links of one author list as a walk through the controlling indexes
// finds them: seek the name in af; when found, walk af while the name is
// exactly the key; otherwise seek the short form in au and walk there.
std::vector<Link> WalkedLinks(Table& af, Table& au, std::string_view list,
                              std::string_view article, int64_t address) {
  std::vector<Link> links;
  std::string names = Substr(list, 2) + ";";
  while (Contains(";", names)) {
    const int64_t at = FirstPos(";", names);
    const std::string name = LTrim(Left(names, at - 1));
    names = Substr(names, at + 1);
    Table* lookup = &af;
    std::string key = name;
    af.Seek(name);
    if (!af.Found()) {
      lookup = &au;
      const std::string t = Upper(RTrim(name));
      const int64_t comma = FirstPos(", ", t);
      key = comma > 0 ? Left(t, comma + 3) : Left(t, 3);
      au.Seek(key);
    }
    while (!lookup->Eof() && ExactMatch(RTrim(lookup->Raw(1)), RTrim(key))) {
      if (ExactMatch(RTrim(lookup->Raw(0)), RTrim(article))) {
        links.emplace_back(RTrim(article), NumberDigits(lookup->GetNumber(2)),
                           std::to_string(address));
      }
      lookup->Skip();
    }
  }
  return links;
}

// Files in the current folder whose name holds `part`.
int FilesNamedWith(std::string_view part) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().filename().string().find(part) != std::string::npos) ++n;
  }
  return n;
}

// Links for `queries` random author lists over name tables of `rows_each`
// rows, the grouped lists given `group_bytes` of memory (0: the default).
// Returns the temporary index files there were while the linker lived.
int CheckLinksAgainstTheWalk(int rows_each, int queries, size_t group_bytes) {
  InFolderRun run;
  Runtime& rt = run.rt();

  // Names that share beginnings, differ in case or trailing text, are blank
  // or hold a byte below the blank (which sorts before the blank filling).
  const std::vector<std::string> full = {
      "Abel, Karl", "Abel, Karla", "Abel, Karl\t",
      "Abel, K",    "ABEL, K",     "Berg, Tina",
      "",           "Smith, John", "SMITH, J",
      "Smith, J"};
  const std::vector<std::string> short_names = {
      "ABEL, K",   "Abel, K", "ABEL, KA", "SMITH, J", "Smith, J",
      "SMITH, JA", "BERG, T", "",         "ABE"};
  const std::vector<std::string> articles = {"n1",  "n2",  "n3",
                                             "n10", "n12", "n100"};
  std::mt19937 random(20260101);
  auto pick = [&](const std::vector<std::string>& v) {
    return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(random)];
  };
  auto rows = [&](const std::vector<std::string>& names, int count) {
    std::vector<Row> out;
    for (int i = 0; i < count; ++i) {
      out.push_back({{"nr", pick(articles)},
                     {"au", pick(names)},
                     {"aunr", std::to_string(1 + i % 17)}});
    }
    return out;
  };
  MakeTable(rt, "af", catalogue::kNames, rows(full, rows_each));
  MakeTable(rt, "au", catalogue::kNames, rows(short_names, rows_each));
  MakeTable(rt, "csau", catalogue::kCsau, {});

  rt.Select(3);
  rt.Use("csau");
  Table& csau = rt.table();
  rt.Select(8);
  rt.Use("af");
  Table& af = rt.table();
  af.CreateIndex("au8", "au", false);
  rt.Select(9);
  rt.Use("au");
  Table& au = rt.table();
  au.CreateIndex("au9", "upper(au)", false);

  auto linker = std::make_unique<Csau>(rt, CsauTables{3, 8, 9});
  if (group_bytes > 0) linker->SetGroupMemoryForTesting(group_bytes);
  const std::vector<std::string> sought = {
      "Abel, Karl",    "Abel, Kar",   "Abel, Karla", "Abel, K",
      "Abel, Kurt",    "Berg, Tina",  "Berg, Tom",   "",
      "Smith, John",   "Smith, Jane", "ABEL, K",     "abel, karl",
      "Abel, Karl   ", "Nobody, N",   "Abe"};
  int64_t links_seen = 0;
  for (int query = 0; query < queries; ++query) {
    std::string list = "[";
    const int names = 1 + query % 4;
    for (int i = 0; i < names; ++i) {
      if (i > 0) list += query % 3 == 0 ? ";" : "; ";
      list += pick(sought);
    }
    const std::string article = pick(articles) + "      ";
    const int64_t address = 1 + query % 5;

    const std::vector<Link> expected =
        WalkedLinks(af, au, list, article.substr(0, 8), address);
    const int64_t before = csau.RecCount();
    linker->Link(list, article.substr(0, 8), address);
    std::vector<Link> got;
    for (int64_t r = before + 1; r <= csau.RecCount(); ++r) {
      csau.GoTo(r);
      got.emplace_back(RTrim(csau.Raw(0)), NumberDigits(csau.GetNumber(1)),
                       NumberDigits(csau.GetNumber(2)));
    }
    EXPECT_EQ(got, expected) << "list " << list << " of " << article;
    if (got != expected) return -1;
    links_seen += static_cast<int64_t>(got.size());
  }
  // The cases above are not all empty-handed.
  EXPECT_GT(links_seen, 100);
  const int temporaries = FilesNamedWith(".ntx.");
  linker.reset();
  EXPECT_EQ(FilesNamedWith(".ntx."), 0) << "left behind";
  return temporaries;
}

TEST(Csau, LinksAreThoseOfTheIndexWalk) {
  EXPECT_EQ(CheckLinksAgainstTheWalk(400, 300, 0), 0);
}

// Name tables whose grouped lists outgrow their memory are read through the
// disk and give the same links.
TEST(Csau, LinksAreThoseOfTheIndexWalkWhenTheListsGoToDisk) {
  EXPECT_GT(CheckLinksAgainstTheWalk(30000, 60, 1), 0);
}

}  // namespace
}  // namespace lumbrak
