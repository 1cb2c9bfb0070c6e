#include "driver/duplicate_removal.h"

#include <string>

#include "runtime/field_lookup.h"
#include "table/key_expr.h"
#include "table/table.h"
#include "base/values.h"
#include "catalogue/folder_names.h"

namespace lumbrak {

namespace {

constexpr const char* kUtKey = "UT";

// Marks the rows of cr that belong to `article` (right-trimmed), found by
// one seek in "nr2" and a walk over the adjacent keys. The seek text is the
// article number blank-filled to the key length: the rows to mark are
// exactly those whose stored number is that text, so the walk stops after
// them instead of crossing the rows of every longer number that begins the
// same way (n120, n1200, ... for n12).
void MarkReferencesOf(Table& cr, int cr_nr, std::string_view article,
                      std::string& key) {
  const size_t key_length = static_cast<size_t>(cr.fields()[cr_nr].width);
  // A number longer than cr's field cannot be stored there: no row
  // belongs to it.
  if (article.size() > key_length) return;
  key.assign(article);
  key.append(key_length - article.size(), ' ');
  cr.Seek(key);
  while (PrefixMatch(cr.Raw(cr_nr), key) && !cr.Eof()) {
    if (ExactMatch(RTrimView(cr.Raw(cr_nr)), article)) cr.Delete();
    cr.Skip();
  }
}

// Walks core in the order of "uti" and marks every record after the first of
// each run of equal (right-trimmed) accession numbers. The index keeps equal
// keys in record order, so the record that came first in the export stays.
// True when the references of each marked article were marked with it
// (then they need no walk of their own).
bool MarkRepeatedArticles(Runtime& rt, const ArticleTables& tables) {
  rt.Select(tables.core);
  Table& core = rt.table();
  core.CreateIndex(kIdentifierIndex, kUtKey, rt.unique());
  const int ut = RequireField(rt, "ut");
  // The walk goes in key order: the progress counts the records passed.
  Progress& progress = rt.progress();
  progress.SetTotal(core.RecCount(), "articles");
  int64_t passed = 0;
  std::string current;
  if (core.IndexExpression() == kUtKey &&
      core.fields()[ut].width <= kMaxKeyLength) {
    // Each key is the stored number whole: only the records to mark are
    // read, for their mark. The mark leaves the key as it was. When no
    // record of core was marked before, the marked ones are exactly those
    // marked here, and each one's references are marked while its record is
    // at hand, instead of by a later walk over all of core in key order.
    // (Tables without the fields that takes are left to the later walk,
    // which reports what is missing.)
    Table* cr = rt.Area(tables.cr);
    const int cr_nr = cr != nullptr ? cr->FieldIndex("nr") : -1;
    const int core_nr = core.FieldIndex("nr");
    const bool mark_references =
        core.KnownUnmarked() && cr_nr >= 0 && core_nr >= 0;
    std::string article;
    std::string seek_key;
    bool first = true;
    core.ForEachKey([&](std::string_view key, int64_t recno) {
      const std::string_view number = RTrimView(key);
      if (!first && ExactMatch(number, current)) {
        core.GoTo(recno);
        core.Delete();
        if (mark_references) {
          article.assign(RTrimView(core.Raw(core_nr)));
          MarkReferencesOf(*cr, cr_nr, article, seek_key);
        }
      } else {
        current.assign(number);
        first = false;
      }
      progress.Advance(++passed);
    });
    return mark_references;
  }
  while (!core.Eof()) {
    current.assign(RTrimView(core.Raw(ut)));
    core.Skip();
    progress.Advance(++passed);
    while (ExactMatch(RTrimView(core.Raw(ut)), current) && !core.Eof()) {
      core.Delete();
      core.Skip();
      progress.Advance(++passed);
    }
  }
  return false;
}

// Marks the cited references of every marked article of core.
void MarkReferencesOfMarkedArticles(Runtime& rt, const ArticleTables& tables) {
  rt.Select(tables.cr);
  Table& cr = rt.table();
  const int cr_nr = RequireField(rt, "nr");

  rt.Select(tables.core);
  Table& core = rt.table();
  const int core_nr = RequireField(rt, "nr");
  core.GoTop();
  Progress& progress = rt.progress();
  progress.SetTotal(core.RecCount(), "articles");
  std::string article;
  std::string key;
  while (!core.Eof()) {
    progress.Advance(core.RecNo());
    if (core.Deleted()) {
      article.assign(RTrimView(core.Raw(core_nr)));
      MarkReferencesOf(cr, cr_nr, article, key);
    }
    core.Skip();
  }
}

}  // namespace

void RemoveDuplicates(Runtime& rt, const ArticleTables& tables) {
  rt.progress().Stage("duplicates");
  if (!MarkRepeatedArticles(rt, tables)) {
    MarkReferencesOfMarkedArticles(rt, tables);
  }
  // cr is packed first. A run cut short between the two packs (a kill, a
  // power cut) then leaves core with its repeated articles and cr without
  // their references, and the next removal finds the same articles again
  // and ends with the same two tables. In the other order it would find
  // core without repeated articles and cr with their references, which
  // only unsynced marks in cr's file set apart.
  rt.Select(tables.cr);
  rt.table().Pack();
  rt.table().GoTop();
  rt.Select(tables.core);
  rt.table().Pack();
  rt.table().GoTop();
  rt.Select(tables.cr);
}

}  // namespace lumbrak
