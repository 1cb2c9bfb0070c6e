#include "catalogue/catalogue.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/console.h"
#include "common/raw_file.h"
#include "common/runtime.h"
#include "common/table.h"
#include "common/table_create.h"
#include "common/values.h"
#include "tests/in_process_run.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ChangeDir;
using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

class CatalogueTest : public ::testing::Test {
 protected:

  TempDir dir_;
  ChangeDir cd_{dir_.path()};
  testing::InProcessRun run_;
  Runtime& rt_ = run_.rt();
};

unsigned Le(const std::string& s, size_t at, int bytes) {
  unsigned v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// An empty table file as the table layer must have written it: the header
// fields that do not depend on the date, then one "NAME T width dec" per
// descriptor with every other descriptor byte zero, then 0x0D 0x00 0x1A.
std::string DescribeEmptyTable(const std::string& file) {
  std::string b = ReadFile(file);
  if (b.size() < 35) return "short file";
  std::string out = "version " + std::to_string(Le(b, 0, 1)) + ", count " +
                    std::to_string(Le(b, 4, 4)) + ", header " +
                    std::to_string(Le(b, 8, 2)) + ", record " +
                    std::to_string(Le(b, 10, 2)) + ":";
  for (size_t i = 12; i < 32; ++i)
    if (b[i] != 0) out += " reserved byte set";
  size_t at = 32;
  for (; at + 32 < b.size() && b[at] != 0x0D; at += 32) {
    std::string name = b.substr(at, 11);
    name = name.substr(0, name.find('\0'));
    out += " " + name + " " + b[at + 11] + " " +
           std::to_string(Le(b, at + 16, 1)) + " " +
           std::to_string(Le(b, at + 17, 1));
    for (size_t i = at + name.size(); i < at + 32; ++i)
      if (i != at + 11 && i != at + 16 && i != at + 17 && b[i] != 0)
        out += " (stray byte)";
  }
  if (b.substr(at) != std::string("\x0D\x00\x1A", 3)) out += " bad tail";
  return out;
}

TEST_F(CatalogueTest, GenerateMakesTheEightImportTablesEmpty) {
  // Leftovers of an earlier run, all to be replaced.
  for (const char* f : {"data.dbf", "au.dbf", "af.dbf", "em.dbf", "cs.dbf",
                        "cr.dbf", "core.dbf", "core.dbt", "csau.dbf",
                        "temp.dbf"})
    WriteFile(f, std::string(3000, 'x'));
  rt_.vars().SetText("vnr", "n1");

  Generate(rt_);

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
  std::string dbt = ReadFile("core.dbt");
  ASSERT_EQ(dbt.size(), 512u);
  EXPECT_EQ(Le(dbt, 0, 4), 1u);
  EXPECT_EQ(dbt.substr(8, 7), "Tabulex");
  EXPECT_FALSE(FileExists("temp.dbf"));
  // No table open, run variables released.
  for (int area = 1; area <= kWorkAreas; ++area)
    EXPECT_EQ(rt_.Area(area), nullptr) << area;
  EXPECT_EQ(rt_.selected(), 1);
  EXPECT_TRUE(rt_.vars().empty());
}

// The category table is made from an edited structure-extended copy of au.
TEST_F(CatalogueTest, EditedStructureCopyMakesTheCategoryTable) {
  Generate(rt_);
  WriteFile("sc.dbf", "left over");
  rt_.Use("au");
  RawErase("sc.dbf");
  RawErase("temp.dbf");
  CopyStructureExtended(rt_, "temp");
  rt_.Use("temp");
  Table& temp = rt_.table();
  temp.GoTo(2);
  temp.PutText(temp.FieldIndex("field_name"), "WC");
  temp.PutNumber(temp.FieldIndex("field_len"), Number::Integer(60));
  temp.GoTo(3);
  temp.PutText(temp.FieldIndex("field_name"), "WCNR");
  CreateFrom(rt_, "wc", "temp");
  EXPECT_EQ(rt_.table().alias(), "WC");
  rt_.CloseAll();
  EXPECT_EQ(DescribeEmptyTable("wc.dbf"),
            "version 3, count 0, header 130, record 73: NR C 8 0 WC C 60 0 "
            "WCNR N 4 0");
  EXPECT_FALSE(FileExists("sc.dbf"));
  EXPECT_TRUE(FileExists("temp.dbf"));
}

// Other stages make their tables from a fresh temp with catalogue rows; temp
// stays behind describing the last table.
TEST_F(CatalogueTest, RowsOfOtherStagesMakeTheirTables) {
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
  EXPECT_EQ(rows, (std::vector<std::string>{" journalcr c 40   ",
                                            " nr        c  8   ",
                                            " freq      n  5   "}));
  rt_.CloseArea();

  CreateStructExtended(rt_, "temp");
  AppendRowsAndCreate(rt_, catalogue::kWc10, "wc10");
  rt_.CloseAll();
  EXPECT_EQ(DescribeEmptyTable("wc10.dbf"),
            "version 3, count 0, header 98, record 67: SC C 60 0 NUMBER N 6 0");
}

}  // namespace
}  // namespace lumbrak
