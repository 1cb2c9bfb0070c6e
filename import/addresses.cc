#include "import/addresses.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "common/field_lookup.h"
#include "common/table_create.h"
#include "common/values.h"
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

constexpr std::string_view kMarker = "|||";

// Field positions of cs and rp (the same four fields).
struct AddressFields {
  int nr = 0;
  int csnr = 0;
  int cs = 0;
  int country = 0;
};

class AddressStage {
 public:
  explicit AddressStage(Runtime& rt) : rt_(rt) {}

  void Run() {
    OpenTables();
    Csau csau(rt_, CsauTables{kCsauArea, kAfArea, kAuArea});
    csau_ = &csau;
    WalkLines();
    csau_ = nullptr;
    SetCountries(*rp_, rp_fields_, /*reprint_only=*/true);
    SetCountries(*cs_, cs_fields_, /*reprint_only=*/false);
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

  void OpenTables() {
    lines_ = &OpenIn(kLineArea, "data");
    line_data_ = RequireField(rt_, "data");
    line_tag_ = RequireField(rt_, "fieldn");
    core_ = &OpenIn(kCoreArea, "core");
    core_nr_ = RequireField(rt_, "nr");
    cs_ = &OpenIn(kCsArea, "cs");
    cs_->DeleteAll();
    cs_->Pack();
    ReadAddressFields(&cs_fields_);
    CopyTable(rt_, "rp");
    rp_ = &OpenIn(kRpArea, "rp");
    ReadAddressFields(&rp_fields_);
    Table& csau = OpenIn(kCsauArea, "csau");
    csau.DeleteAll();
    csau.Pack();
    OpenIn(kAfArea, "af").CreateIndex("au8", "au", rt_.unique());
    OpenIn(kAuArea, "au").CreateIndex("au9", "upper(au)", rt_.unique());
  }

  std::string_view Tag() const { return lines_->Raw(line_tag_); }
  std::string_view Data() const { return lines_->Raw(line_data_); }
  bool AtEnd() const { return lines_->Eof(); }
  // A line with the tag "PT " begins the next article. No join takes such a
  // line and no step passes over it: the walk must meet every one of them to
  // stay in step with the article table.
  bool AtArticleStart() const { return !AtEnd() && Contains("PT ", Tag()); }

  void WalkLines() {
    Table& lines = *lines_;
    SkipToFirstArticle(lines, line_tag_);
    article_.assign(core_->Raw(core_nr_));

    while (!AtEnd()) {
      const std::string_view tag = Tag();
      if (Contains("PT ", tag)) {
        core_->Skip();
        article_.assign(core_->Raw(core_nr_));
        address_ = 0;
        lines.Skip();
      } else if (Contains("C1 ", tag)) {
        address_ = 1;
        ReadAddress();
        while (!AtEnd() && PrefixMatch(Tag(), "   ")) {
          ++address_;
          ReadAddress();
        }
      } else if (Contains("RP ", tag)) {
        ReadReprintAddresses();
      } else {
        lines.Skip();
      }
    }
  }

  static bool IsContinuationExact(std::string_view tag) {
    return ExactMatch(tag, "   ");
  }

  // One address of the C1 field, from the line under the cursor.
  void ReadAddress() {
    Table& lines = *lines_;
    std::string text = RTrim(Data());
    if (Contains("[", text)) {
      if (Contains(kMarker, Data())) {
        // Every following broken piece, then the first piece after them
        // unless it holds an author list of its own. The cursor stays on
        // the line that ended the join.
        lines.Skip();
        while (!AtEnd() && Contains(kMarker, Data()) &&
               IsContinuationExact(Tag())) {
          text += RTrimView(Data());
          lines.Skip();
        }
        if (!AtEnd() && !Contains("[", Data()) && IsContinuationExact(Tag())) {
          text += RTrimView(Data());
        }
        text = ReplaceAll(text, kMarker, "");
      }
      const int64_t bracket = FirstPos("]", text);
      const std::string authors = bracket > 0 ? Left(text, bracket - 1) : "";
      csau_->Link(authors, article_, address_);
      if (bracket > 0) text = Substr(text, bracket + 1);
      text = AllTrim(text);
    } else if (Contains(kMarker, text)) {
      // Only the one following line is joined, and never the first line of
      // the next article.
      lines.Skip();
      if (!AtArticleStart()) text += RTrimView(Data());
      text = ReplaceAll(text, kMarker, "");
    }
    cs_->AppendBlank();
    cs_->PutText(cs_fields_.cs, LTrimView(text));
    cs_->PutNumber(cs_fields_.csnr, Number::Integer(address_));
    cs_->PutText(cs_fields_.nr, article_);
    if (!AtEnd() && !Contains("RP ", Tag()) && !AtArticleStart()) lines.Skip();
  }

  void AppendReprint(std::string_view item, int64_t counter) {
    std::string_view cut = item;
    const int64_t dot = FirstPos(".", cut);
    if (dot > 0) cut = cut.substr(0, static_cast<size_t>(dot - 1));
    if (!IsFilled(cut)) return;
    rp_->AppendBlank();
    rp_->PutText(rp_fields_.cs, cut);
    rp_->PutNumber(rp_fields_.csnr, Number::Integer(counter));
    rp_->PutText(rp_fields_.nr, article_);
  }

  // The RP line and its continuation lines, split at ";" into numbered
  // reprint addresses. An item that is not appended still uses its number.
  void ReadReprintAddresses() {
    Table& lines = *lines_;
    std::string text = RTrim(Data());
    lines.Skip();
    while (!AtEnd() && PrefixMatch(Tag(), "  ")) {
      if (!text.ends_with(kMarker)) text += ' ';
      text += RTrimView(Data());
      lines.Skip();
    }
    text = ReplaceAll(text, kMarker, "");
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

  // The country of every row: the text after the last comma of the address;
  // in rp only for reprint addresses. Final periods go; a country naming
  // "USA" or beginning with a state code and a ZIP code becomes "USA".
  void SetCountries(Table& t, const AddressFields& f, bool reprint_only) {
    t.GoTop();
    while (!t.Eof()) {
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
          CompareNumbers(ReadNumber(Substr(value, 4, 5)),
                         Number::Integer(0)) > 0) {
        t.PutText(f.country, "USA");
      }
      t.Skip();
    }
  }

  static void DropFinalPeriod(Table& t, int field) {
    const std::string v = RTrim(t.Raw(field));
    if (v.ends_with('.')) t.PutText(field, std::string_view(v).substr(0, v.size() - 1));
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
  Table* lines_ = nullptr;
  int line_data_ = 0;
  int line_tag_ = 0;
  Table* core_ = nullptr;
  int core_nr_ = 0;
  Table* cs_ = nullptr;
  Table* rp_ = nullptr;
  AddressFields cs_fields_;
  AddressFields rp_fields_;
  Csau* csau_ = nullptr;
  std::string article_;
  int64_t address_ = 0;
};

}  // namespace

void ReadAddresses(Runtime& rt) {
  rt.ClearAll();
  rt.con().ClearScreen();
  AddressStage(rt).Run();
  rt.vars().ReleaseAll();
  rt.CloseAll();
}

}  // namespace lumbrak
