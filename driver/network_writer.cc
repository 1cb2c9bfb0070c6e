#include "driver/network_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/field_lookup.h"
#include "base/pajek_lines.h"
#include "base/raw_file.h"
#include "base/values.h"
#include "catalogue/folder_names.h"

namespace lumbrak {

namespace {

// One vertex line per record of the current table, in record order; the
// vertex number is the record number plus `offset`.
void WriteVertices(Runtime& rt, std::string_view label_field, int64_t offset) {
  Table& t = rt.table();
  const int label = RequireField(rt, label_field);
  t.ClearIndexes();
  t.GoTop();
  while (!t.Eof()) {
    rt.con().NewLine(pajek::VertexLine(t.RecNo() + offset, t.Raw(label)));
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

  con.SameLine(pajek::VerticesLine(counts.articles + counts.journals,
                                   counts.articles));

  rt.Select(tables.core);
  WriteVertices(rt, "cr", 0);
  rt.table().CreateIndex("index1", "nr", rt.unique());
  Table& core = rt.table();

  rt.Select(tables.jcr);
  WriteVertices(rt, "journalcr", counts.articles);
  rt.table().GoTop();
  rt.table().CreateIndex("index2", "journalcr", rt.unique());
  Table& jcr = rt.table();

  con.NewLine(pajek::kArcsHeading);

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
    line.clear();
    pajek::AppendArcLine(line, row, column, matrix.GetNumber(freq));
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
