/*
 * Runs the table-making code and checks the DBF files it leaves on disk. The first test creates
 * the whole import set over leftover files; the second makes single tables from temp, one after
 * the other. In the expected strings the header is 34 bytes plus 32 for each field, and the record
 * is one deletion byte plus the field widths, so a field added to the catalogue changes both
 * numbers.
 */
#include "catalogue/catalogue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "base/raw_file.h"
#include "runtime/runtime.h"
#include "table/table.h"
#include "runtime/table_create.h"
#include "base/values.h"
#include "tests/dbf_reader.h"
#include "tests/in_process_run.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::DescribeEmptyTable;
using testing::FileExists;
using testing::InFolderTest;
using testing::Le;
using testing::ReadFile;
using testing::WriteFile;

class CatalogueTest : public InFolderTest {
 protected:
  Runtime& rt_ = rt();
};

TEST_F(CatalogueTest, GenerateMakesTheEightImportTablesEmpty) {
  // Leftovers of an earlier run, all to be replaced.
  for (const char* f :
       {"data.dbf", "au.dbf", "af.dbf", "em.dbf", "cs.dbf", "cr.dbf",
        "core.dbf", "core.dbt", "csau.dbf", "temp.dbf"})
    WriteFile(f, std::string(3000, 'x'));
  // Set beforehand so that the empty check at the end shows a release and not an untouched start.
  rt_.vars().SetText("vnr", "n1");

  CreateImportTables(rt_);

  // Shared by au, af and em: three fields give a header of 34 + 3 * 32 = 130 and a record of 1 + 8
  // + 80 + 4 = 93.
  const std::string names = " NR C 8 0 AU C 80 0 AUNR N 4 0";
  struct Expected {
    const char* file;
    std::string description;
  } expected[] = {
      {"data.dbf",
       "version 3, count 0, header 98, record 214: DATA C 210 0 FIELDN C 3 0"},
      {"au.dbf", "version 3, count 0, header 130, record 93:" + names},
      {"af.dbf", "version 3, count 0, header 130, record 93:" + names},
      {"em.dbf", "version 3, count 0, header 130, record 93:" + names},
      {"cs.dbf",
       "version 3, count 0, header 162, record 349: NR C 8 0 CSNR N 6 0 "
       "CS C 254 0 COUNTRY C 80 0"},
      {"cr.dbf",
       "version 3, count 0, header 226, record 652: NR C 8 0 CR C 254 0 "
       "RAU C 254 0 RPY N 5 0 JOURNALCR C 40 0 DOI C 90 0"},
      {"csau.dbf",
       "version 3, count 0, header 130, record 21: NR C 8 0 AFNR N 6 0 "
       "CSNR N 6 0"},
      {"core.dbf",
       "version 131, count 0, header 1186, record 2851:"
       " NR C 8 0 TI C 254 0 SO C 154 0 SE C 154 0 LA C 10 0 DT C 50 0"
       " AB M 10 0 SN C 15 0 PU C 50 0 TC N 6 0 BP C 10 0 EP C 10 0"
       " PG C 3 0 J9 C 40 0 PY C 10 0 PD C 10 0 VL C 10 0 IS C 5 0"
       " DOI C 90 0 UT C 30 0 PMID C 10 0 RP C 254 0 DE C 254 0"
       " NREF N 5 0 WC C 254 0 SC C 254 0 ID C 254 0 FU C 254 0"
       " FU_LONG M 10 0 FX C 254 0 FX_LONG M 10 0 Z9 N 6 0 U1 N 6 0"
       " U2 N 6 0 GA C 10 0 CR C 80 0"},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.file);
    EXPECT_EQ(DescribeEmptyTable(e.file), e.description);
  }
  // An empty memo file is its 512-byte header block alone; the number at offset 0 is the next free
  // block, 1.
  std::string dbt = ReadFile("core.dbt");
  ASSERT_EQ(dbt.size(), 512u);
  EXPECT_EQ(Le(dbt, 0, 4), 1u);
  EXPECT_EQ(dbt.substr(8, 7), "Tabulex");
  // temp was among the leftovers, so its absence shows that the run erases it.
  EXPECT_FALSE(FileExists("temp.dbf"));
  // No table open, run variables released.
  for (int area = 1; area <= kWorkAreas; ++area)
    EXPECT_EQ(rt_.Area(area), nullptr) << area;
  EXPECT_EQ(rt_.selected(), 1);
  EXPECT_TRUE(rt_.vars().empty());
}

// Other stages make their tables from a fresh temp with catalogue rows; temp
// stays behind describing the last table.
TEST_F(CatalogueTest, RowsOfOtherStagesMakeTheirTables) {
  // Area 2 shows that the new table opens in the selected area: area 1 has to stay empty.
  rt_.Select(2);
  RawErase("temp.dbf");
  CreateStructExtended(rt_, "temp");
  AppendRowsAndCreate(rt_, catalogue::kJcr, "jcr");
  EXPECT_EQ(rt_.table().alias(), "JCR");
  EXPECT_EQ(rt_.Area(1), nullptr);
  rt_.CloseAll();
  EXPECT_EQ(DescribeEmptyTable("jcr.dbf"),
            "version 3, count 0, header 130, record 54: JOURNALCR C 40 0 "
            "NR C 8 0 FREQ N 5 0");
  rt_.Use("temp");
  Table& temp = rt_.table();
  std::vector<std::string> rows;
  for (temp.GoTop(); !temp.Eof(); temp.Skip())
    rows.push_back(std::string(temp.RecordImage()));
  // An image is the deletion blank, then the name in 10 bytes, the type in 1, the length in 3 and
  // the decimals in 3. Blank decimals become 0 in the created table, and the lower-case names
  // become capitals.
  EXPECT_EQ(rows, (std::vector<std::string>{" journalcr c 40   ",
                                            " nr        c  8   ",
                                            " freq      n  5   "}));
  rt_.CloseArea();

  // temp.dbf still holds the three rows above; only two fields in wc10 show that it starts empty
  // again.
  CreateStructExtended(rt_, "temp");
  AppendRowsAndCreate(rt_, catalogue::kWc10, "wc10");
  rt_.CloseAll();
  EXPECT_EQ(DescribeEmptyTable("wc10.dbf"),
            "version 3, count 0, header 98, record 67: SC C 60 0 NUMBER N 6 0");
}

}  // namespace
}  // namespace lumbrak
