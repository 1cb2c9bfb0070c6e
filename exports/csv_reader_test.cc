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

// Rows read into blocks that take turns, as the converter reads them: a
// few rows into one, then into the other, each block's cells taken only
// after the reader has moved on. Every read size puts the file's chunk
// boundaries everywhere: inside a quoted cell, between the two quotes of
// `""`, between CR and LF, right after a closing quote.
TEST(CsvReaderTest, BlocksKeepTheirRowsWhileTheReaderFillsTheNext) {
  const struct {
    const char* what;
    std::string text;
    Rows rows;
  } cases[] = {
      {"quoted cells with doubled quotes and line breaks",
       "\"a \"\"b\"\"\",\"x\r\ny\"\r\n\"\"\"\",z\n\"\",\"q,\"\"\"\r\n",
       {{"a \"b\"", "x\r\ny"}, {"\"", "z"}, {"", "q,\""}}},
      {"text after a closing quote, quotes inside unquoted cells",
       "\"ab\"c\"d,e\"f\n\"\"\"\"x,\"\"\n",
       {{"abc\"d", "e\"f"}, {"\"x", ""}}},
      {"CR alone, empty lines, no line end at the end",
       "a,b\r\r\nc,\"d\re\"\r\n\n\"f\"",
       {{"a", "b"}, {"c", "d\re"}, {"f"}}},
  };
  for (const auto& c : cases) {
    for (size_t chunk = 1; chunk <= c.text.size() + 1; ++chunk) {
      BytesInput in(c.text);
      CsvReader reader(in, chunk);
      CsvRows blocks[2];
      Rows got;
      auto take = [&got](CsvRows& b) {
        for (size_t r = 0; r < b.size(); ++r) {
          std::vector<std::string> cells;
          for (size_t i = 0; i < b.cells(r); ++i) {
            // Taken twice: the quotes are undone once.
            EXPECT_EQ(b.Cell(r, i), b.Cell(r, i));
            cells.emplace_back(b.Cell(r, i));
          }
          got.push_back(cells);
        }
        b.Clear();
      };
      int turn = 0;
      CsvStatus s = CsvStatus::kRow;
      while (s == CsvStatus::kRow) {
        CsvRows& b = blocks[turn];
        // Two rows into this block, then the other block's rows are taken.
        for (int i = 0; i < 2 && (s = reader.ReadRow(b)) == CsvStatus::kRow; ++i) {
        }
        take(blocks[1 - turn]);
        turn = 1 - turn;
      }
      take(blocks[1 - turn]);
      EXPECT_EQ(s, CsvStatus::kEnd) << c.what << ", chunk " << chunk;
      EXPECT_EQ(got, c.rows) << c.what << ", chunk " << chunk;
    }
  }
}

TEST(CsvReaderTest, AQuoteNeverClosedAddsNoRowToTheBlock) {
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{64}}) {
    BytesInput in("a,b\n\"c\nd,e\"\"\n");
    CsvReader reader(in, chunk);
    CsvRows block;
    EXPECT_EQ(reader.ReadRow(block), CsvStatus::kRow);
    EXPECT_EQ(reader.ReadRow(block), CsvStatus::kUnclosedQuote) << chunk;
    EXPECT_EQ(block.size(), 1u);
    EXPECT_EQ(block.cells(0), 2u);
    EXPECT_EQ(reader.row_number(), 2);
  }
}

}  // namespace
}  // namespace lumbrak
