// Tab-delimited exports through the whole program, as data.txt and as
// exports named on the command line, in both encodings Web of Science
// saves: the same 50 records saved as Plain Text and as Tab-delimited
// (../shared/corpus/pairs) give the same network, vector, batch file,
// abstracts and tables. What a tab cell cannot carry differs, and only
// that: the line table, core's abstract memo (it keeps no line break, and
// the normalisation breaks long lines at other places) and core's rp (cut
// where the normalised text has a block break).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/dbf_reader.h"
#include "tests/key_scripts.h"
#include "tests/test_util.h"

namespace lumbrak::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kConvertedHeader =
    "FN Clarivate Analytics Web of Science\nVR 1.0\nPT ";

std::string PairsDir() { return CorpusDir() + "/../pairs"; }
std::string PlainText() { return PairsDir() + "/wos_plaintext.txt"; }
std::string TabUtf8() { return PairsDir() + "/wos_tab_delimited_win_utf8.txt"; }
std::string TabUtf16() { return PairsDir() + "/wos_tab_delimited_win_utf16.txt"; }

// A memo's text: from its block to the first end byte.
std::string MemoText(const std::string& dbt, const std::string& field) {
  const size_t digits = field.find_first_not_of(' ');
  if (digits == std::string::npos) return "";
  const size_t at = std::stoull(field.substr(digits)) * 512;
  if (at >= dbt.size()) return "<past the end>";
  return dbt.substr(at, dbt.find('\x1A', at) - at);
}

// Every table of `a` against the same table of `b`: fields, records, and
// each value (memos by their text), but for the fields `skipped`
// ("table.field") and the line table.
void ExpectSameTables(const std::string& a, const std::string& b,
                      const std::set<std::string>& skipped) {
  int tables = 0;
  for (const auto& e : fs::directory_iterator(a)) {
    const std::string file = e.path().filename().string();
    if (e.path().extension() != ".dbf" || file == "data.dbf") continue;
    ++tables;
    const std::string table = e.path().stem().string();
    SCOPED_TRACE(table);
    const DbfFile x = ReadDbf(a + "/" + file);
    const DbfFile y = ReadDbf(b + "/" + file);
    ASSERT_EQ(x.fields.size(), y.fields.size());
    ASSERT_EQ(x.count(), y.count());
    std::string dbt_x, dbt_y;
    if (FileExists(a + "/" + table + ".dbt")) {
      dbt_x = ReadFile(a + "/" + table + ".dbt");
      dbt_y = ReadFile(b + "/" + table + ".dbt");
    }
    int differing = 0;
    for (const DbfFile::Field& f : x.fields) {
      std::string lower = f.name;
      for (char& c : lower) c = static_cast<char>(std::tolower(c));
      if (skipped.count(table + "." + lower)) continue;
      for (int64_t r = 0; r < x.count(); ++r) {
        std::string vx = x.Raw(r, f.name), vy = y.Raw(r, f.name);
        if (f.type == 'M') {
          vx = MemoText(dbt_x, vx);
          vy = MemoText(dbt_y, vy);
        }
        if (vx != vy && ++differing <= 3)
          ADD_FAILURE() << table << " record " << r + 1 << " " << f.name
                        << ":\n  " << vx << "\n  " << vy;
      }
    }
    EXPECT_EQ(differing, 0);
  }
  EXPECT_GE(tables, 15);
}

class TabDelimitedPair : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_regular_file(TabUtf16()))
      GTEST_SKIP() << "no pair of exports in " << PairsDir();
    setenv("LUMBRAK_DATE", "20260101", 1);
    CopyFile(PlainText(), plain_.File("data.txt"));
    const RunResult r = RunLumbrak(plain_.path(), kImportRemove);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  void TearDown() override { unsetenv("LUMBRAK_DATE"); }

  void ExpectSameOutputs(const std::string& dir) {
    for (const char* file : {"mtrx.net", "wc10.vec", "batch.txt", "abstract.txt"})
      EXPECT_EQ(ReadFile(dir + "/" + file), ReadFile(plain_.File(file))) << file;
    ExpectSameTables(plain_.path(), dir, {"core.ab", "core.rp"});
    // The same files, and no other.
    std::set<std::string> a, b;
    for (const auto& e : fs::directory_iterator(plain_.path()))
      a.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(dir))
      b.insert(e.path().filename().string());
    EXPECT_EQ(a, b);
  }

  TempDir plain_;
};

TEST_F(TabDelimitedPair, AsDataTxtInEitherEncoding) {
  for (const std::string& tab : {TabUtf8(), TabUtf16()}) {
    SCOPED_TRACE(tab);
    TempDir dir;
    CopyFile(tab, dir.File("data.txt"));
    const RunResult r = RunLumbrak(dir.path(), kImportRemove);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectSameOutputs(dir.path());
    // data.txt is left as it is; data2.txt holds the plain text.
    EXPECT_EQ(ReadFile(dir.File("data.txt")), ReadFile(tab));
    EXPECT_EQ(ReadFile(dir.File("data2.txt")).rfind("FN Clarivate", 0), 0u);
  }
}

TEST_F(TabDelimitedPair, AsExportsNamedAloneOrMixed) {
  std::string converted;
  for (const std::string& tab : {TabUtf8(), TabUtf16()}) {
    SCOPED_TRACE(tab);
    TempDir dir;
    const RunResult r = RunLumbrakWithArgs(dir.path(), {tab});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectSameOutputs(dir.path());
    // data.txt holds the plain text, the same from either encoding.
    const std::string data = ReadFile(dir.File("data.txt"));
    EXPECT_EQ(data.rfind(kConvertedHeader, 0), 0u);
    EXPECT_TRUE(data.ends_with("ER\n\nEF\n"));
    if (converted.empty()) converted = data;
    EXPECT_EQ(data, converted);
  }
  // Mixed with a plain-text export: joined in the order given.
  TempDir mixed;
  const RunResult r =
      RunLumbrakWithArgs(mixed.path(), {"--keep-duplicates", PlainText(), TabUtf16()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(mixed.File("data.txt")), ReadFile(PlainText()) + converted);
  EXPECT_EQ(ReadDbf(mixed.File("core.dbf")).count(), 100);
}

// A tab-delimited export of another year and layout (67 columns, CR LF,
// U1 and U2, DA at the end): one article per row, under its accession
// number, and one cited reference per item of its CR cell.
TEST(TabDelimitedExport, AnotherLayoutGivesOneArticlePerRow) {
  const std::string path = CorpusDir() + "/../scopus/s05-wos-tab-delimited.txt";
  if (!fs::is_regular_file(path)) GTEST_SKIP() << "no " << path;
  const std::string file = ReadFile(path);
  // The rows and their CR items, counted here from the cells.
  std::vector<std::string> rows;
  for (size_t pos = 0, end; pos < file.size(); pos = end + 1) {
    end = file.find('\n', pos);
    if (end == std::string::npos) end = file.size();
    std::string row = file.substr(pos, end - pos);
    if (!row.empty() && row.back() == '\r') row.pop_back();
    if (!row.empty()) rows.push_back(row);
  }
  auto cells = [](const std::string& row) {
    std::vector<std::string> c;
    for (size_t pos = 0;;) {
      const size_t tab = row.find('\t', pos);
      c.push_back(row.substr(pos, tab - pos));
      if (tab == std::string::npos) return c;
      pos = tab + 1;
    }
  };
  const std::vector<std::string> header = cells(rows[0]);
  const size_t cr_column = static_cast<size_t>(
      std::find(header.begin(), header.end(), "CR") - header.begin());
  ASSERT_LT(cr_column, header.size());
  int64_t references = 0;
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::string cr = cells(rows[r])[cr_column];
    if (cr.empty()) continue;
    ++references;
    for (size_t at = cr.find("; "); at != std::string::npos; at = cr.find("; ", at + 2))
      ++references;
  }

  TempDir dir;
  WriteFile(dir.File("data.txt"), file);
  const RunResult r = RunLumbrakWithArgs(dir.path(), {"-b", "--keep-duplicates"});
  ASSERT_EQ(r.status, 0) << r.err;
  const DbfFile core = ReadDbf(dir.File("core.dbf"));
  ASSERT_EQ(core.count(), static_cast<int64_t>(rows.size() - 1));
  std::set<std::string> accession_numbers;
  for (int64_t a = 0; a < core.count(); ++a) {
    EXPECT_EQ(core.Value(a, "ut").rfind("WOS:", 0), 0u) << a;
    accession_numbers.insert(core.Value(a, "ut"));
  }
  EXPECT_EQ(accession_numbers.size(), rows.size() - 1);
  EXPECT_EQ(ReadDbf(dir.File("cr.dbf")).count(), references);
}

}  // namespace
}  // namespace lumbrak::testing
