#include "driver/main_procedure.h"

#include "base/values.h"
#include "catalogue/folder_names.h"
#include "driver/disk_space.h"
#include "driver/duplicate_removal.h"
#include "driver/journal_matrix.h"
#include "driver/network_writer.h"
#include "import/record_check.h"
#include "import/unfinished_import.h"
#include "import/zuf.h"
#include "outputs/pajek_networks.h"

namespace lumbrak {

namespace {

constexpr const char* kIntroduction[] = {
    "",
    "The program lumbrak.exe writes a citation network in the Pajek format",
    "from WoS data. The data has to be saved in the \"Plain Text\" format.",
    "The input file is to be (re)named \"data.txt\".",
    "",
    "A file mtrx.net contains the (asymmetrical) citation matrix. ",
    "The row variables are the citing articles; the column variables the",
    "cited ones. ",
    "",
};

// Questions on rows 15 to 17 from column 3, each field one past its text.
constexpr int kQuestionCol = 3;
constexpr const char* kQuestionIntro =
    "Do you have the data already organized ";
constexpr const char* kQuestionTables =
    "in .dbf files (by ZUF.exe)?      (Y/N) ";
constexpr const char* kQuestionDuplicates =
    "Remove duplicates first?         (Y/N) ";

}  // namespace

MainAnswers RunMain(Runtime& rt, const MainOutputs& outputs) {
  LUMBRAK_PROCEDURE(rt, "MAIN");
  Console& con = rt.con();

  for (const char* line : kIntroduction) con.NewLine(line);
  con.ClearScreen();

  rt.vars().SetText("V1", "N");
  rt.vars().SetText("V1A", "Y");

  con.Say(15, kQuestionCol, kQuestionIntro);
  con.Say(16, kQuestionCol, kQuestionTables);
  con.PlaceField(rt.vars().Text("V1"));
  con.Say(17, kQuestionCol, kQuestionDuplicates);
  con.PlaceField(rt.vars().Text("V1A"));
  LUMBRAK_AT(rt);
  con.Read();

  rt.vars().SetText("V1", Upper(*rt.vars().Text("V1")));
  rt.vars().SetText("V1A", Upper(*rt.vars().Text("V1A")));

  // Before the memory file, so that a stop leaves the folder as it was: a
  // data.txt without a record, a disk clearly too small for the import.
  const bool imports = PrefixMatch(*rt.vars().Text("V1"), "N");
  if (imports) {
    StopIfInputHoldsNoRecord(con);
    LUMBRAK_AT(rt);
    CheckDiskSpace(con);
  } else {
    // Half an import's tables give a network that looks whole: the user
    // decides, before anything is written.
    LUMBRAK_AT(rt);
    CheckImportFinished(con);
  }

  LUMBRAK_AT(rt);
  rt.SaveVars(kMemoryFile);

  // The text the line table was loaded from, for the walks after the
  // import.
  LoadedLines loaded;
  if (imports) {
    LUMBRAK_AT(rt);
    loaded = RunImport(rt, ImportPlan{PrefixMatch(*rt.vars().Text("V1A"), "Y")});
  }

  LUMBRAK_AT(rt);
  rt.RestoreVars(kMemoryFile);
  con.ClearScreen();
  if (outputs.tables_final) outputs.tables_final();

  LUMBRAK_AT(rt);
  const ArticleTables articles = OpenCoreAndReferences(rt);
  const std::string* v1a = rt.vars().Text("V1A");
  if (v1a && PrefixMatch(*v1a, "Y")) {
    LUMBRAK_AT(rt);
    RemoveDuplicates(rt, articles);
  }
  LUMBRAK_AT(rt);
  const MatrixTables matrix = BuildJournalMatrix(rt, articles);
  LUMBRAK_AT(rt);
  WriteNetwork(rt, matrix);
  MainAnswers answers;
  if (const std::string* v1 = rt.vars().Text("V1")) answers.tables = *v1;
  if (const std::string* v = rt.vars().Text("V1A")) answers.duplicates = *v;
  rt.ClearAll();
  if (outputs.networks) {
    LUMBRAK_AT(rt);
    WritePajekNetworks(rt, &loaded);
    rt.ClearAll();
  }
  return answers;
}

}  // namespace lumbrak
