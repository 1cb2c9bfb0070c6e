/*
 * Runs the import on small made-up exports up to the abstracts stage and compares the files it
 * leaves, byte for byte. Articles become lines in temp.txt, each preceded by a line break, and
 * abstract.txt is that file without its first two bytes. The cases cover which articles get a
 * line, empty output, rejoined text, a copy of several blocks and a failing create.
 */
#include "import/abstract_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/import_stages.h"

namespace lumbrak {
namespace {

using testing::ExportOf;
using testing::ImportStages;
using testing::QuitReportOf;

TEST(AbstractExport, OneLinePerArticleWithAnAbstract) {
  ImportStages run(ExportOf({
                       {"AB First abstract."},
                       {"TI No abstract"},
                       {"AB Third ab|||", "   stract, rejoined."},
                       {"AB  begins with a blank"},
                   }),
                   ImportStages::kAbstracts);
  // n2 has no abstract yet uses up its number, so n3 follows n1. n4 gets no line because its text
  // begins with a blank.
  EXPECT_EQ(run.File("abstract.txt"),
            "n1      | First abstract.\r\nn3      | Third abstract, rejoined.");
  EXPECT_EQ(run.File("temp.txt"),
            "\r\nn1      | First abstract.\r\nn3      | Third abstract, "
            "rejoined.");
}

TEST(AbstractExport, NoAbstractGivesEmptyFilesAndOneAbstractNoLineBreak) {
  ImportStages none(ExportOf({{"TI A"}, {"TI B"}}));
  // Put in place before the stage runs, to show that old contents go even when there is nothing to
  // copy.
  none.Put("abstract.txt", "an earlier run's abstracts\r\n");
  none.RunTo(ImportStages::kAbstracts);
  EXPECT_TRUE(none.Exists("temp.txt"));
  // The leading line break comes only with a first line, so without abstracts temp.txt has zero
  // bytes.
  EXPECT_EQ(none.File("temp.txt"), "");
  EXPECT_EQ(none.File("abstract.txt"), "");

  ImportStages one(ExportOf({{"TI A"}, {"AB Only one."}}),
                   ImportStages::kAbstracts);
  EXPECT_EQ(one.File("abstract.txt"), "n2      | Only one.");
}

TEST(AbstractExport, LongAbstractBrokenByNormalisationIsWhole) {
  // Long enough to be broken several times, wherever its blocks fall.
  std::string text;
  for (int i = 0; text.size() < 190; ++i)
    text += "sentence" + std::to_string(i) + " ";
  // Ends the text without a blank, since the export trims trailing ones.
  text += "end.";
  ImportStages run(ExportOf({{"AB " + text}}), ImportStages::kAbstracts);
  // Without a real break in the input, the comparison below would prove nothing about rejoining.
  ASSERT_NE(run.File("data2.txt").find("|||\r\n   "), std::string::npos);
  EXPECT_EQ(run.File("abstract.txt"), "n1      | " + text);
}

// A file of many blocks: only the very first line break goes.
TEST(AbstractExport, CopyOfManyBlocksDropsOnlyTheFirstLineBreak) {
  std::vector<std::vector<std::string>> records;
  std::string expected;
  for (int i = 1; i <= 450; ++i) {
    const std::string text =
        "abstract " + std::to_string(i) + " " + std::string(300, 'x') + ".";
    records.push_back({"AB " + text});
    if (i > 1) expected += "\r\n";
    std::string nr = "n" + std::to_string(i);
    // The number is written at its full stored width, blanks included: "n1" plus six blanks.
    nr.resize(8, ' ');
    expected += nr + "| " + text;
  }
  ImportStages run(ExportOf(records), ImportStages::kAbstracts);
  // About 146,000 bytes, so the copy needs at least three reads of 64 KiB.
  ASSERT_GT(expected.size(), 2u * 64 * 1024);
  EXPECT_EQ(run.File("temp.txt"), "\r\n" + expected);
  EXPECT_EQ(run.File("abstract.txt"), expected);
}

TEST(AbstractExport, AbstractFileThatCannotBeCreatedIsReported) {
  // A folder where the file should be: what the platform answers.
  ImportStages run(ExportOf({{"AB Text."}}), ImportStages::kOnDisk);
  ASSERT_EQ(mkdir(run.Path("abstract.txt").c_str(), 0755), 0);
  // The error box sees no keys: "Quit", which ends the run.
  const ErrorReport report =
      QuitReportOf([&] { run.RunTo(ImportStages::kAbstracts); });
  EXPECT_NE(report.Message().find("Create error: abstract.txt"),
            std::string::npos)
      << report.Message();
}

}  // namespace
}  // namespace lumbrak
