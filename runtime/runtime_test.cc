#include "runtime/runtime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "tests/fake_frontend.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ChangeDir;
using testing::FakeFrontend;
using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;

bool BoxShown(const FakeFrontend& fe, std::string_view text) {
  for (const auto& s : fe.shown)
    if (s.find(text) != std::string::npos) return true;
  return false;
}

class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeTest() : cd_(dir_.path()), con_(fe_), rt_(con_) {}

  void MakeTable(const char* name) {
    auto t = Table::Create(name, {FieldDef{"nr", 'C', 8}}, rt_);
    ASSERT_NE(t, nullptr);
    t->Close();
  }

  TempDir dir_;
  ChangeDir cd_;
  FakeFrontend fe_;
  Console con_;
  Runtime rt_;
};

TEST_F(RuntimeTest, SaveAndRestoreTheDriversAnswers) {
  rt_.vars().SetText("V1", "N");
  rt_.vars().SetText("V1A", "Y");
  rt_.SaveVars("temp");
  std::string bytes = ReadFile("temp.mem");
  ASSERT_EQ(bytes.size(), 69u);
  EXPECT_EQ(bytes.substr(0, 3), "V1A");
  EXPECT_EQ(bytes.back(), '\x1A');

  rt_.vars().ReleaseAll();
  rt_.vars().SetText("OTHER", "gone after the restore");
  rt_.RestoreVars("temp.mem");
  EXPECT_EQ(rt_.vars().all().size(), 2u);
  ASSERT_NE(rt_.vars().Text("V1"), nullptr);
  EXPECT_EQ(*rt_.vars().Text("V1"), "N");
  EXPECT_EQ(*rt_.vars().Text("V1A"), "Y");
}

TEST_F(RuntimeTest, MemoryFileThatCannotBeCreated) {
  ASSERT_EQ(mkdir("temp.mem", 0755), 0);
  rt_.vars().SetText("V1", "N");
  LUMBRAK_PROCEDURE(rt_, "MAIN");
  try {
    rt_.SaveVars("temp.mem");  // the box gets no key: Quit
    FAIL() << "no quit";
  } catch (const QuitRun& q) {
    EXPECT_EQ(q.report().Message(), "Error BASE/2006  Create error: temp.mem");
    EXPECT_EQ(q.report().os_error, EISDIR);
    EXPECT_TRUE(q.report().can_retry);
    ASSERT_EQ(q.stack().size(), 1u);
    EXPECT_EQ(q.stack()[0].name, "MAIN");
  }
  EXPECT_TRUE(BoxShown(fe_, "Error BASE/2006  Create error: temp.mem"));
  EXPECT_TRUE(BoxShown(fe_, "(DOS Error 21)"));
}

TEST_F(RuntimeTest, RetryAndDefaultAtTheMemoryFile) {
  ASSERT_EQ(mkdir("temp.mem", 0755), 0);
  rt_.vars().SetText("V1", "N");
  fe_.Type("d");
  rt_.SaveVars("temp.mem");  // Default: nothing saved
  EXPECT_TRUE(std::filesystem::is_directory("temp.mem"));

  fe_.Type("r");
  fe_.before_key = [] { rmdir("temp.mem"); };
  rt_.SaveVars("temp.mem");
  EXPECT_EQ(ReadFile("temp.mem").size(), 35u);
  fe_.before_key = nullptr;

  // A directory opens, but reads nothing: as good as missing.
  std::remove("temp.mem");
  ASSERT_EQ(mkdir("temp.mem", 0755), 0);
  rt_.vars().SetText("V1", "N");
  fe_.Type("d");
  rt_.RestoreVars("temp");
  EXPECT_TRUE(BoxShown(fe_, "(DOS Error 21)"));
  EXPECT_TRUE(rt_.vars().empty());

  rmdir("temp.mem");
  fe_.Type("d");
  rt_.RestoreVars("temp");
  EXPECT_TRUE(BoxShown(fe_, "Error BASE/2005  Open error: temp.mem"));
  EXPECT_TRUE(BoxShown(fe_, "(DOS Error 2)"));
  EXPECT_TRUE(rt_.vars().empty());
}

TEST_F(RuntimeTest, EmptyWorkAreaOffersOnlyQuit) {
  LUMBRAK_PROCEDURE(rt_, "MAIN");
  fe_.Type("rd");  // neither is offered
  EXPECT_THROW(rt_.table(), QuitRun);
  EXPECT_TRUE(BoxShown(fe_, "Error DBFNTX/2001  Workarea not in use"));
  EXPECT_TRUE(BoxShown(fe_, "Quit"));
  EXPECT_FALSE(BoxShown(fe_, "Retry"));
}

TEST_F(RuntimeTest, WorkAreas) {
  MakeTable("core");
  MakeTable("cr");
  rt_.Select(1);
  rt_.Use("core");
  ASSERT_NE(rt_.Area(1), nullptr);
  EXPECT_EQ(rt_.table().alias(), "CORE");
  EXPECT_EQ(rt_.FreeArea(), 2);

  // The same table in a second work area: refused quietly, area empty.
  rt_.Select(2);
  rt_.Use("core.dbf");
  EXPECT_EQ(rt_.Area(2), nullptr);
  EXPECT_NE(rt_.Area(1), nullptr);
  EXPECT_FALSE(BoxShown(fe_, "Error"));

  rt_.Use("cr");
  EXPECT_EQ(rt_.table().alias(), "CR");
  // Opening another table in an area closes what is there.
  rt_.Use("core");
  EXPECT_EQ(rt_.Area(2), nullptr);  // core is still open in area 1

  // A missing table: "Default" leaves the area empty.
  rt_.Select(3);
  fe_.Type("d");
  rt_.Use("missing");
  EXPECT_TRUE(BoxShown(fe_, "Error DBFNTX/1001  Open error: missing.dbf"));
  EXPECT_EQ(rt_.Area(3), nullptr);

  rt_.Select(4);
  rt_.CloseAll();
  EXPECT_EQ(rt_.selected(), 1);
  for (int a = 1; a <= kWorkAreas; ++a) EXPECT_EQ(rt_.Area(a), nullptr);
  rt_.Select(2);
  rt_.Use("core");  // free again
  EXPECT_NE(rt_.Area(2), nullptr);
}

// Index builds fed while a table was written go to its next open in the
// run, and only there: a second open, or a new file of the same name, reads
// the table. A byte changed behind the run's back ("n2" becomes "n9") shows
// which way each index was made.
TEST_F(RuntimeTest, IndexBuildsGoFromAWrittenTableToItsNextOpenOnly) {
  const std::vector<FieldDef> fields = {FieldDef{"nr", 'C', 8}};
  auto write_cr = [&](bool with_build) {
    rt_.Select(1);
    std::unique_ptr<Table> t = rt_.CreateTable("cr", fields);
    ASSERT_NE(t, nullptr);
    rt_.Adopt(std::move(t));
    if (with_build) rt_.table().BuildIndexWhileWriting("nr2", "nr", false);
    for (const char* nr : {"n2", "n1"}) {
      rt_.table().AppendBlank();
      rt_.table().PutText(0, nr);
    }
    rt_.CloseArea();
  };
  auto change_behind = [] {
    std::string bytes = ReadFile("cr.dbf");
    bytes[32 + 32 + 2 + 1 + 1] = '9';  // header, descriptor, end, flag, 'n'
    testing::WriteFile("cr.dbf", bytes);
  };
  auto index_made_from_file = [&] {
    rt_.Select(2);
    rt_.Use("cr");
    rt_.table().CreateIndex("nr2", "nr", false);
    rt_.CloseArea();
    return ReadFile("nr2.ntx").find("n9") != std::string::npos;
  };

  write_cr(true);
  change_behind();
  EXPECT_FALSE(index_made_from_file());  // the build, not the file
  EXPECT_TRUE(index_made_from_file());   // a second open reads

  write_cr(true);
  write_cr(false);  // a new cr: the first one's build is gone
  change_behind();
  EXPECT_TRUE(index_made_from_file());

  write_cr(true);
  rt_.Select(3);
  rt_.Use("cr");  // an open without CreateIndex takes the build with it
  rt_.CloseArea();
  change_behind();
  EXPECT_TRUE(index_made_from_file());
}

TEST_F(RuntimeTest, SharingViolationGivesUpQuietlyOnlyWhenDefaultIsAllowed) {
  ErrorReport r;
  r.subsystem = kTableSubsystem;
  r.code = errc::kOpenTable;
  r.description = "Open error";
  r.target = "core.dbf";
  r.os_error = 32;
  r.can_retry = true;
  r.can_default = true;
  EXPECT_EQ(rt_.Report(r), ErrorChoice::kDefault);
  EXPECT_TRUE(fe_.shown.empty());
  r.can_default = false;
  fe_.Type("r");
  EXPECT_EQ(rt_.Report(r), ErrorChoice::kRetry);
  EXPECT_TRUE(BoxShown(fe_, "(DOS Error 32)"));
}

TEST_F(RuntimeTest, ClearAll) {
  MakeTable("core");
  rt_.Select(3);
  rt_.Use("core");
  rt_.vars().SetText("VNR", "n1");
  std::string field = "x";
  con_.PlaceField(&field);
  con_.SetConsoleOutput(false);
  con_.SetAlternateFile("mtrx.net");
  con_.SetAlternateOutput(true);
  con_.SetPrinterFile("temp.txt");
  con_.SetPrinterOutput(true);
  con_.NewLine("a");

  rt_.ClearAll();
  EXPECT_EQ(rt_.Area(3), nullptr);
  EXPECT_EQ(rt_.selected(), 1);
  EXPECT_TRUE(rt_.vars().empty());
  EXPECT_FALSE(con_.alternate_file_open());
  EXPECT_EQ(ReadFile("mtrx.net"), "\r\na\x1A");
  // The input-field list is empty: a read asks for no key.
  int asked = fe_.keys_asked;
  con_.Read();
  EXPECT_EQ(fe_.keys_asked, asked);
  // Printer output keeps its setting and its file.
  con_.NewLine("b");
  rt_.EndOfRun();
  EXPECT_EQ(ReadFile("temp.txt"), "\r\na\r\nb");
  EXPECT_TRUE(fe_.restored);
}

TEST_F(RuntimeTest, ProcedureFramesForCalledFromLines) {
  {
    LUMBRAK_PROCEDURE(rt_, "MAIN");
    {
      LUMBRAK_PROCEDURE(rt_, "ZUF");
      LUMBRAK_AT(rt_);
      const int at = __LINE__ - 1;
      ASSERT_EQ(rt_.stack().size(), 2u);
      EXPECT_EQ(rt_.stack()[1].name, "ZUF");
      EXPECT_EQ(rt_.stack()[1].line, at);
      try {
        rt_.table();
        FAIL() << "no quit";
      } catch (const QuitRun& q) {
        std::string text = q.StderrText();
        EXPECT_NE(text.find("\r\nCalled from ZUF(" + std::to_string(at) +
                            ")  \r\nCalled from MAIN("),
                  std::string::npos)
            << text;
      }
    }
    EXPECT_EQ(rt_.stack().size(), 1u);
  }
  EXPECT_TRUE(rt_.stack().empty());
}

}  // namespace
}  // namespace lumbrak
