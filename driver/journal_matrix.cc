#include "driver/journal_matrix.h"

#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "driver/missing_start.h"
#include "import/cited_references.h"
#include "runtime/field_lookup.h"
#include "table/key_expr.h"
#include "table/table.h"
#include "runtime/table_create.h"
#include "runtime/text_transfer.h"
#include "base/values.h"
#include "catalogue/folder_names.h"

namespace lumbrak {

ArticleTables OpenCoreAndReferences(Runtime& rt) {
  rt.progress().Stage("opening the tables");
  const ArticleTables out;
  rt.Select(out.core);
  try {
    rt.Use(kArticleTable);
  } catch (QuitRun& quit) {
    SayWhatIsMissing(rt, quit);
    throw;
  }
  rt.Select(out.cr);
  rt.Use(kReferenceTable);
  rt.table().CreateIndex(kReferencesByArticleIndex, kReferencesByArticleKey,
                         rt.unique());
  rt.Select(out.core);
  return out;
}

namespace {

// The cleaned form of a stored journal name, in place: double quotes become
// underscores, letters go to upper case (byte for byte the same as
// Upper(ReplaceAll(name, "\"", "_"))).
void CleanJournalName(char* name, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    const char c = name[i];
    if (c == '"') {
      name[i] = '_';
    } else if (c >= 'a' && c <= 'z') {
      name[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
}

constexpr const char* kJournalKey = "journalcr";
// cr1 by journal, unique: its walk gives the distinct journals.
constexpr const char* kJournalIndex = "cr";
constexpr const char* kPairKey = "nr + journalcr";

// Writes cr1 in one pass over cr (work area 3, record order): the records
// that a copy, the cleaning and a pack would keep, already cleaned. The file
// left is the one those three steps leave, without writing every record
// twice and rewriting most of them a third time. The two indexes the matrix
// then builds on cr1 take the records as they are written (their builds go
// to cr1's next open).
void CopyCleanedReferences(Runtime& rt, int journal) {
  Table& src = rt.table();
  std::unique_ptr<Table> dst =
      rt.CreateTable(kJournalReferenceTable, src.fields());
  if (!dst) return;
  // The matrix is counted from cr1's index, not its records.
  dst->WillNotReread();
  dst->BuildIndexWhileWriting(kJournalIndex, kJournalKey, /*unique=*/true);
  dst->BuildIndexWhileWriting("index3", kPairKey, /*unique=*/false);
  const FieldDef& field = src.fields()[journal];
  const size_t at = 1 + static_cast<size_t>(field.offset);
  const size_t width = static_cast<size_t>(field.width);
  std::string image;
  Progress& progress = rt.progress();
  progress.SetTotal(src.RecCount(), "references");
  for (src.GoTop(); !src.Eof(); src.Skip()) {
    progress.Advance(src.RecNo());
    if (src.Deleted()) continue;  // a pack would remove it
    image.assign(src.RecordImage());
    CleanJournalName(image.data() + at, width);
    if (IsBlank(std::string_view(image).substr(at, width))) continue;
    dst->AppendBlank();
    dst->PutRecordImage(image);
  }
  rt.CloseTable(*dst);
}

// Copies cr to cr1 in its own area and cleans the copy: double quotes in
// journal names become underscores, names go to upper case, and references
// left without a journal are marked and packed away.
void MakeCleanWorkingCopy(Runtime& rt, const MatrixTables& out) {
  rt.Select(out.cr1);
  rt.Use(kReferenceTable);
  {
    // The usual table (no memo, a character journal field): copied, cleaned
    // and packed in one pass.
    Table& src = rt.table();
    const int journal = src.FieldIndex("journalcr");
    if (journal >= 0 && !src.has_memo() && src.fields()[journal].type == 'C') {
      CopyCleanedReferences(rt, journal);
      rt.Use(kJournalReferenceTable);
      return;
    }
  }
  CopyTable(rt, kJournalReferenceTable);
  rt.Use(kJournalReferenceTable);

  Table& cr1 = rt.table();
  const int journal = RequireField(rt, "journalcr");
  cr1.GoTop();
  while (!cr1.Eof()) {
    const std::string_view stored = cr1.Raw(journal);
    const std::string cleaned = Upper(ReplaceAll(stored, "\"", "_"));
    // Storing an unchanged value would leave the same bytes; skipping it
    // spares a record write on the (usual) already clean rows.
    if (cleaned != stored) cr1.PutText(journal, cleaned);
    if (IsBlank(cleaned)) cr1.Delete();
    cr1.Skip();
  }
  cr1.Pack();
}

// Reduces cr1 (current) to its distinct journal names through kJournalListFile
// into jcr (already created empty).
void FillJournalTable(Runtime& rt, const MatrixTables& out) {
  rt.SetUnique(true);
  rt.table().CreateIndex(kJournalIndex, kJournalKey, rt.unique());
  ExportDelimited(rt, kJournalListFile, {"journalcr"});
  rt.Select(out.jcr);
  ImportDelimited(rt, kJournalListFile);
  rt.SetUnique(false);
}

// One pass over cr1 in the order of "nr + journalcr": every run of equal
// (article, journal) pairs becomes one matrix row with the run's length.
void CountPairs(Runtime& rt, const MatrixTables& out) {
  rt.Select(out.cr1);
  Table& cr1 = rt.table();
  cr1.CreateIndex("index3", kPairKey, rt.unique());
  const int nr = RequireField(rt, "nr");
  const int journal = RequireField(rt, "journalcr");

  rt.Select(out.matrix);
  Table& matrix = rt.table();
  const int m_nr = RequireField(rt, "nr");
  const int m_journal = RequireField(rt, "journalcr");
  const int m_freq = RequireField(rt, "freq");
  rt.Select(out.cr1);

  // The walk goes in key order: the progress counts the records passed.
  Progress& progress = rt.progress();
  progress.SetTotal(cr1.RecCount(), "references");
  int64_t passed = 0;
  std::string article;
  std::string journal_name;
  // One matrix row for the run of `count` records of the current pair.
  auto write_row = [&](int64_t count) {
    passed += count;
    progress.Advance(passed);
    rt.Select(out.matrix);
    matrix.AppendBlank();
    matrix.PutText(m_nr, article);
    matrix.PutText(m_journal, journal_name);
    // A count above 99999 does not fit freq: the store reports
    // "Data width error" and the run ends there.
    matrix.PutNumber(m_freq, Number::Integer(count));
    rt.Select(out.cr1);
  };

  const size_t nr_width = static_cast<size_t>(cr1.fields()[nr].width);
  const size_t journal_width = static_cast<size_t>(cr1.fields()[journal].width);
  if (cr1.IndexExpression() == kPairKey &&
      nr_width + journal_width <= static_cast<size_t>(kMaxKeyLength)) {
    // Each key is the two fields' stored bytes, whole: the runs of equal
    // pairs are the runs of equal keys, and no record needs to be read.
    std::string run;
    int64_t count = 0;
    cr1.ForEachKey([&](std::string_view key, int64_t) {
      if (count > 0 && key == run) {
        ++count;
        return;
      }
      if (count > 0) write_row(count);
      run.assign(key);
      article.assign(run, 0, nr_width);
      journal_name.assign(run, nr_width, journal_width);
      count = 1;
    });
    if (count > 0) write_row(count);
    return;
  }

  // The walk goes through the index in order, so each run starts on the
  // first entry of its key, where a seek of the run's key would put it; the
  // seek is left out, and each run counts at least its first record. Where
  // the two widths exceed the key length, the cut key may not tell two pairs
  // apart: a seek would then jump back to an earlier pair and the pass would
  // never end, so there too the walk goes on from where it stands (such a
  // pair may then give more than one row). Without an index the seek reports
  // that the work area is not indexed.
  const bool seek_each_run = !cr1.HasIndex();
  while (!cr1.Eof()) {
    article.assign(cr1.Raw(nr));
    journal_name.assign(cr1.Raw(journal));
    if (seek_each_run) cr1.Seek(article + journal_name);
    int64_t count = 0;
    while (ExactMatch(cr1.Raw(nr), article) &&
           ExactMatch(cr1.Raw(journal), journal_name) && !cr1.Eof()) {
      cr1.Skip();
      ++count;
    }
    write_row(count);
  }
}

}  // namespace

MatrixTables BuildJournalMatrix(Runtime& rt, const ArticleTables& in) {
  rt.progress().Stage("journal matrix");
  MatrixTables out;
  if (const Table* cr = rt.Area(in.cr)) out.counts.references = cr->RecCount();
  out.core = in.core;
  // Creating temp in cr's area closes cr; jcr is then created there.
  out.jcr = in.cr;

  rt.Select(out.core);
  rt.table().CreateIndex("nr", "nr", rt.unique());
  out.counts.articles = rt.table().RecCount();

  rt.Select(out.jcr);
  CreateStructExtended(rt, kStructureTable);
  AppendRowsAndCreate(rt, catalogue::kJcr, kJournalTable);

  MakeCleanWorkingCopy(rt, out);
  FillJournalTable(rt, out);

  // The jcr area is current.
  out.counts.journals = rt.table().RecCount();
  rt.table().CreateIndex("cr2", "journalcr", rt.unique());
  CopyStructure(rt, kMatrixTable);

  rt.Select(out.matrix);
  rt.Use(kMatrixTable);
  CountPairs(rt, out);
  return out;
}

}  // namespace lumbrak
