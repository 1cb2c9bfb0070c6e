#include "console/terminal_progress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/test_util.h"

namespace lumbrak {
namespace {

constexpr char kTitlePutBack[] = "\x1b]2;\x07\x1b[23;2t";

ProgressState State() {
  ProgressState s;
  s.stage = "addresses";
  s.unit = "lines";
  s.done = 50;
  s.total = 200;
  s.elapsed_ms = 3000;
  return s;
}

// Puts the title back into a pipe and returns what was written.
std::string PutBackTitle() {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  PutBackTerminalTitle(fds[1]);
  close(fds[1]);
  std::string out = testing::DrainFd(fds[0]);
  close(fds[0]);
  return out;
}

class TerminalProgressTest : public ::testing::Test {
 protected:
  // Each test starts with the terminal's title untouched.
  void SetUp() override { PutBackTitle(); }
  void TearDown() override { PutBackTitle(); }
};

TEST_F(TerminalProgressTest, TallTerminalGetsTitleAndStatusLineBelowTheScreen) {
  TerminalProgress progress([] { return TerminalSize{30, 100}; });
  std::string out;
  progress.AppendShow(State(), out);
  const std::string bar =
      " addresses  50 of 200 lines  25%  elapsed 0:03" + std::string(34, ' ');
  ASSERT_EQ(bar.size(), 80u);  // as wide as the screen, not the terminal
  EXPECT_EQ(out,
            "\x1b[22;2t"                              // the old title kept
            "\x1b]2;lumbrak: addresses 25% 0:03\x07"  // the new one
            "\0337"                                   // cursor saved
            "\x1b[26;1H\x1b[0;30;47m" +
                bar +      // row 26, below the 25
                "\0338");  // cursor back

  // The title stack is pushed once per run, not per picture.
  out.clear();
  progress.AppendShow(State(), out);
  EXPECT_EQ(out.rfind("\x1b]2;", 0), 0u);

  // After the terminal was cleared the status line comes back as it was.
  out.clear();
  progress.AppendRedraw(out);
  EXPECT_EQ(out, "\0337\x1b[26;1H\x1b[0;30;47m" + bar + "\0338");

  // At the end it is erased in the screen's own colours.
  out.clear();
  progress.AppendClear(out);
  EXPECT_EQ(out, "\0337\x1b[26;1H\x1b[0;37;40m\x1b[2K\0338");
  out.clear();
  progress.AppendRedraw(out);
  progress.AppendClear(out);
  EXPECT_EQ(out, "");

  EXPECT_EQ(PutBackTitle(), kTitlePutBack);
  EXPECT_EQ(PutBackTitle(), "");  // once
}

TEST_F(TerminalProgressTest, TerminalOfTheScreensSizeGetsOnlyTheTitle) {
  for (TerminalSize size :
       {TerminalSize{25, 80}, TerminalSize{24, 80}, TerminalSize{0, 0}}) {
    TerminalProgress progress([size] { return size; });
    std::string out;
    progress.AppendShow(State(), out);
    // No cursor movement at all: nothing is drawn on the screen.
    EXPECT_EQ(out.find("\0337"), std::string::npos) << size.rows;
    EXPECT_EQ(out.find('H'), std::string::npos) << size.rows;
    EXPECT_NE(out.find("\x1b]2;lumbrak: addresses 25% 0:03\x07"),
              std::string::npos);
    out.clear();
    progress.AppendRedraw(out);
    progress.AppendClear(out);
    EXPECT_EQ(out, "") << size.rows;
  }
}

TEST_F(TerminalProgressTest, NarrowTerminalCutsTheStatusLine) {
  TerminalProgress progress([] { return TerminalSize{40, 20}; });
  std::string out;
  progress.AppendShow(State(), out);
  EXPECT_NE(out.find("\x1b[26;1H\x1b[0;30;47m addresses  50 of 20\0338"),
            std::string::npos);
}

TEST_F(TerminalProgressTest, ShrinkingTerminalStopsTheStatusLine) {
  int rows = 30;
  TerminalProgress progress([&rows] { return TerminalSize{rows, 80}; });
  std::string out;
  progress.AppendShow(State(), out);
  rows = 25;
  out.clear();
  progress.AppendShow(State(), out);
  progress.AppendRedraw(out);
  EXPECT_EQ(out.find("\0337"), std::string::npos);
}

TEST_F(TerminalProgressTest, TitleUntouchedIsNotPutBack) {
  EXPECT_EQ(PutBackTitle(), "");
}

}  // namespace
}  // namespace lumbrak
