#include "driver/network_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/field_lookup.h"
#include "base/raw_file.h"
#include "base/values.h"
#include "catalogue/folder_names.h"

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

// Appends NumberText(x) to line. Non-negative integers that fit their
// display width, which is what the arc lines hold, are written here without
// the temporaries of the general form; the bytes are the same.
void AppendNumberText(std::string& line, const Number& x) {
  constexpr int kMaxDisplayWidth = 99;  // NumberText's own bound
  if (x.is_integer && x.i >= 0 && x.width >= 1 && x.width <= kMaxDisplayWidth) {
    char digits[20];
    char* const end = digits + sizeof digits;
    char* p = end;
    uint64_t v = static_cast<uint64_t>(x.i);
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    const size_t length = static_cast<size_t>(end - p);
    const size_t width = static_cast<size_t>(x.width);
    if (length <= width) {
      line.append(width - length, ' ');
      line.append(p, length);
      return;
    }
  }
  line += NumberText(x);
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

void WriteNetwork(Runtime& rt, const MatrixTables& tables) {
  rt.progress().Stage("network file");
  const MatrixCounts& counts = tables.counts;
  Console& con = rt.con();
  con.SetConsoleOutput(false);
  RawErase(kNetworkFile);
  con.SetAlternateFile(kNetworkFile);
  con.SetAlternateOutput(true);

  std::string header(kVerticesHeading);
  header += Digits(counts.articles + counts.journals);
  header += kLabelGap;
  header += Digits(counts.articles);
  con.SameLine(header);

  rt.Select(tables.core);
  WriteVertices(rt, "cr", 0);
  rt.table().CreateIndex("index1", "nr", rt.unique());
  Table& core = rt.table();

  rt.Select(tables.jcr);
  WriteVertices(rt, "journalcr", counts.articles);
  rt.table().GoTop();
  rt.table().CreateIndex("index2", "journalcr", rt.unique());
  Table& jcr = rt.table();

  con.NewLine(kArcsHeading);

  rt.Select(tables.matrix);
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
  int64_t row_recno = 0;
  // The rows go in the order of "nr": the progress counts the arcs written.
  Progress& progress = rt.progress();
  progress.SetTotal(matrix.RecCount(), "arcs");
  int64_t arcs = 0;
  while (!matrix.Eof()) {
    progress.Advance(arcs);
    // The rows of one article are adjacent, so its number is sought once
    // per run.
    const bool same_article = sought && ExactMatch(matrix.Raw(nr), article);
    article.assign(matrix.Raw(nr));
    journal_name.assign(matrix.Raw(journal));
    // Both seeks use the whole stored value, so each finds only an exact
    // match; a failed one gives the end position, count + 1. Only the
    // record numbers are wanted: the indexes give them, no record is read.
    if (!same_article) row_recno = core.SeekRecNo(article);
    sought = true;
    const Number row = Number::Integer(row_recno);
    const Number column =
        Number::Integer(jcr.SeekRecNo(journal_name) + counts.articles);
    line.assign(kArcLead);
    AppendNumberText(line, row);
    line += kArcGap;
    AppendNumberText(line, column);
    line += kWeightGap;
    AppendNumberText(line, matrix.GetNumber(freq));
    con.NewLine(line);
    ++arcs;
    matrix.Skip();
  }

  con.SetAlternateOutput(false);
  con.SetAlternateFile("");
  con.SetConsoleOutput(true);

  RunSummary& made = rt.progress().summary();
  made.articles = counts.articles;
  made.cited_references = counts.references;
  made.journals = counts.journals;
  made.arcs = arcs;
}

}  // namespace lumbrak
