#include "exports/scopus_csv.h"

#include <gtest/gtest.h>

#include <string>

#include "exports/plain_text_input.h"
#include "exports/plain_text_layout.h"

namespace lumbrak {
namespace {

struct Converted {
  std::string text;
  std::string fault;
  ConversionNotes notes;
  const ExportForm* form = nullptr;
};

Converted Convert(const std::string& csv) {
  BytesInput file(csv);
  PlainTextInput in(file);
  Converted c;
  c.form = in.form();
  char buf[7];  // small reads: pieces handed out across calls
  for (size_t n; (n = in.Read(buf, sizeof buf)) > 0;) c.text.append(buf, n);
  c.fault = in.fault();
  c.notes = in.notes();
  return c;
}

// The lines of the record's field `tag`, joined by "|".
std::string Field(const std::string& text, const std::string& tag) {
  std::string out;
  bool in = false;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    const std::string line = text.substr(pos, end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    if (line.compare(0, 3, tag + " ") == 0) {
      in = true;
      out += (out.empty() ? "" : "|") + line.substr(3);
    } else if (in && line.compare(0, 3, "   ") == 0) {
      out += "|" + line.substr(3);
    } else {
      in = false;
    }
  }
  return out;
}

TEST(ScopusCsvTest, HeadersAreToldByTheirEnglishNames) {
  EXPECT_EQ(ClassifyFileStart("\xEF\xBB\xBF" "Authors,Title,EID\n"), HeaderKind::kScopus);
  EXPECT_EQ(ClassifyFileStart("\"Title\",\"EID\"\r\n\"x\""), HeaderKind::kScopus);
  EXPECT_EQ(ClassifyFileStart("\"作者\",\"标题\",\"EID\"\n"), HeaderKind::kLocalised);
  EXPECT_EQ(ClassifyFileStart("Title,Year\n"), HeaderKind::kNotScopus);
  EXPECT_EQ(ClassifyFileStart("FN Clarivate Analytics Web of Science\n"),
            HeaderKind::kNotScopus);
  EXPECT_EQ(ClassifyFileStart("PT\tAU\tTI\n"), HeaderKind::kNotScopus);

  const Converted localised = Convert("\"作者\",\"EID\"\n\"x\",\"2-s2.0-1\"\n");
  ASSERT_NE(localised.form, nullptr);
  EXPECT_EQ(localised.fault,
            "it has column names in another language (set Scopus's "
            "interface language to English and export again)");
  EXPECT_EQ(localised.text, "");
}

TEST(ScopusCsvTest, TheWorkedExample) {
  const std::string csv =
      "\"Authors\",\"Author(s) ID\",\"Title\",\"Year\",\"Source title\","
      "\"References\",\"Abbreviated Source Title\",\"Document Type\",\"EID\"\n"
      "\"Ann A.\",\"1\",\"One\",\"2020\",\"Journal of Informetrics\","
      "\"Smith J., A study, Journal of Informetrics, 5, pp. 1-10, (2011); Ng "
      "H., Waves, Nature Physics, 3, pp. 4-5, (2010)\",\"J. Informetr.\","
      "\"Article\",\"2-s2.0-1\"\n"
      "\"Bob B.\",\"2\",\"Two\",\"2021\",\"Scientometrics\","
      "\"Lee K., Other, J. Informetr., 6, 2, pp. 2-3, (2012); The global "
      "epidemic of low back pain, Lancet Rheumatol, 5, (2023)\",\"\","
      "\"Article\",\"2-s2.0-2\"\n";
  const Converted c = Convert(csv);
  ASSERT_EQ(c.fault, "");
  const std::string first = c.text.substr(0, c.text.find("\nER\n"));
  const std::string second = c.text.substr(c.text.find("\nER\n") + 4);
  EXPECT_EQ(Field(first, "CR"),
            "Smith J, 2011, JOURNAL OF INFORMETRICS, V5, P1|Ng H, 2010, "
            "NATURE PHYSICS, V3, P4");
  EXPECT_EQ(Field(second, "CR"),
            "Lee K, 2012, J INFORMETR, V6, P2|[Anonymous], 2023, LANCET "
            "RHEUMATOL, V5");
  EXPECT_EQ(Field(first, "J9"), "J INFORMETR");
  EXPECT_EQ(Field(second, "J9"), "SCIENTOMETRICS");
  EXPECT_EQ(Field(first, "NR"), "2");
  EXPECT_EQ(c.text.substr(0, 3), "FN ");
  EXPECT_EQ(c.text.substr(c.text.size() - 3), "EF\n");
  EXPECT_EQ(c.notes.references, 4);
  EXPECT_EQ(c.notes.partial_references, 0);
  EXPECT_TRUE(c.notes.no_categories);
}

TEST(ScopusCsvTest, EachColumnToItsField) {
  const std::string csv =
      "Authors,Author full names,Author(s) ID,Title,Year,Source title,Volume,"
      "Page count,Cited by,DOI,Authors with affiliations,Abstract,"
      "Correspondence Address,Funding Details,Funding Text 1,ISSN,"
      "Document Type,EID\n"
      "\"Hao J.; High R.\",\"Hao, Jie (5); High, Robin (6)\",\"5; 6\","
      "\"A title\",2023,\"Sensors (Switzerland)\", 12 ,0,,10.1/x,"
      "\"Hao J., Dept A, China; High R., Dept B, USA\","
      "\"[No abstract available]\","
      "\"; J. Hao; Dept A, China; email: h@a.cn\nR. High; Dept B; email: r@b.us\","
      "\"Fund A\nFund B\",\"Thanks\",12345678,\"Book chapter\",2-s2.0-9\n";
  const Converted c = Convert(csv);
  ASSERT_EQ(c.fault, "");
  const struct {
    const char* tag;
    const char* lines;
  } expect[] = {
      {"PT", "B"},
      {"AU", "Hao, J|High, R"},
      {"AF", "Hao, Jie|High, Robin"},
      {"SO", "SENSORS (SWITZERLAND)"},
      {"VL", "12"},
      {"PG", ""},
      {"TC", "0"},
      {"DI", "10.1/x"},
      {"AB", ""},
      {"C1", "[Hao, Jie] Dept A, China.|[High, Robin] Dept B, USA."},
      {"RP", "J. Hao; Dept A, China|R. High; Dept B"},
      {"EM", "h@a.cn; r@b.us"},
      {"FU", "Fund A; Fund B"},
      {"FX", "Thanks"},
      {"SN", "1234-5678"},
      {"DT", "Book chapter"},
      {"UT", "2-s2.0-9"},
      {"WC", ""},
  };
  for (const auto& e : expect) EXPECT_EQ(Field(c.text, e.tag), e.lines) << e.tag;
}

TEST(ScopusCsvTest, ALongerRowGivesItsExtraCellsToTheFundingTexts) {
  const std::string header =
      "Title,Funding Text 1,References,EID\n";
  const Converted c =
      Convert(header + "T1,First,,2-s2.0-1\nT2,First,Second,,2-s2.0-2\n");
  ASSERT_EQ(c.fault, "");
  const std::string second = c.text.substr(c.text.find("\nER\n") + 4);
  EXPECT_EQ(Field(second, "FX"), "First Second");
  EXPECT_EQ(Field(second, "UT"), "2-s2.0-2");
}

TEST(ScopusCsvTest, DamagedRowsStopTheConversionWithTheirNumber) {
  const struct {
    const char* what;
    std::string csv;
    std::string fault;
  } cases[] = {
      {"ragged without a funding column", "Title,EID\nT,1\nT,x,2\n",
       "row 3 has 3 cells, the header 2, and no Funding Text column to take "
       "the extra ones"},
      {"short row", "Title,EID\nT,1\nT\n",
       "row 3 has 1 cells, fewer than the 2 of the header"},
      {"unclosed quote", "Title,EID\nT,1\n\"T\n,2\nT,3\n",
       "the quoted cell that opens in row 3 is never closed"},
  };
  for (const auto& c : cases) {
    const Converted r = Convert(c.csv);
    EXPECT_EQ(r.fault, c.fault) << c.what;
    // The rows before it are converted; no end line follows them.
    EXPECT_EQ(Field(r.text, "UT"), "1") << c.what;
    EXPECT_EQ(r.text.find("\nEF"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace lumbrak

namespace lumbrak {
namespace {

TEST(ScopusCsvTest, ABigExportGivesTheRecordsOfItsRowsInTheirOrder) {
  // Enough rows for several threads; each record must be what its row
  // alone gives.
  const std::string header = "Authors,Title,Year,References,EID\n";
  std::string all = header;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string row = "\"Smith J., Doe A." + std::string(i % 7, 'x') +
                            "\",\"Title " + std::to_string(i) + "\"," +
                            std::to_string(1950 + i % 70) + ",\"Ng H., W, Nat. Phys., " +
                            std::to_string(i) + ", pp. 4-5, (2010)\",2-s2.0-" +
                            std::to_string(i) + "\n";
    all += row;
    const std::string alone = Convert(header + row).text;
    const size_t from = alone.find("PT ");
    expected += alone.substr(from, alone.size() - from - 3);  // without "EF\n"
  }
  const Converted c = Convert(all);
  ASSERT_EQ(c.fault, "");
  EXPECT_EQ(c.text, std::string(kPlainTextFileHeader) + expected + "EF\n");
  EXPECT_EQ(c.notes.references, 3000);
}

TEST(ScopusCsvTest, ADamagedRowDeepInABigExportComesAfterEveryRowBeforeIt) {
  // The batches before the damaged row are still being converted when the
  // row is read: their records, and those of the rows read since, go out
  // first, in their order, and nothing after the fault. Short rows fill
  // batches converted on the reading thread; rows of 2 KB fill batches
  // converted chunk by chunk on the workers.
  const struct {
    const char* what;
    std::string damaged;
    std::string fault;
  } cases[] = {
      {"unclosed quote", "\"T\n", "the quoted cell that opens in row 2501 is never closed"},
      {"short row", "T\n", "row 2501 has 1 cells, fewer than the 2 of the header"},
      {"ragged row", "T,x,y\n",
       "row 2501 has 3 cells, the header 2, and no Funding Text column to take "
       "the extra ones"},
  };
  for (const size_t pad : {size_t{0}, size_t{2000}}) {
    const std::string title = "Title " + std::string(pad, 'w');
    for (const auto& c : cases) {
      std::string csv = "Title,EID\n";
      std::string uts;
      for (int i = 0; i < 3000; ++i) {
        if (i == 2499) csv += c.damaged;
        csv += title + std::to_string(i) + ",2-s2.0-" + std::to_string(i) + "\n";
        if (i < 2499) uts += (uts.empty() ? "" : "|") + ("2-s2.0-" + std::to_string(i));
      }
      const Converted r = Convert(csv);
      EXPECT_EQ(r.fault, c.fault) << c.what << ", rows padded by " << pad;
      EXPECT_TRUE(Field(r.text, "UT") == uts) << c.what << ", rows padded by " << pad;
      EXPECT_EQ(r.text.find("\nEF"), std::string::npos) << c.what;
    }
  }
}

}  // namespace
}  // namespace lumbrak
