#include "import/addresses.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/field_lookup.h"
#include "runtime/table_create.h"
#include "base/values.h"
#include "catalogue/folder_names.h"
#include "import/csau.h"
#include "import/line_walk.h"

namespace lumbrak {

namespace {

// Work areas of this stage.
constexpr int kLineArea = 1;
constexpr int kCoreArea = 2;
constexpr int kCsauArea = 3;
constexpr int kCsArea = 5;
constexpr int kRpArea = 6;
constexpr int kAfArea = 8;
constexpr int kAuArea = 9;

// Field positions of cs and rp (the same four fields).
struct AddressFields {
  int nr = 0;
  int csnr = 0;
  int cs = 0;
  int country = 0;
};

class AddressStage {
 public:
  AddressStage(Runtime& rt, const LoadedLines* loaded)
      : rt_(rt), lines_(rt, kLineArea, loaded) {}

  void Run() {
    OpenTables();
    Csau csau(rt_, CsauTables{kCsauArea, kAfArea, kAuArea});
    csau_ = &csau;
    WalkLines();
    csau_ = nullptr;
    DropBlankAddresses();
  }

 private:
  Table& OpenIn(int area, std::string_view name) {
    rt_.Select(area);
    rt_.Use(name);
    return rt_.table();
  }

  void ReadAddressFields(AddressFields* f) {
    f->nr = RequireField(rt_, "nr");
    f->csnr = RequireField(rt_, "csnr");
    f->cs = RequireField(rt_, "cs");
    f->country = RequireField(rt_, "country");
  }

  // The walk has opened the line table.
  void OpenTables() {
    lines_.FollowArticles(kCoreArea);
    cs_ = &OpenIn(kCsArea, kAddressTable);
    cs_->DeleteAll();
    cs_->Pack();
    ReadAddressFields(&cs_fields_);
    CopyTable(rt_, kReprintTable);
    rp_ = &OpenIn(kRpArea, kReprintTable);
    ReadAddressFields(&rp_fields_);
    Table& csau = OpenIn(kCsauArea, kAuthorAddressTable);
    csau.DeleteAll();
    csau.Pack();
    OpenIn(kAfArea, kFullNameTable)
        .CreateIndex(kFullNameIndex, "au", rt_.unique());
    OpenIn(kAuArea, kAuthorTable)
        .CreateIndex(kShortNameIndex, "upper(au)", rt_.unique());
  }

  void WalkLines() {
    lines_.Start();
    while (!lines_.AtEnd()) {
      const std::string_view tag = lines_.Tag();
      if (lines_.AtArticleStart()) {
        lines_.NextArticle();
        address_ = 0;
        lines_.Next();
      } else if (Contains("C1 ", tag)) {
        address_ = 1;
        ReadAddress();
        while (lines_.AtContinuation()) {
          ++address_;
          ReadAddress();
        }
      } else if (Contains("RP ", tag)) {
        ReadReprintAddresses();
      } else {
        lines_.Next();
      }
    }
  }

  // One address of the C1 field, from the line under the cursor.
  void ReadAddress() {
    std::string text = RTrim(lines_.Data());
    if (Contains("[", text)) {
      if (lines_.DataHasMarker()) {
        // Every following broken piece, then the first piece after them
        // unless it holds an author list of its own. The cursor stays on
        // the line that ended the join.
        lines_.Next();
        while (lines_.AtContinuation() && lines_.DataHasMarker()) {
          text += RTrimView(lines_.Data());
          lines_.Next();
        }
        if (lines_.AtContinuation() && !Contains("[", lines_.Data())) {
          text += RTrimView(lines_.Data());
        }
        text = LineWalk::WithoutMarkers(text);
      }
      const int64_t bracket = FirstPos("]", text);
      const std::string authors = bracket > 0 ? Left(text, bracket - 1) : "";
      csau_->Link(authors, lines_.article(), address_);
      if (bracket > 0) text = Substr(text, bracket + 1);
      text = AllTrim(text);
    } else if (LineWalk::HasMarker(text)) {
      // Only the one following line is joined, and never the first line of
      // the next article.
      lines_.Next();
      if (!lines_.AtArticleStart()) text += RTrimView(lines_.Data());
      text = LineWalk::WithoutMarkers(text);
    }
    cs_->AppendBlank();
    cs_->PutText(cs_fields_.cs, LTrimView(text));
    cs_->PutNumber(cs_fields_.csnr, Number::Integer(address_));
    cs_->PutText(cs_fields_.nr, lines_.article());
    SetCountry(*cs_, cs_fields_, /*reprint_only=*/false);
    if (!lines_.AtEnd() && !Contains("RP ", lines_.Tag()) &&
        !lines_.AtArticleStart()) {
      lines_.Next();
    }
  }

  void AppendReprint(std::string_view item, int64_t counter) {
    std::string_view cut = item;
    const int64_t dot = FirstPos(".", cut);
    if (dot > 0) cut = cut.substr(0, static_cast<size_t>(dot - 1));
    if (!IsFilled(cut)) return;
    rp_->AppendBlank();
    rp_->PutText(rp_fields_.cs, cut);
    rp_->PutNumber(rp_fields_.csnr, Number::Integer(counter));
    rp_->PutText(rp_fields_.nr, lines_.article());
    SetCountry(*rp_, rp_fields_, /*reprint_only=*/true);
  }

  // The RP line and its continuation lines, split at ";" into numbered
  // reprint addresses. An item that is not appended still uses its number.
  void ReadReprintAddresses() {
    std::string text = RTrim(lines_.Data());
    lines_.Next();
    // Any tag that begins with two blanks goes on the reprint field.
    while (!lines_.AtEnd() && PrefixMatch(lines_.Tag(), "  ")) {
      if (!text.ends_with(kContinuationMarker)) text += ' ';
      text += RTrimView(lines_.Data());
      lines_.Next();
    }
    text = LineWalk::WithoutMarkers(text);
    std::string_view rest(text);
    int64_t counter = 1;
    size_t semicolon;
    while ((semicolon = rest.find(';')) != std::string_view::npos) {
      AppendReprint(rest.substr(0, semicolon), counter);
      rest = semicolon + 2 <= rest.size() ? rest.substr(semicolon + 2)
                                          : std::string_view();
      ++counter;
    }
    AppendReprint(rest, counter);
  }

  // The country of the row just appended: the text after the last comma of
  // the address; in rp only for reprint addresses. Final periods go; a
  // country naming "USA" or beginning with a state code and a ZIP code
  // becomes "USA". It depends on the row alone and is set once, so setting
  // it as the row is written leaves what a pass over the finished table
  // would, without writing every row twice.
  static void SetCountry(Table& t, const AddressFields& f, bool reprint_only) {
    // Values are copied out of the record before a store changes it.
    std::string value(t.Raw(f.cs));
    const int64_t comma = LastPos(",", value);
    t.PutText(f.country, LTrim(comma > 0 ? Substr(value, comma + 1) : value));
    if (reprint_only && !Contains("(reprint", t.Raw(f.cs))) {
      t.PutText(f.country, "");
    }
    DropFinalPeriod(t, f.country);
    DropFinalPeriod(t, f.cs);
    if (Contains("USA", t.Raw(f.country))) t.PutText(f.country, "USA");
    value.assign(t.Raw(f.country));
    if (Substr(value, 3, 1) == " " &&
        CompareNumbers(ReadNumber(Substr(value, 4, 5)), Number::Integer(0)) >
            0) {
      t.PutText(f.country, "USA");
    }
  }

  static void DropFinalPeriod(Table& t, int field) {
    const std::string v = RTrim(t.Raw(field));
    if (v.ends_with('.'))
      t.PutText(field, std::string_view(v).substr(0, v.size() - 1));
  }

  void DropBlankAddresses() {
    Table& cs = *cs_;
    cs.GoTop();
    while (!cs.Eof()) {
      if (IsBlank(cs.Raw(cs_fields_.cs))) cs.Delete();
      cs.Skip();
    }
    cs.Pack();
  }

  Runtime& rt_;
  LineWalk lines_;
  Table* cs_ = nullptr;
  Table* rp_ = nullptr;
  AddressFields cs_fields_;
  AddressFields rp_fields_;
  Csau* csau_ = nullptr;
  int64_t address_ = 0;
};

}  // namespace

void ReadAddresses(Runtime& rt, const LoadedLines* loaded) {
  rt.ClearAll();
  rt.con().ClearScreen();
  rt.progress().Stage("addresses");
  AddressStage(rt, loaded).Run();
  rt.vars().ReleaseAll();
  rt.CloseAll();
}

}  // namespace lumbrak
