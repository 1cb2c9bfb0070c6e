#include "import/multiline_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/import_stages.h"

namespace lumbrak {
namespace {

using testing::CrLfLines;
using testing::DbfFile;
using testing::ExportOf;
using testing::ImportStages;
using Rows = std::vector<std::vector<std::string>>;

std::string Blanks(size_t n) { return std::string(n, ' '); }
std::string Pad210(std::string_view s) {
  return std::string(s) + Blanks(210 - s.size());
}

// A filler line (an unknown tag, passed over by every stage) that makes
// `so_far` plus itself a multiple of 100 bytes long, so that the next line
// starts a block of the normalisation.
std::string AlignToBlock(const std::string& so_far) {
  size_t len = so_far.size() + 2 + 5;  // CR LF, "ZZ " and two x
  const size_t fill = (100 - len % 100) % 100;
  return "ZZ xx" + std::string(fill, 'x');
}

TEST(MultiLineFields, TitleJoinAtTagLineAndContinuationBreaks) {
  ImportStages run(
      ExportOf({
          {"AU Smith, J", "   Doe, A", "TI A study of citation netw|||",
           "   orks", "SO JOURNAL OF", "   EXAMPLES"},
          {"TI A study of", "   citation netw|||", "   orks"},
          {"WC A study of citation netw|||", "   orks"},
          {"WC A study of", "   citation netw|||", "   orks"},
      }),
      ImportStages::kMultiLineFields);
  EXPECT_EQ(
      run.Values("core", {"nr", "ti", "so", "wc"}),
      (Rows{{"n1", "A study of citation networks", "JOURNAL OF EXAMPLES", ""},
            {"n2", "A study of citation netw orks", "", ""},
            {"n3", "", "", "A study of citation netw||| orks"},
            {"n4", "", "", "A study of citation netw||| orks"}}));
  EXPECT_EQ(run.Values("au", {"nr", "au", "aunr"}),
            (Rows{{"n1", "Smith, J", "1"}, {"n1", "Doe, A", "2"}}));
}

TEST(MultiLineFields, LongTitleBrokenByNormalisationIsRejoined) {
  // A title line of 150 characters that starts a 100-byte block: the
  // normalisation breaks it after its first 97 characters of text.
  std::string title;
  for (int i = 0; title.size() < 147; ++i)
    title += "word" + std::to_string(i) + " ";
  title.resize(147);
  title.back() = 'z';
  std::string head = CrLfLines({"FN Clarivate Analytics Web of Science",
                                "VR 1.0", "PT J", "AU Smith, J"});
  head += CrLfLines({AlignToBlock(head)});
  ASSERT_EQ(head.size() % 100, 0u);
  const std::string data =
      head + CrLfLines({"TI " + title, "SO J", "ER", "", "EF"});
  ImportStages run(data, ImportStages::kMultiLineFields);
  // The break really happened: the line table holds the marker.
  ASSERT_NE(run.File("data2.txt").find("|||\r\n   "), std::string::npos);
  EXPECT_EQ(run.Table("core").Value(0, "ti"), title);
}

TEST(MultiLineFields, FieldWidthsMemosAndFunding) {
  const std::string a(90, 'a'), b(90, 'b'), c(90, 'c');
  const std::string long_name(85, 'n');
  ImportStages run(ExportOf({
                       {"TI " + a, "   " + b, "   " + c, "AB " + a, "   " + b,
                        "   " + c, "SO " + a, "   " + b, "FU Grant A",
                        "   Grant B", "FX Funding text", "AU " + long_name},
                   }),
                   ImportStages::kMultiLineFields);
  const DbfFile core = run.Table("core");
  const std::string joined = a + " " + b + " " + c;
  EXPECT_EQ(core.Value(0, "ti"), joined.substr(0, 254));
  EXPECT_EQ(core.Value(0, "so"), (a + " " + b).substr(0, 154));
  // The abstract keeps the whole text, the last line's filling blanks too.
  EXPECT_EQ(run.CoreMemo(0, "ab"), a + " " + b + " " + Pad210(c));
  // Funding: the whole text in the memo only after continuation lines.
  EXPECT_EQ(core.Value(0, "fu"), "Grant A Grant B");
  EXPECT_EQ(run.CoreMemo(0, "fu_long"), "Grant A Grant B");
  EXPECT_EQ(core.Value(0, "fx"), "Funding text");
  EXPECT_EQ(core.Raw(0, "fx_long"), Blanks(10));
  EXPECT_EQ(run.Values("au", {"au"}), (Rows{{long_name.substr(0, 80)}}));
}

TEST(MultiLineFields, EveryAbstractLineStoresTheJoinedValueAgain) {
  // The abstract is stored after its tag line and after each continuation
  // line; an empty line is a continuation line whose data is blank.
  ImportStages run(ExportOf({{"AB Alpha beta", "   gamma", ""}}),
                   ImportStages::kMultiLineFields);
  const std::string texts[] = {
      Pad210("Alpha beta"),
      "Alpha beta " + Pad210("gamma"),
      "Alpha beta gamma " + Blanks(210),
  };
  std::string expected_tail;
  for (int block = 1; block <= 3; ++block) {
    expected_tail += texts[block - 1] + "\x1a\x1a";
    if (block < 3) expected_tail.resize(block * 512, '\0');
  }
  const std::string dbt = run.File("core.dbt");
  ASSERT_GE(dbt.size(), 512u);
  EXPECT_EQ(dbt.substr(512), expected_tail);
  EXPECT_EQ(dbt.substr(0, 4), std::string("\x04\0\0\0", 4));
  EXPECT_EQ(run.Table("core").Raw(0, "ab"), "         3");
}

// Storing each memo once, after its field's last line, leaves the same
// values as storing it after every line, and once core is packed (as
// duplicate removal does) the same files: only the texts in between, which
// the pack drops, are not written.
TEST(MultiLineFields, FinalOnlyMemoStoresPackToTheSameFiles) {
  const std::string a(90, 'a'), b(90, 'b'), c(90, 'c');
  const std::string data = ExportOf({
      {"TI " + a, "   " + b, "AB " + a, "   " + b, "   " + c, "", "FU Grant A",
       "   Grant B", "FX Funding text", "AB Second abstract"},
      {"AB One line", "FU Grant C", "   Grant D", "   Grant E"},
      {"TI No memo fields here"},
  });
  struct Outcome {
    std::vector<std::string> memos;  // ab, fu_long, fx_long of each record
    size_t texts = 0;                // texts in core.dbt before the pack
    std::string packed_dbf, packed_dbt;
  };
  // One folder at a time: a run works in its folder.
  auto import = [&](MemoStores stores) {
    Outcome o;
    ImportStages run(data);
    run.SetMemoStores(stores);
    run.RunTo(ImportStages::kMultiLineFields);
    for (int64_t r = 0; r < 3; ++r) {
      for (const char* m : {"ab", "fu_long", "fx_long"}) {
        o.memos.push_back(run.CoreMemo(r, m));
      }
    }
    const std::string dbt = run.File("core.dbt");
    for (size_t at = 0; (at = dbt.find("\x1a\x1a", at)) != std::string::npos;
         at += 2) {
      ++o.texts;
    }
    Runtime& rt = run.rt();
    rt.Select(2);
    rt.Use("core");
    rt.table().Pack();
    rt.CloseAll();
    o.packed_dbf = run.File("core.dbf");
    o.packed_dbt = run.File("core.dbt");
    return o;
  };
  const Outcome every = import(MemoStores::kEveryLine);
  const Outcome once = import(MemoStores::kFinalOnly);
  EXPECT_EQ(once.memos, every.memos);
  EXPECT_EQ(once.memos[0], "Second abstract" + Blanks(195));
  EXPECT_EQ(once.memos[4], "Grant C Grant D Grant E");
  EXPECT_EQ(once.texts, 5u);
  EXPECT_EQ(every.texts, 9u);
  EXPECT_EQ(once.packed_dbf, every.packed_dbf);
  EXPECT_EQ(once.packed_dbt, every.packed_dbt);
}

// The import joins the multi-line fields in the article records walk; the
// multi-line stage then makes the name lists alone. Either way the files
// are the same, with memos stored after every line or once. That walk also
// stores the citation label the keywords stage will: the labels after the
// multi-line stage are already the final ones.
TEST(MultiLineFields, JoinsInTheArticleWalkLeaveTheSameFiles) {
  const std::string long_name(85, 'x');
  const std::string data = ExportOf({
      {"AU Roe, A", "   Poe, E", "TI A title|||", "   on two lines",
       "SO Journal of", "   Joined Names", "AB Alpha", "   beta", "",
       "FU Grant A", "   Grant B", "FX Funding", "SE Series", "PY 2001",
       "J9 j phys", "VL 3", "BP 7", "AF Roe, Alan", "EM a@b.c"},
      // Two AU fields: the later one names the first author.
      {"AU First, F", "ID X; Y", "AU Second, S", "   Third, T",
       "WC Optics", "SC Physics", "AB One", "AB Two", "   lines"},
      // A name cut to au's width before its commas go; no author; blank.
      {"AU " + long_name.substr(0, 78) + ",,zz", "PY 1999"},
      {"TI nothing else"},
      {"AU ", "TI t", "   u"},
  });
  for (MemoStores stores : {MemoStores::kEveryLine, MemoStores::kFinalOnly}) {
    SCOPED_TRACE(stores == MemoStores::kEveryLine ? "every line" : "once");
    ImportStages together(data);
    together.SetMemoStores(stores);
    together.RunTo(ImportStages::kMultiLineFields);
    together.rt().CloseAll();
    ImportStages apart(data);
    apart.SetMemoStores(stores);
    apart.SetJoinsInArticleRecords(false);
    apart.RunTo(ImportStages::kMultiLineFields);
    apart.rt().CloseAll();
    for (const char* file : {"core.dbt", "au.dbf", "af.dbf", "em.dbf"}) {
      EXPECT_EQ(together.File(file), apart.File(file)) << file;
    }
    const std::vector<std::string> fields = {
        "nr", "ti", "so", "se", "ab", "sc", "wc", "id", "fu", "fu_long",
        "fx", "fx_long", "py", "j9", "vl", "bp"};
    EXPECT_EQ(together.Values("core", fields), apart.Values("core", fields));
    const Rows forecast = together.Values("core", {"cr"});
    together.RunTo(ImportStages::kLists);
    together.rt().CloseAll();
    EXPECT_EQ(together.Values("core", {"cr"}), forecast);
    EXPECT_EQ(forecast, (Rows{{"Roe A, 2001, J PHYS, V3, P7"},
                              {"Second S, , , V, P"},
                              // cut to the label's 80 bytes
                              {long_name.substr(0, 78) + ","},
                              {", , , V, P"},
                              {", , , V, P"}}));
  }
}

TEST(MultiLineFields, NameListsWithPositionsAndEmptyLines) {
  ImportStages run(
      ExportOf({
          {"AU Smith, J", "   Doe, A", "", "AF Smith, John", "   Doe, Anna",
           "EM smith@example.org; doe@example.org", "TI T"},
          {"AU Lee, K", "DE not a name list", "   continuation of DE"},
      }),
      ImportStages::kMultiLineFields);
  EXPECT_EQ(run.Values("au", {"nr", "au", "aunr"}),
            (Rows{{"n1", "Smith, J", "1"},
                  {"n1", "Doe, A", "2"},
                  {"n1", "", "3"},
                  {"n2", "Lee, K", "1"}}));
  EXPECT_EQ(run.Values("af", {"nr", "au", "aunr"}),
            (Rows{{"n1", "Smith, John", "1"}, {"n1", "Doe, Anna", "2"}}));
  EXPECT_EQ(run.Values("em", {"nr", "au", "aunr"}),
            (Rows{{"n1", "smith@example.org; doe@example.org", "1"}}));
  EXPECT_TRUE(run.Exists("au.ntx"));
}

}  // namespace
}  // namespace lumbrak
