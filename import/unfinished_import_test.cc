#include "import/unfinished_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/file_system.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/in_process_run.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::FaultInjectingFileSystem;
using testing::FileExists;
using testing::InFolderRun;
using testing::WriteFile;

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The mark is on the disk before the tables, and goes only after every
// file and the folder are; a sync that fails is reported and keeps it.
TEST(UnfinishedImportTest, TheMarkGoesOnlyOnceEveryFileIsOnTheDisk) {
  InFolderRun run;
  FaultInjectingFileSystem fs;
  ScopedFileSystem scope(fs);
  WriteFile("data.txt", "PT J\n");
  MarkImportBegun(run.rt());
  ASSERT_TRUE(FileExists(kUnfinishedImportMark));
  EXPECT_EQ(fs.synced(),
            (std::vector<std::string>{kUnfinishedImportMark, "."}));

  WriteFile("core.dbf", "x");
  WriteFile("mtrx.net", "y");
  WriteFile(".lumbrak.lock", "");  // the folder's lock on Windows
  fs.FailSync(EIO);
  const ErrorReport report =
      testing::QuitReportOf([&] { MarkImportFinished(run.rt()); });
  EXPECT_EQ(report.Message(), "Error DBFNTX/1011  Write error: core.dbf");
  EXPECT_EQ(report.os_error, EIO);
  EXPECT_TRUE(FileExists(kUnfinishedImportMark));

  fs.FailSync(0);
  MarkImportFinished(run.rt());
  EXPECT_FALSE(FileExists(kUnfinishedImportMark));
  EXPECT_TRUE(Has(fs.synced(), "mtrx.net"));
  EXPECT_FALSE(Has(fs.synced(), "data.txt"));  // only read
  EXPECT_FALSE(Has(fs.synced(), ".lumbrak.lock"));
  EXPECT_EQ(fs.synced().back(), ".");
}

TEST(UnfinishedImportTest, MissingTablesAreTheImportTablesNotInTheFolder) {
  InFolderRun run;
  for (const std::string& table : kImportTables) WriteFile(table + ".dbf", "");
  EXPECT_TRUE(MissingImportTables().empty());
  std::remove("de.dbf");
  std::remove("wc10.dbf");
  EXPECT_EQ(MissingImportTables(), (std::vector<std::string>{"de", "wc10"}));
}

}  // namespace
}  // namespace lumbrak
