#include <gtest/gtest.h>
#include <sys/stat.h>

#include "import/input_normalisation.h"
#include "tests/fake_frontend.h"
#include "tests/test_util.h"

namespace lumbrak {
namespace {

using testing::ChangeDir;
using testing::FakeFrontend;
using testing::TempDir;
using testing::WriteFile;

class ZufIntroductionTest : public ::testing::Test {
 protected:
  ZufIntroductionTest() : cd_(dir_.path()), con_(fe_), rt_(con_) {}

  int RetryQuestions() const {
    int n = 0;
    for (const auto& s : fe_.shown) n += s == "@11,10  Retry? (Y/N) ";
    return n;
  }

  TempDir dir_;
  ChangeDir cd_;
  FakeFrontend fe_;
  Console con_;
  Runtime rt_;
};

TEST_F(ZufIntroductionTest, IntroductionThenTheInputIsThere) {
  WriteFile("data.txt", "PT J\r\n");
  rt_.vars().SetText("V1", "N");
  fe_.Type("x");
  EXPECT_TRUE(IntroduceAndCheckInput(rt_));
  EXPECT_TRUE(rt_.vars().empty());  // clear-all
  std::string intro = fe_.line_output;
  EXPECT_EQ(intro.substr(0, 2), "\r\n");  // the first line is empty
  EXPECT_NE(intro.find("\r\nThe data are from ISI's Web-of-Science in the "
                       "format \"Plain text\"."
                       "\r\nThe program assumes a file with input and with the "
                       "name \"data.txt\"."
                       "\r\n"
                       "\r\nNote that the default name for the saved file is "
                       "\"savedrecs.txt\". "),
            std::string::npos);
  EXPECT_NE(
      intro.find(
          "\r\nThe output is the organization of this information in files "
          "which "
          "allow for \r\nrelational database management (e.g., MS Access) or "
          "separate analysis as \r\n"),
      std::string::npos);
  const std::string tail =
      "\r\nWithout sufficient diskspace an error is generated and the routine "
      "stops."
      "\r\n\r\nAny key >x";
  ASSERT_GT(intro.size(), tail.size());
  EXPECT_EQ(intro.substr(intro.size() - tail.size()), tail);
  size_t lines = 0;
  for (size_t p = 0; (p = intro.find("\r\n", p)) != std::string::npos; p += 2)
    ++lines;
  EXPECT_EQ(lines, 16u);  // 15 lines and the prompt
  EXPECT_EQ(RetryQuestions(), 0);
}

TEST_F(ZufIntroductionTest, RetryQuestionUntilDeclined) {
  fe_.Type(
      "\r"
      "x"
      "Y"
      " "
      "n"
      "z");
  EXPECT_FALSE(IntroduceAndCheckInput(rt_));
  EXPECT_EQ(RetryQuestions(), 4);
  EXPECT_EQ(fe_.keys.size(), 1u);  // "z" was not needed
  // The field shows the last answer when the question comes again.
  std::vector<std::string> fields;
  for (const auto& s : fe_.shown)
    if (s.rfind("@11,25 ", 0) == 0) fields.push_back(s);
  EXPECT_EQ(fields,
            (std::vector<std::string>{"@11,25 [ ]", "@11,25 [x]", "@11,25 [x]",
                                      "@11,25 [Y]", "@11,25 [Y]", "@11,25 [ ]",
                                      "@11,25 [ ]", "@11,25 [n]"}));
  EXPECT_TRUE(fe_.shown.front() == "@10,10  There is no file data.txt");
}

TEST_F(ZufIntroductionTest, RetryFindsTheFileOnceItIsThere) {
  fe_.Type(
      "\r"
      "y");
  fe_.before_key = [this] {
    if (fe_.keys.size() == 1) WriteFile("data.txt", "PT J\nER\n");
  };
  EXPECT_TRUE(IntroduceAndCheckInput(rt_));
  EXPECT_EQ(RetryQuestions(), 1);
}

// The driver looked at data.txt before the questions' answers were saved;
// one that comes only at the retry question is looked at here.
TEST_F(ZufIntroductionTest, AFileWithoutRecordsFoundAtTheRetryStops) {
  fe_.Type(
      "\r"
      "y");
  fe_.before_key = [this] {
    if (fe_.keys.size() == 1) WriteFile("data.txt", "Authors,Title\n");
  };
  try {
    IntroduceAndCheckInput(rt_);
    ADD_FAILURE() << "no stop";
  } catch (const StopRun& stop) {
    EXPECT_EQ(stop.reason(),
              "data.txt holds no Web of Science record (it looks like a CSV "
              "file)");
  }
  EXPECT_EQ(fe_.shown.back(), "@20,3 (it looks like a CSV file)");
}

TEST_F(ZufIntroductionTest, EndOfScriptDeclines) {
  fe_.Type(
      "\r"
      "y");
  EXPECT_FALSE(IntroduceAndCheckInput(rt_));
  EXPECT_EQ(RetryQuestions(), 2);
  EXPECT_TRUE(con_.input_exhausted());
}

TEST_F(ZufIntroductionTest, ADirectoryNamedDataTxtIsNoInput) {
  ASSERT_EQ(mkdir("data.txt", 0755), 0);
  fe_.Type("\rN");
  EXPECT_FALSE(IntroduceAndCheckInput(rt_));
  EXPECT_EQ(RetryQuestions(), 1);
}

}  // namespace
}  // namespace lumbrak
