// Every real export of the corpus through the whole program: the run ends
// normally, and the article and cited-reference tables and mtrx.net agree
// with what the input holds, computed here from the input bytes alone.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/dbf_reader.h"
#include "tests/import_checks.h"
#include "tests/key_scripts.h"
#include "tests/test_util.h"

namespace lumbrak::testing {
namespace {

constexpr int64_t kBlock = 100;

bool Dropped(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u == 0xFF || u == 0xFE || u == 0xED || u == 0xBB || u == 0xBF;
}

std::string WithoutDropped(std::string_view s) {
  std::string out;
  for (char c : s)
    if (!Dropped(c)) out.push_back(c);
  return out;
}

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool BlankText(std::string_view s) {
  s = s.substr(0, 90);  // what the table keeps of a reference
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s.empty() || static_cast<unsigned char>(s[0]) < 0x20;
}

// A physical line of the export and the pieces the normalisation cuts it
// into: a line is broken after every 100-byte block of the file that lies
// wholly inside it (such a block holds no line end). Each piece but the
// last ends in the marker; the pieces after the first are continuation
// lines.
struct PhysicalLine {
  std::string tag;                  // first three bytes, blank-filled
  std::vector<std::string> pieces;  // data of each piece, without the tag
};

std::vector<PhysicalLine> SplitExport(const std::string& in) {
  std::vector<PhysicalLine> lines;
  int64_t start = 0;
  const int64_t size = static_cast<int64_t>(in.size());
  while (start < size) {
    size_t lf = in.find('\n', static_cast<size_t>(start));
    const int64_t lf_pos =
        lf == std::string::npos ? size : static_cast<int64_t>(lf);
    const bool crlf =
        lf_pos > start && in[static_cast<size_t>(lf_pos - 1)] == '\r';
    const int64_t content_end = lf_pos - (crlf ? 1 : 0);
    // Ends of the blocks that break the line.
    std::vector<int64_t> cuts;
    for (int64_t b = (start + kBlock - 1) / kBlock; (b + 1) * kBlock <= lf_pos;
         ++b) {
      const std::string_view block(in.data() + b * kBlock, kBlock);
      // A CR as the 100th byte is dropped with the break, unless the block
      // lost mark bytes: then it is not the 100th any more and ends the line.
      if (block.back() == '\r' && WithoutDropped(block).size() < kBlock)
        continue;
      cuts.push_back((b + 1) * kBlock);
    }
    PhysicalLine line;
    int64_t from = start;
    for (int64_t cut : cuts) {
      line.pieces.push_back(WithoutDropped(std::string_view(in).substr(
          static_cast<size_t>(from), static_cast<size_t>(cut - from))));
      from = cut;
    }
    line.pieces.push_back(from < content_end
                              ? WithoutDropped(std::string_view(in).substr(
                                    static_cast<size_t>(from),
                                    static_cast<size_t>(content_end - from)))
                              : "");
    line.tag = line.pieces[0].substr(0, 3);
    line.tag.resize(3, ' ');
    line.pieces[0] = line.pieces[0].size() > 3 ? line.pieces[0].substr(3) : "";
    lines.push_back(std::move(line));
    start = lf_pos + 1;
  }
  return lines;
}

struct ExpectedTables {
  std::vector<std::string> ut;      // per article: its UT, cut to 30
  std::vector<int64_t> references;  // per article: its cr rows
};

// The articles start at the first line whose tag holds "PT"; each later
// "PT " line opens the next. A reference line gives one row, however many
// pieces the normalisation cut it into; a line ending in ", DOI" takes the
// first piece of the next line (unless that opens an article) for its DOI;
// rows whose text before the DOI is blank are not kept.
ExpectedTables Expect(const std::string& input) {
  for (size_t i = 0; i < input.size(); ++i)
    if (input[i] == '\r' && (i + 1 == input.size() || input[i + 1] != '\n'))
      ADD_FAILURE() << "lone CR at byte " << i << ": not covered by this model";
  const std::vector<PhysicalLine> lines = SplitExport(input);
  ExpectedTables e;
  size_t i = 0;
  while (i < lines.size() && lines[i].tag.find("PT") == std::string::npos) ++i;
  if (i >= lines.size()) return e;
  e.ut.emplace_back();
  e.references.push_back(0);
  bool in_run = false;
  for (++i; i < lines.size(); ++i) {
    const PhysicalLine& line = lines[i];
    if (line.tag == "PT ") {
      e.ut.emplace_back();
      e.references.push_back(0);
      in_run = false;
      continue;
    }
    if (line.tag == "UT ")
      e.ut.back() = RightTrimmed(line.pieces[0]).substr(0, 30);
    if (line.tag == "CR ")
      in_run = true;
    else if (line.tag != "   ")
      in_run = false;
    if (!in_run) continue;
    std::string text;
    for (const std::string& piece : line.pieces) text += piece;
    text = RightTrimmed(text);
    const size_t doi = text.find(", DOI");
    if (!BlankText(text.substr(0, doi))) ++e.references.back();
    if (text.size() >= 5 && text.compare(text.size() - 5, 5, ", DOI") == 0 &&
        i + 1 < lines.size() && lines[i + 1].tag != "PT ") {
      // The next line is taken; the walk goes on after it.
      if (lines[i + 1].pieces.size() > 1)
        ADD_FAILURE() << "DOI join of a broken line: not covered by this model";
      ++i;
    }
  }
  if (lines.back().tag == "PT ") {
    e.ut.pop_back();
    e.references.pop_back();
  }
  return e;
}

class CorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusTest, ImportAgreesWithTheExport) {
  if (GetParam().empty()) GTEST_SKIP() << CorpusMissing();
  TempDir dir;
  CopyFile(GetParam(), dir.File("data.txt"));
  const RunResult run = RunLumbrak(dir.path(), kImportKeep);
  ASSERT_EQ(run.status, 0) << run.err;

  const ExpectedTables expected = Expect(ReadFile(GetParam()));
  const DbfFile core = ReadDbf(dir.File("core.dbf"));
  const DbfFile cr = ReadDbf(dir.File("cr.dbf"));
  ASSERT_GT(core.count(), 0);
  EXPECT_EQ(core.count(),
            ExpectedArticles(CrLfFileLines(ReadFile(dir.File("data2.txt")))));
  ASSERT_EQ(core.count(), static_cast<int64_t>(expected.ut.size()));
  CheckArticleNumbers(core, cr);

  std::vector<int64_t> rows(static_cast<size_t>(core.count()), 0);
  for (int64_t r = 0; r < cr.count(); ++r) {
    ASSERT_FALSE(cr.Deleted(r));
    ++rows[static_cast<size_t>(std::stoll(cr.Value(r, "nr").substr(1)) - 1)];
  }
  for (int64_t a = 0; a < core.count(); ++a) {
    SCOPED_TRACE("article n" + std::to_string(a + 1));
    EXPECT_EQ(core.Value(a, "ut"), expected.ut[static_cast<size_t>(a)]);
    EXPECT_EQ(rows[static_cast<size_t>(a)],
              expected.references[static_cast<size_t>(a)]);
  }

  const NetworkCounts net = ReadNetworkCounts(ReadFile(dir.File("mtrx.net")));
  EXPECT_EQ(net.articles, core.count());
  EXPECT_EQ(net.vertices - net.articles, ReadDbf(dir.File("jcr.dbf")).count());
  EXPECT_EQ(net.arcs, ReadDbf(dir.File("matrix.dbf")).count());
}

// Without the corpus folder one case stands in for the exports and skips,
// so that the run says what is missing.
std::vector<std::string> CorpusCases() {
  if (!CorpusMissing().empty()) return {""};
  return CorpusFiles();
}

INSTANTIATE_TEST_SUITE_P(
    Real, CorpusTest, ::testing::ValuesIn(CorpusCases()),
    [](const ::testing::TestParamInfo<std::string>& info) -> std::string {
      if (info.param.empty()) return "NoCorpus";
      std::string name = info.param.substr(info.param.rfind('/') + 1);
      return name.substr(0, name.find('.'));
    });

}  // namespace
}  // namespace lumbrak::testing
