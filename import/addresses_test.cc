#include "import/addresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/import_stages.h"

namespace lumbrak {
namespace {

using testing::CrLfLines;
using testing::DbfFile;
using testing::ExportOf;
using testing::ImportStages;
using Rows = std::vector<std::vector<std::string>>;

TEST(Addresses, AddressesReprintsCountriesAndLinks) {
  ImportStages run(
      ExportOf({
          // n1: the example address with its two authors, and a reprint
          // address.
          {"AU Abel, K", "   Berg, T", "AF Abel, Karl", "   Berg, Tina",
           "C1 [Abel, Karl; Berg, Tina] Univ Somewhere, Dept Testing, "
           "Springfield, IL 99999 USA.",
           "RP Abel, K (reprint author), Univ Somewhere, Dept Testing, "
           "Springfield, IL 99999 USA."},
          // n2: a corresponding author is no reprint address: no country.
          {"AF Berg, Tina",
           "RP Berg, T (corresponding author), Univ Elsewhere, Rome, Italy."},
          // n3: an empty reprint item uses up its number; a period cuts.
          {"RP Cole, A (reprint author), Inst X, Haifa, Israel; ; Cole, A. "
           "Inst "
           "Y, Paris, France"},
          // n4: country rules.
          {"C1 Hebrew Univ, Dept Math, JERUSALEM.",
           "   Tel Aviv Univ, Tel Aviv, "
           "Israel.",
           "   Stanford Univ, Stanford, CA 94305",
           "   Univ Coll London, London, UK.", "   Some Inst, usa",
           "   Lonely address without comma",
           // only one final period goes, from the address and the country
           "   Inst Two Dots, Nowhere.."},
          // n5: an address of its author list only; a name twice in af.
          {"AF Dahl, Roald", "   Dahl, Roald", "C1 [Dahl, Roald]",
           "   [Dahl, Roald] Univ Cardiff, Cardiff, Wales."},
          // n6: an article without addresses.
          {"TI Nothing here"},
      }),
      ImportStages::kAddresses);
  EXPECT_EQ(
      run.Values("cs", {"nr", "csnr", "cs", "country"}),
      (Rows{{"n1", "1",
             "Univ Somewhere, Dept Testing, Springfield, IL 99999 USA", "USA"},
            {"n4", "1", "Hebrew Univ, Dept Math, JERUSALEM", "USA"},
            {"n4", "2", "Tel Aviv Univ, Tel Aviv, Israel", "Israel"},
            {"n4", "3", "Stanford Univ, Stanford, CA 94305", "USA"},
            {"n4", "4", "Univ Coll London, London, UK", "UK"},
            {"n4", "5", "Some Inst, usa", "usa"},
            {"n4", "6", "Lonely address without comma",
             "Lonely address without comma"},
            {"n4", "7", "Inst Two Dots, Nowhere.", "Nowhere."},
            {"n5", "2", "Univ Cardiff, Cardiff, Wales", "Wales"}}));
  EXPECT_EQ(
      run.Values("rp", {"nr", "csnr", "cs", "country"}),
      (Rows{{"n1", "1",
             "Abel, K (reprint author), Univ Somewhere, Dept Testing, "
             "Springfield, IL 99999 USA",
             "USA"},
            {"n2", "1",
             "Berg, T (corresponding author), Univ Elsewhere, Rome, Italy", ""},
            {"n3", "1", "Cole, A (reprint author), Inst X, Haifa, Israel",
             "Israel"},
            {"n3", "3", "Cole, A", ""}}));
  EXPECT_EQ(run.Values("csau", {"nr", "afnr", "csnr"}),
            (Rows{{"n1", "1", "1"},
                  {"n1", "2", "1"},
                  {"n5", "1", "1"},
                  {"n5", "2", "1"},
                  {"n5", "1", "2"},
                  {"n5", "2", "2"}}));
  // rp has exactly the fields of cs.
  const DbfFile rp = run.Table("rp");
  ASSERT_EQ(rp.fields.size(), 4u);
  EXPECT_EQ(rp.fields[3].name, "COUNTRY");
  EXPECT_TRUE(run.Exists("au8.ntx"));
  EXPECT_TRUE(run.Exists("au9.ntx"));
}

TEST(Addresses, NameLookupInFullNamesAndCapitalisedShortNames) {
  ImportStages run(
      ExportOf({
          // n1, n2: a full name shared by two articles links each article's own
          // position only.
          {"AF Abel, Karl", "C1 [Abel, Karl] Inst A, Oslo, Norway."},
          {"AF Zeta, Zoe", "   Abel, Karl",
           "C1 [Abel, Karl] Inst B, Oslo, Norway."},
          // n3..n5: no full names; the short form SMITH, JO is compared with au
          // exactly. The walk from the first SMITH, JO stops at n4's mixed-case
          // row, so n5 links nothing although its row is in capitals.
          {"AU SMITH, JO", "C1 [Smith, John] Inst C, Oslo, Norway."},
          {"AU Smith, JO", "C1 [Smith, John] Inst D, Oslo, Norway."},
          {"AU SMITH, JO", "C1 [Smith, John] Inst E, Oslo, Norway."},
          // n6: af holds only a longer name beginning with the sought one: no
          // link and no second search in au.
          {"AU YOUNG, A", "AF Young, Anna Maria",
           "C1 [Young, Anna] Inst F, Bergen, Norway."},
          // n7: a list without "]" links only blank names: none here.
          {"AF Abel, Karl", "C1 [Abel, Karl Inst G, Oslo, Norway."},
          // n8, n9: the short form keeps two characters after the ", ": BERG,
          // TI
          // links BERG, TI but not BERG, T.
          {"AU BERG, T", "C1 [Berg, Tina] Inst H, Oslo, Norway."},
          {"AU BERG, TI", "C1 [Berg, Tina] Inst I, Oslo, Norway."},
          // n10: a name without ", " is sought by its first three characters.
          {"AU ABE", "C1 [Abel,Karl] Inst J, Oslo, Norway."},
      }),
      ImportStages::kAddresses);
  EXPECT_EQ(run.Values("csau", {"nr", "afnr", "csnr"}),
            (Rows{{"n1", "1", "1"},
                  {"n2", "2", "1"},
                  {"n3", "1", "1"},
                  {"n9", "1", "1"},
                  {"n10", "1", "1"}}));
  EXPECT_EQ(
      run.Values("cs", {"nr", "cs"})[6],
      (std::vector<std::string>{"n7", "[Abel, Karl Inst G, Oslo, Norway"}));
}

TEST(Addresses, BrokenAddressesAreJoined) {
  ImportStages run(
      ExportOf({
          // Without author list, broken twice: only the first following piece
          // is joined; the second is an address of its own.
          {"C1 Univ A, Dept|||", "   B, Street|||", "   C, Paris, France"},
          // With author list: every broken piece and the last one are joined.
          {"AF Abel, Karl", "   Berg, Tina", "C1 [Abel, Karl; Ber|||",
           "   g, Tina] Univ X, Ci|||", "   ty, Germany"},
          // A last piece holding "[" is neither joined nor an address.
          {"AF Abel, Karl", "C1 [Abel, Karl] Univ A|||",
           "   [Berg, Tina] Univ B, Oslo, Norway.", "   Univ C, Oslo, Norway."},
      }),
      ImportStages::kAddresses);
  EXPECT_EQ(run.Values("cs", {"nr", "csnr", "cs"}),
            (Rows{{"n1", "1", "Univ A, DeptB, Street"},
                  {"n1", "2", "C, Paris, France"},
                  {"n2", "1", "Univ X, City, Germany"},
                  {"n3", "1", "Univ A"},
                  {"n3", "2", "Univ C, Oslo, Norway"}}));
  EXPECT_EQ(run.Values("csau", {"nr", "afnr", "csnr"}),
            (Rows{{"n2", "1", "1"}, {"n2", "2", "1"}, {"n3", "1", "1"}}));
}

TEST(Addresses, ArticlesStayInStepWithTheArticleTable) {
  // Each record's addresses belong to that record, also when the file
  // starts with a byte-order mark (its first byte stays in the first tag)
  // and when an address that ends in a marker is the record's last line.
  const std::string data =
      "\xEF\xBB\xBF" +
      CrLfLines({"PT J", "AF Abel, Karl",
                 "C1 [Abel, Karl] Univ A, Paris, France|||", "PT J",
                 "AF Abel, Karl", "C1 Univ B, Rome, Italy|||", "PT J",
                 "AF Abel, Karl", "C1 [Abel, Karl] Univ C, Oslo, Norway.", "ER",
                 "", "EF"});
  ImportStages run(data, ImportStages::kAddresses);
  EXPECT_EQ(run.Values("core", {"nr"}), (Rows{{"n1"}, {"n2"}, {"n3"}}));
  EXPECT_EQ(run.Values("cs", {"nr", "csnr", "cs", "country"}),
            (Rows{{"n1", "1", "Univ A, Paris, France", "France"},
                  {"n2", "1", "Univ B, Rome, Italy", "Italy"},
                  {"n3", "1", "Univ C, Oslo, Norway", "Norway"}}));
  EXPECT_EQ(run.Values("csau", {"nr", "afnr", "csnr"}),
            (Rows{{"n1", "1", "1"}, {"n3", "1", "1"}}));
}

}  // namespace
}  // namespace lumbrak
