#include "driver/network_writer.h"

#include <string>

#include "common/field_lookup.h"
#include "common/raw_file.h"
#include "common/values.h"

namespace lumbrak {

namespace {

// Pieces of the Pajek lines.
inline constexpr std::string_view kVerticesHeading = "*Vertices ";
inline constexpr std::string_view kArcsHeading = "*Arcs";
inline constexpr std::string_view kLabelGap = "   ";   // number, then label
inline constexpr std::string_view kArcLead = "   ";    // before the row
inline constexpr std::string_view kArcGap = " ";       // row, column
inline constexpr std::string_view kWeightGap = "   ";  // column, weight

std::string Digits(int64_t value) {
  return NumberDigits(Number::Integer(value));
}

// "n   \"label\"" for one vertex.
std::string VertexLine(int64_t vertex, std::string_view label) {
  std::string line = Digits(vertex);
  line += kLabelGap;
  line += '"';
  line += RTrimView(label);
  line += '"';
  return line;
}

// One vertex line per record of the current table, in record order; the
// vertex number is the record number plus `offset`.
void WriteVertices(Runtime& rt, std::string_view label_field, int64_t offset) {
  Table& t = rt.table();
  const int label = RequireField(rt, label_field);
  t.ClearIndexes();
  t.GoTop();
  while (!t.Eof()) {
    rt.con().NewLine(VertexLine(t.RecNo() + offset, t.Raw(label)));
    t.Skip();
  }
}

}  // namespace

void WriteNetwork(Runtime& rt, const MatrixCounts& counts) {
  Console& con = rt.con();
  con.SetConsoleOutput(false);
  RawErase("mtrx.net");
  con.SetAlternateFile("mtrx.net");
  con.SetAlternateOutput(true);

  std::string header(kVerticesHeading);
  header += Digits(counts.articles + counts.journals);
  header += kLabelGap;
  header += Digits(counts.articles);
  con.SameLine(header);

  rt.Select(1);
  WriteVertices(rt, "cr", 0);
  rt.table().CreateIndex("index1", "nr", rt.unique());
  Table& core = rt.table();

  rt.Select(2);
  WriteVertices(rt, "journalcr", counts.articles);
  rt.table().GoTop();
  rt.table().CreateIndex("index2", "journalcr", rt.unique());
  Table& jcr = rt.table();

  con.NewLine(kArcsHeading);

  rt.Select(4);
  Table& matrix = rt.table();
  matrix.GoTop();
  matrix.CreateIndex("nr", "nr", rt.unique());
  const int nr = RequireField(rt, "nr");
  const int journal = RequireField(rt, "journalcr");
  const int freq = RequireField(rt, "freq");
  std::string article;
  std::string journal_name;
  std::string line;
  bool sought = false;
  while (!matrix.Eof()) {
    // The rows of one article are adjacent; core already stands where a
    // seek of the same number would put it, so it is sought once per run.
    const bool same_article = sought && ExactMatch(matrix.Raw(nr), article);
    article.assign(matrix.Raw(nr));
    journal_name.assign(matrix.Raw(journal));
    // Both seeks use the whole stored value, so each finds only an exact
    // match; a failed one leaves its table at the end position, count + 1.
    rt.Select(1);
    if (!same_article) core.Seek(article);
    sought = true;
    const Number row = Number::Integer(core.RecNo());
    rt.Select(2);
    jcr.Seek(journal_name);
    const Number column = Number::Integer(jcr.RecNo() + counts.articles);
    rt.Select(4);
    line.assign(kArcLead);
    line += NumberText(row);
    line += kArcGap;
    line += NumberText(column);
    line += kWeightGap;
    line += NumberText(matrix.GetNumber(freq));
    con.NewLine(line);
    matrix.Skip();
  }

  con.SetAlternateOutput(false);
  con.SetAlternateFile("");
  con.SetConsoleOutput(true);
}

}  // namespace lumbrak
