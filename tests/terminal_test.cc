// The terminal front end end to end: the real binary in a tmux pane of 80
// columns and 25 rows, keys sent as a user types them, the screen read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_util.h"

namespace lumbrak::testing {
namespace {

constexpr const char* kTmux = "/usr/bin/tmux";

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// The command the pane runs: this build's binary, or the one named by
// LUMBRAK_TERMINAL_PROGRAM (scripts/test-windows.sh gives "wine64
// .../lumbrak.exe", so that the Windows console front end goes through the
// same screens and keys under Wine).
std::string Program() {
  const char* other = std::getenv("LUMBRAK_TERMINAL_PROGRAM");
  return other != nullptr && *other != '\0' ? std::string(other)
                                             : Quote(LUMBRAK_BIN);
}

// One tmux server of its own (its socket in `dir`, so nothing is left
// behind), with one pane running lumbrak in `dir`. The pane's shell records
// the exit status and the terminal modes afterwards.
class Pane {
 public:
  explicit Pane(const TempDir& dir)
      : dir_(dir), socket_(dir.File("tmux.sock")) {
    // The shell catches SIGINT so that Ctrl+C, which reaches the whole
    // foreground group, leaves it alive to record what happened.
    std::string script = "trap : INT; " + Program() +
                         " 2> err.txt; echo $? > status.txt; "
                         "stty -a > stty.txt; echo done > done.txt; sleep 60";
    Tmux("new-session -d -s run -x 80 -y 25 -c " + Quote(dir.path()) + " " +
         Quote("sh -c " + Quote(script)));
  }
  ~Pane() { Tmux("kill-server"); }

  std::string Tmux(const std::string& args) const {
    std::string cmd = std::string(kTmux) + " -S " + Quote(socket_) + " " +
                      args + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }

  std::vector<std::string> Screen() const {
    std::vector<std::string> rows;
    std::string text = Tmux("capture-pane -p -t run");
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos;
         start = nl + 1)
      rows.push_back(text.substr(start, nl - start));
    rows.resize(25);
    return rows;
  }

  // Waits until `row` of the screen holds `text` at `col` (tmux leaves out
  // the blanks at the end of a row).
  bool WaitFor(int row, int col, const std::string& text) const {
    for (int i = 0; i < 200; ++i) {
      std::string r = Screen()[row];
      if (r.size() >= col + text.size() &&
          r.compare(col, text.size(), text) == 0)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  bool WaitForEnd() const {
    for (int i = 0; i < 600; ++i) {
      if (FileExists(dir_.File("done.txt"))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  void Keys(const std::string& keys) const { Tmux("send-keys -t run " + keys); }

  int Status() const {
    return std::atoi(ReadFile(dir_.File("status.txt")).c_str());
  }

  // The terminal modes were put back: line editing and echo are on.
  bool TerminalRestored() const {
    std::string modes = " " + ReadFile(dir_.File("stty.txt")) + " ";
    for (char& c : modes)
      if (c == '\n' || c == ';') c = ' ';
    return modes.find(" icanon ") != std::string::npos &&
           modes.find(" echo ") != std::string::npos &&
           modes.find(" icrnl ") != std::string::npos;
  }

 private:
  const TempDir& dir_;
  std::string socket_;
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kTmux, X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(TerminalTest, QuestionScreenAndTheImport) {
  TempDir dir;
  CopyFile(SourceDir() + "/sample/data.txt", dir.File("data.txt"));
  Pane pane(dir);
  ASSERT_TRUE(pane.WaitFor(15, 3, "Do you have the data already organized"));
  std::vector<std::string> s = pane.Screen();
  EXPECT_EQ(s[16].substr(0, 44),
            "   in .dbf files (by ZUF.exe)?      (Y/N)  N");
  EXPECT_EQ(s[17].substr(0, 44),
            "   Remove duplicates first?         (Y/N)  Y");
  for (int r = 0; r < 15; ++r)
    EXPECT_EQ(s[r].find_first_not_of(' '), std::string::npos) << r;

  pane.Keys("Enter");
  pane.Keys("Enter");
  // The import's introduction on a cleared screen, from row 1; the wait
  // prompt after it.
  ASSERT_TRUE(pane.WaitFor(16, 0, "Any key >"));
  s = pane.Screen();
  EXPECT_EQ(s[0], "");
  EXPECT_EQ(s[2].substr(0, 30), "The data are from ISI's Web-of");
  EXPECT_EQ(s[14].substr(0, 73),
            "Without sufficient diskspace an error is generated and the "
            "routine stops.");
  pane.Keys("x");
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.Status(), 0);
  EXPECT_TRUE(pane.TerminalRestored());
  EXPECT_EQ(ReadFile(dir.File("err.txt")), "");
  EXPECT_TRUE(FileExists(dir.File("mtrx.net")));
  std::string mem = ReadFile(dir.File("temp.mem"));
  ASSERT_EQ(mem.size(), 69u);
  EXPECT_EQ(mem[32], 'Y');
  EXPECT_EQ(mem[66], 'N');
}

TEST_F(TerminalTest, EscKeepsTheDefaultsAndTheErrorBoxQuits) {
  TempDir dir;  // no data.txt, no tables
  Pane pane(dir);
  ASSERT_TRUE(pane.WaitFor(16, 3, "in .dbf files"));
  pane.Keys("Escape");  // a lone ESC: the read ends, both defaults kept
  ASSERT_TRUE(pane.WaitFor(16, 0, "Any key >"));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor(11, 10, " Retry? (Y/N)"));
  pane.Keys("n");
  // No core.dbf: the error box in the middle of the screen.
  bool box = false;
  for (int i = 0; i < 100 && !box; ++i) {
    for (const std::string& row : pane.Screen())
      box |= row.find("| Error DBFNTX/1001  Open error: core.dbf |") !=
             std::string::npos;
    if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(box);
  bool choices = false;
  for (const std::string& row : pane.Screen())
    choices |= row.find("Quit    Retry    Default") != std::string::npos;
  EXPECT_TRUE(choices);
  pane.Keys("Right");
  pane.Keys("Right");
  pane.Keys("Left");
  pane.Keys("q");
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.Status(), 1);
  EXPECT_TRUE(pane.TerminalRestored());
  EXPECT_EQ(ReadFile(dir.File("err.txt"))
                .rfind("\r\nError DBFNTX/1001  Open error: core.dbf (DOS Error "
                       "2)\r\nCalled from ",
                       0),
            0u);
  EXPECT_EQ(ReadFile(dir.File("temp.mem")).size(), 69u);
}

TEST_F(TerminalTest, CtrlCWhileWaitingCancels) {
  TempDir dir;
  Pane pane(dir);
  ASSERT_TRUE(pane.WaitFor(17, 3, "Remove duplicates first?"));
  pane.Keys("C-c");
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.Status(), 130);
  EXPECT_TRUE(pane.TerminalRestored());
  EXPECT_EQ(ReadFile(dir.File("err.txt")).rfind("\r\nCancelled at: MAIN(", 0),
            0u);
  EXPECT_FALSE(FileExists(dir.File("temp.mem")));
}

}  // namespace
}  // namespace lumbrak::testing
