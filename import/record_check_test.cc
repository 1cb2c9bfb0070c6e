#include "import/record_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/import_stages.h"

namespace lumbrak {
namespace {

using testing::ImportStages;

bool Finds(std::string_view text) {
  BytesInput in(text);
  return ImportFindsARecord(in);
}

// What the article stage itself makes of the text, normalised and loaded.
bool ImportMakesAnArticle(const std::string& data_txt) {
  ImportStages run(data_txt, ImportStages::kArticles);
  return run.Table("core").count() > 0;
}

// The check says what the import would do: the edge cases of the walk (a
// tag that holds "PT" anywhere, a PT line last, a CR without LF, an
// end-of-file byte last or not, a line broken at a block's end, bytes the
// normalisation drops) and many small texts of those pieces.
TEST(RecordCheckTest, AgreesWithTheImport) {
  const std::string cases[] = {
      "",
      "PT J",
      "PT J\n",
      "PT J\r\n",
      "PT J\nER\n",
      "PT J\rER",
      "FN x\nVR 1.0\nEF\n",
      "xPT\ny",
      "PTx\n\n",
      "P T\nAU x\n",
      "\xEF\xBB\xBFPT J\nAU A\n",  // the mark's first byte stays in the tag
      "\xBBPT J\nAU A\n",           // a dropped byte
      "PT J\n\x1A",                 // an end-of-file byte last is no line
      "PT J\n\x1A\x1A",
      "PT J\n\x1Ax",
      "PT J\r",
      "PT J\r\r\n",
      "AU x\rPT J\r\nTI t",
      std::string(99, 'x') + "\nPT J\nTI t\n",
      std::string(97, 'x') + "PT J\nTI t\n",
      "PT " + std::string(300, 'x'),  // broken at the block's end: two lines
      "PT " + std::string(97, 'x'),   // one full block, then the marker
  };
  for (const std::string& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    EXPECT_EQ(Finds(c), ImportMakesAnArticle(c));
  }
  int found = 0;
  std::mt19937 gen(7);
  const char pieces[] = {'P', 'T', ' ', '\r', '\n', '\x1A', 'x', '\xBB'};
  std::uniform_int_distribution<size_t> piece(0, sizeof pieces - 1);
  std::uniform_int_distribution<size_t> length(0, 230);
  for (int i = 0; i < 300; ++i) {
    std::string text;
    for (size_t n = length(gen); n > 0; --n) text += pieces[piece(gen)];
    SCOPED_TRACE(::testing::PrintToString(text));
    const bool finds = Finds(text);
    ASSERT_EQ(finds, ImportMakesAnArticle(text));
    found += finds;
  }
  // Both kinds of text came up.
  EXPECT_GT(found, 10);
  EXPECT_LT(found, 290);
}

TEST(RecordCheckTest, TheRefusalSaysWhatTheFileLooksLike) {
  const struct {
    std::string head, text;
  } cases[] = {
      {"", "'x' holds no Web of Science record (it is empty)"},
      {"Authors,Title,Year\n", "'x' holds no Web of Science record (it looks like a CSV file)"},
      {"\xEF\xBB\xBFTY  - JOUR\r\n", "'x' holds no Web of Science record (it looks like an RIS file)"},
      {"  @inproceedings{k,\n", "'x' holds no Web of Science record (it looks like a BibTeX file)"},
      {"%PDF-1.5\n", "'x' holds no Web of Science record (it looks like a PDF file)"},
      {"PT\tAU\n", "'x' holds no Web of Science record (it is a tab-delimited export without records)"},
      {"FN x\nEF\n", "'x' holds no Web of Science record (it is a plain-text export without records)"},
      {std::string("\x01\x02\0", 3), "'x' holds no Web of Science record (it does not look like text)"},
      {"Notes of a search\n", "'x' holds no Web of Science record"},
  };
  for (const auto& c : cases) EXPECT_EQ(NoRecordText("'x'", c.head), c.text);
}

}  // namespace
}  // namespace lumbrak
