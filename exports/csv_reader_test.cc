#include "exports/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbrak {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// All rows of `text`, read through chunks of `chunk` bytes, and the
// status that ended them.
CsvStatus ReadAll(const std::string& text, Rows* rows, size_t chunk = 5,
                  int64_t* row_number = nullptr) {
  BytesInput in(text);
  CsvReader reader(in, chunk);
  reader.SkipByteOrderMark();
  std::vector<std::string> cells;
  CsvStatus s;
  while ((s = reader.ReadRow(cells)) == CsvStatus::kRow) rows->push_back(cells);
  if (row_number) *row_number = reader.row_number();
  return s;
}

TEST(CsvReaderTest, ReadsCellsAsRfc4180LaysThemOut) {
  const struct {
    const char* what;
    std::string text;
    Rows rows;
  } cases[] = {
      {"unquoted, LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      {"every cell quoted, CR LF", "\"a\",\"\"\r\n\"c\",\"d\"\r\n",
       {{"a", ""}, {"c", "d"}}},
      {"CR alone", "a\rb\r", {{"a"}, {"b"}}},
      {"doubled quotes", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
      {"line breaks and commas inside quotes",
       "\"one\ntwo,\r\nthree\",4\n", {{"one\ntwo,\r\nthree", "4"}}},
      {"empty cells and an empty last cell", "a,,\n", {{"a", "", ""}}},
      {"a quote inside an unquoted cell is text", "a\"b,c\n", {{"a\"b", "c"}}},
      {"NA is text", "NA,\"NA\"\n", {{"NA", "NA"}}},
      {"blank lines are no rows, no line end at the end", "\n\na\n\n\nb",
       {{"a"}, {"b"}}},
      {"byte-order mark dropped", "\xEF\xBB\xBF" "EID,Title\n",
       {{"EID", "Title"}}},
  };
  for (const auto& c : cases) {
    for (size_t chunk : {size_t{4}, size_t{1} << 16}) {
      Rows rows;
      EXPECT_EQ(ReadAll(c.text, &rows, chunk), CsvStatus::kEnd) << c.what;
      EXPECT_EQ(rows, c.rows) << c.what << ", chunk " << chunk;
    }
  }
}

TEST(CsvReaderTest, CellsOfAnyLengthPassThroughSmallChunks) {
  const std::string big(250000, 'x');
  Rows rows;
  ASSERT_EQ(ReadAll("\"" + big + "\"\"y\"," + big + "\nz\n", &rows, 4096),
            CsvStatus::kEnd);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], big + "\"y");
  EXPECT_EQ(rows[0][1], big);
  EXPECT_EQ(rows[1][0], "z");
}

TEST(CsvReaderTest, AQuoteNeverClosedEndsWithTheRowItOpensIn) {
  Rows rows;
  int64_t row = 0;
  EXPECT_EQ(ReadAll("h1,h2\n\"a\nb\",c\nd,\"never\nclosed\ne,f\n", &rows, 3, &row),
            CsvStatus::kUnclosedQuote);
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(row, 3);
}

}  // namespace
}  // namespace lumbrak
