#include "import/cited_references.h"

#include <algorithm>
#include <optional>
#include <string>

#include "runtime/field_lookup.h"
#include "base/values.h"
#include "catalogue/folder_names.h"
#include "import/line_walk.h"
#include "import/repeated_articles.h"

namespace lumbrak {

namespace {

constexpr int kLineArea = 1;
constexpr int kArticleArea = 2;
constexpr int kReferenceArea = 6;

// What is kept of a reference text and of its DOI part.
constexpr int64_t kReferenceCut = 90;
constexpr int64_t kDoiCut = 90;
constexpr int64_t kJournalCut = 40;
// The cited year: four characters, two after the first comma.
constexpr int64_t kYearLength = 4;

constexpr const char* kDoiSeparator = ", DOI";
constexpr const char* kReferenceTag = "CR ";

bool Positive(const Number& n) {
  return CompareNumbers(n, Number::Integer(0)) > 0;
}

// The item of `text` that begins two characters after its first comma and
// ends before the next comma (or at the end).
std::string_view ItemAfterFirstComma(std::string_view text) {
  const std::string_view rest = SubstrView(text, FirstPos(",", text) + 2);
  const int64_t comma = FirstPos(",", rest);
  return comma > 0 ? LeftView(rest, comma - 1) : rest;
}

// CitedJournal as a view into `reference` (or of a constant text): the walk
// takes a journal for every reference and copies none.
std::string_view CitedJournalView(std::string_view reference) {
  if (!Contains(",", reference)) return {};
  const std::string_view tail =
      SubstrView(reference, FirstPos(",", reference) + 2);

  // A reference that begins with a year has no author: its journal is the
  // second item.
  std::string_view candidate;
  if (PrefixMatch(reference, "19") || PrefixMatch(reference, "20")) {
    const int64_t comma = FirstPos(",", tail);
    candidate = comma > 0 ? LeftView(tail, comma - 1) : tail;
  }
  std::string_view journal =
      Contains(",", tail) ? ItemAfterFirstComma(tail) : std::string_view();
  if (IsFilled(candidate)) journal = candidate;
  journal = RTrimView(journal);

  // A journal ending in a number (a conference year) loses its last four
  // characters; one that is a number as a whole is a patent.
  if (Positive(ReadNumber(RightView(journal, 4)))) {
    if (Positive(ReadNumber(journal))) {
      journal = "PATENT";
    } else {
      journal = RTrimView(
          LeftView(journal, static_cast<int64_t>(journal.size()) - 4));
    }
  }
  return journal;
}

// The walk over the line table: one cr row per reference line, the article
// table moved on at every "PT " line so that each row gets its article's
// number.
class ReferenceWalk {
 public:
  ReferenceWalk(Runtime& rt, ReferenceRows rows, const LoadedLines* loaded)
      : rt_(rt), lines_(rt, kLineArea, loaded), rows_(rows) {}

  void Run() {
    lines_.FollowArticles(kArticleArea);

    rt_.Select(kReferenceArea);
    rt_.Use(kReferenceTable);
    refs_ = &rt_.table();
    refs_->DeleteAll();
    refs_->Pack();
    refs_->BuildIndexWhileWriting(kReferencesByArticleIndex,
                                  kReferencesByArticleKey, rt_.unique());
    nr_ = RequireField(rt_, "nr");
    cr_ = RequireField(rt_, "cr");
    rau_ = RequireField(rt_, "rau");
    rpy_ = RequireField(rt_, "rpy");
    journal_ = RequireField(rt_, "journalcr");
    doi_ = RequireField(rt_, "doi");
    cr_width_ = refs_->fields()[cr_].width;
    journal_width_ = refs_->fields()[journal_].width;
    if (rows_ == ReferenceRows::kWithoutRepeatedArticles) {
      FindRepeatedArticles();
    }

    lines_.Start();
    while (!lines_.AtEnd()) {
      if (lines_.AtArticleStart()) {
        lines_.NextArticle();
        skips_article_ =
            repeated_ && repeated_->IsRepeated(lines_.articles().RecNo());
        lines_.Next();
      } else if (Contains(kReferenceTag, lines_.Tag())) {
        // A reference run: the CR line and the continuation lines after
        // it. The line that ends the run is examined in its turn.
        ProcessReference();
        while (lines_.AtContinuation()) ProcessReference();
      } else {
        lines_.Next();
      }
    }
  }

 private:
  // Finds the articles whose rows are left out, in one pass over core.
  // Leaving a row out is the same as the removal's deleting it while every
  // article has a number of its own that its rows carry whole: the import
  // numbers them n1, n2, ... in record order. Otherwise, or when the
  // removal's index on UT would be a unique one (which holds no repeats),
  // no row is left out.
  void FindRepeatedArticles() {
    Table& core = lines_.articles();
    const int nr = core.FieldIndex("nr");
    if (rt_.unique() || nr < 0 ||
        core.fields()[nr].width > refs_->fields()[nr_].width) {
      return;
    }
    RepeatedArticles found(core);
    if (!found.usable()) return;
    std::string expected;
    for (core.GoTop(); !core.Eof(); core.Skip()) {
      expected = "n" + std::to_string(core.RecNo());
      if (RTrimView(core.Raw(nr)) != expected) return;
      found.Add(core.RecordImage());
    }
    found.Finish();
    if (found.count() > 0) repeated_.emplace(std::move(found));
  }

  // Moves to the next line for the DOI join and returns its text without
  // leading and trailing blanks. A "PT " line begins the next article and is
  // never joined: the cursor stays and nothing is returned.
  bool TakeNextLine(std::string* text) {
    lines_.Next();
    if (lines_.AtEnd()) {
      text->clear();
      return true;
    }
    if (lines_.AtArticleStart()) {
      lines_.Back();
      return false;
    }
    text->assign(LTrimView(RTrimView(lines_.Data())));
    return true;
  }

  // Moves to the next piece of a line that the normalisation broke and
  // returns it as it stands, leading blanks kept (they are text of the
  // line, not of the break) and trailing blanks removed. Nothing at the end
  // of the table; a "PT " line is never joined and the cursor stays.
  bool TakePiece(std::string* piece) {
    lines_.Next();
    if (lines_.AtEnd()) return false;
    if (lines_.AtArticleStart()) {
      lines_.Back();
      return false;
    }
    piece->assign(RTrimView(lines_.Data()));
    return true;
  }

  // The cursor stands on a reference line; it is left on the line after
  // the last one this reference used.
  void ProcessReference() {
    // The line's text and the lines joined to it go into buffers the walk
    // keeps, and every cut of them is a view: a reference costs no
    // allocation.
    std::string& text = text_;
    std::string& next = next_;
    text.assign(RTrimView(lines_.Data()));

    // A line that the normalisation broke goes on in one piece per block it
    // ran through, each but the last ending in the marker. All of them are
    // joined exactly, so that the reference reads the same wherever in the
    // file its breaks fall; the joined line loses its trailing blanks as an
    // unbroken one does.
    if (LineWalk::HasMarker(text)) {
      bool broken = true;
      while (broken && TakePiece(&next)) {
        broken = LineWalk::HasMarker(next);
        text += next;
      }
      text = RTrim(LineWalk::WithoutMarkers(text));
    }

    std::string_view reference = text;
    std::string_view doi = " ";
    if (Contains(kDoiSeparator, text)) {
      // ", DOI" at the very end: the identifier is on the next line.
      if (LastPos(kDoiSeparator, text) ==
          static_cast<int64_t>(text.size()) - 4) {
        if (TakeNextLine(&next)) {
          text += ' ';
          text += next;
        }
      }
      reference = text;
      const int64_t at = FirstPos(kDoiSeparator, reference);
      doi = SubstrView(reference, at + 2);
      reference = LeftView(reference, at - 1);
    }

    if (!skips_article_) {
      AppendRow(reference, CitedJournalView(reference), doi);
    }
    lines_.Next();
  }

  // Appends the row with everything the finishing of the table derives from
  // it already in place: the cited journal cut before a run of three blanks,
  // the first author and the year taken from the stored reference text; a
  // row whose stored text would be blank is not kept at all.
  void AppendRow(std::string_view text, std::string_view journal,
                 std::string_view doi) {
    const std::string_view stored = LeftView(text, kReferenceCut);
    if (IsBlank(stored)) return;

    // The journal as its field holds it, cut before a run of three blanks.
    // A run that only begins within the field's width reaches into the
    // blanks that fill the field, so the cut changes nothing there.
    std::string_view journal_field = journal.substr(
        0, std::min(static_cast<size_t>(kJournalCut),
                    static_cast<size_t>(journal_width_)));
    if (const size_t run = journal_field.find("   ");
        run != std::string_view::npos) {
      journal_field = journal_field.substr(0, run);
    }

    refs_->AppendBlank();
    refs_->PutText(nr_, lines_.article());
    refs_->PutText(cr_, stored);
    refs_->PutText(journal_, journal_field);
    refs_->PutText(doi_, LeftView(doi, kDoiCut));

    const int64_t comma = FirstPos(",", stored);
    if (comma > 0) {
      refs_->PutText(rau_, LeftView(stored, comma - 1));
      // The year is read from the text as the field holds it: blank-filled
      // (or cut) to the field's width.
      field_text_.assign(stored);
      field_text_.resize(static_cast<size_t>(cr_width_), ' ');
      const Number year =
          ReadNumber(SubstrView(field_text_, comma + 2, kYearLength));
      if (Positive(year)) refs_->PutNumber(rpy_, year);
    }
  }

  Runtime& rt_;
  LineWalk lines_;
  const ReferenceRows rows_;
  std::optional<RepeatedArticles> repeated_;
  bool skips_article_ = false;  // the current article's rows are left out
  Table* refs_ = nullptr;
  int nr_ = -1, cr_ = -1, rau_ = -1, rpy_ = -1, journal_ = -1, doi_ = -1;
  int cr_width_ = 0, journal_width_ = 0;
  std::string text_, next_, field_text_;  // buffers kept from row to row
};

}  // namespace

std::string CitedJournal(std::string_view reference) {
  return std::string(CitedJournalView(reference));
}

void ReadCitedReferences(Runtime& rt, ReferenceRows rows,
                         const LoadedLines* loaded) {
  rt.ClearAll();
  rt.con().ClearScreen();
  rt.progress().Stage("cited references");
  ReferenceWalk(rt, rows, loaded).Run();
  rt.CloseAll();
}

}  // namespace lumbrak
