#include "base/error.h"

#include <gtest/gtest.h>

namespace lumbrak {
namespace {

ErrorReport MissingCore() {
  ErrorReport r;
  r.subsystem = kTableSubsystem;
  r.code = errc::kOpenTable;
  r.description = "Open error";
  r.target = "core.dbf";
  r.os_error = 2;
  r.can_retry = true;
  r.can_default = true;
  return r;
}

TEST(ErrorReportTest, MessageTexts) {
  ErrorReport r = MissingCore();
  EXPECT_EQ(r.Message(), "Error DBFNTX/1001  Open error: core.dbf");
  EXPECT_EQ(r.OsErrorText(), "(DOS Error 2)");

  r.os_error = 0;
  EXPECT_EQ(r.OsErrorText(), "");

  r.subsystem.clear();
  r.code = 0;
  EXPECT_EQ(r.Message(),
            "Error ???"
            "/???  Open error: core.dbf");

  ErrorReport mem;
  mem.subsystem = "BASE";
  mem.code = errc::kMemCreate;
  mem.description = "Create error";
  mem.target = "temp.mem";
  EXPECT_EQ(mem.Message(), "Error BASE/2006  Create error: temp.mem");

  ErrorReport empty_area;
  empty_area.subsystem = kTableSubsystem;
  empty_area.code = errc::kWorkareaNotInUse;
  empty_area.description = "Workarea not in use";
  EXPECT_EQ(empty_area.Message(), "Error DBFNTX/2001  Workarea not in use");
}

TEST(ErrorReportTest, QuitTextNamesTheCallersInnermostFirst) {
  QuitRun quit(MissingCore(), {{"MAIN", 69}, {"ZUF", 12}});
  EXPECT_EQ(quit.StderrText(),
            "\r\nError DBFNTX/1001  Open error: core.dbf (DOS Error 2)"
            "\r\nCalled from ZUF(12)  "
            "\r\nCalled from MAIN(69)  ");

  ErrorReport no_os = MissingCore();
  no_os.os_error = 0;
  EXPECT_EQ(QuitRun(no_os, {}).StderrText(),
            "\r\nError DBFNTX/1001  Open error: core.dbf");
}

TEST(ErrorReportTest, CancelTextOneProcedurePerLine) {
  EXPECT_EQ(CancelRun({{"MAIN", 52}, {"ZUF", 30}}).StderrText(),
            "\r\nCancelled at: ZUF(30)\r\nMAIN(52)");
  EXPECT_EQ(CancelRun({}).StderrText(), "\r\nCancelled at: ");
}

}  // namespace
}  // namespace lumbrak
