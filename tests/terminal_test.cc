// The terminal front end end to end: the real binary in a tmux pane of 80
// columns and 25 rows (or more), keys sent as a user types them, the screen
// and the pane's title read back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "tests/test_util.h"

namespace lumbrak::testing {
namespace {

constexpr const char* kTmux = "/usr/bin/tmux";
constexpr int kPaneColumns = 80;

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

// The program runs under Wine (scripts/test-windows.sh sets
// LUMBRAK_TERMINAL_UNDER_WINE=1), whose console stands between it and the
// pane. Three things differ from a terminal, and only these are allowed
// for: the console breaks a line longer than the pane into rows of its own,
// which tmux does not join; the folder is on Wine's drive Z:; and the
// console cannot read the terminal's title, so the title the program saves
// and puts back is the empty one.
bool UnderWine() {
  const char* wine = std::getenv("LUMBRAK_TERMINAL_UNDER_WINE");
  return wine != nullptr && std::string(wine) == "1";
}

// `path` as the program names its working folder: under Wine the folder is
// on drive Z:, the root of the POSIX file system.
std::string FolderAsNamed(const std::string& path) {
  if (!UnderWine()) return path;
  std::string name = "Z:" + path;
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

// One tmux server of its own (its socket in `dir`, so nothing is left
// behind), with one pane of `rows` rows running lumbrak in `dir`. The
// server reads `config` and nothing else; `args` (quoted for the shell) go
// after the program's name. The pane's shell records the exit status and
// the terminal modes afterwards, and writes nothing to the pane.
class Pane {
 public:
  explicit Pane(const TempDir& dir, int rows = 25,
                const std::string& config = "", const std::string& args = "")
      : dir_(dir),
        socket_(dir.File("tmux.sock")),
        config_(dir.File("tmux.conf")),
        rows_(rows) {
    WriteFile(config_, config);
    // The shell catches SIGINT so that Ctrl+C, which reaches the whole
    // foreground group, leaves it alive to record what happened.
    std::string script = "trap : INT; " + Program() + " " + args +
                         " 2> err.txt; echo $? > status.txt; "
                         "stty -a > stty.txt; echo done > done.txt; sleep 60";
    Tmux("new-session -d -s run -x " + std::to_string(kPaneColumns) + " -y " +
         std::to_string(rows) + " -c " + Quote(dir.path()) + " " +
         Quote("sh -c " + Quote(script)));
  }
  ~Pane() { Tmux("kill-server"); }

  std::string Tmux(const std::string& args) const {
    std::string cmd = std::string(kTmux) + " -f " + Quote(config_) + " -S " +
                      Quote(socket_) + " " + args + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }

  // The pane's rows; with `join`, a row the terminal wrapped is one with
  // the next (and the list may be shorter). Under Wine the console wraps a
  // line itself, into rows tmux takes as separate: there a full row (tmux
  // keeps the blanks at its end when it joins) is one with the next.
  std::vector<std::string> Screen(bool join = false) const {
    std::vector<std::string> rows;
    std::string text =
        Tmux(std::string("capture-pane -p ") + (join ? "-J " : "") + "-t run");
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos;
         start = nl + 1)
      rows.push_back(text.substr(start, nl - start));
    if (join && UnderWine()) {
      std::vector<std::string> lines;
      bool continued = false;  // the row before was full
      for (const std::string& row : rows) {
        if (continued)
          lines.back() += row;
        else
          lines.push_back(row);
        continued = row.size() == static_cast<size_t>(kPaneColumns);
      }
      rows = std::move(lines);
    }
    rows.resize(static_cast<size_t>(rows_));
    return rows;
  }

  std::string Title() const {
    std::string t = Tmux("display-message -p -t run '#{pane_title}'");
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }

  bool Done() const { return FileExists(dir_.File("done.txt")); }

  // The closing line on the pane given back (under Wine below what the
  // console kept of the screen): its rows from the one that starts with
  // "lumbrak: " down to the next empty one, joined again at the blanks
  // where the program broke it; none of them reaches the pane's last
  // column.
  std::string ClosingText() const {
    std::string text;
    for (const std::string& row : Screen()) {
      if (text.empty() && row.rfind("lumbrak: ", 0) != 0) continue;
      if (row.find_first_not_of(' ') == std::string::npos) break;
      EXPECT_LT(row.size(), static_cast<size_t>(kPaneColumns)) << row;
      if (!text.empty()) text += ' ';
      text += row;
    }
    return text;
  }

  // Some row of the pane (wrapped rows joined) is `line`; or, with `end`,
  // begins with `line` and ends with `end`.
  bool ShowsLine(const std::string& line, const std::string& end = "") const {
    for (const std::string& row : Screen(/*join=*/true)) {
      if (end.empty() ? row == line
                      : row.size() >= line.size() + end.size() &&
                            row.starts_with(line) && row.ends_with(end))
        return true;
    }
    return false;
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
  std::string config_;
  int rows_;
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
  // The terminal given back shows what the run made.
  const std::string closing = pane.ClosingText();
  EXPECT_EQ(closing.rfind("lumbrak: ", 0), 0u) << closing;
  EXPECT_NE(closing.find(" arcs in " + FolderAsNamed(dir.path()) + " ("),
            std::string::npos)
      << closing;
}

// Given its answers, a run on a terminal shows its screens and waits for no
// key; its closing line keeps within the pane however long the folder.
TEST_F(TerminalTest, UnattendedRunWaitsForNoKeyAndEndsWithinTheWidth) {
  TempDir dir;
  const std::string folder =
      dir.File("an export of the solar cell literature, all years, saved "
               "with every record and its cited references");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  CopyFile(SourceDir() + "/sample/data.txt", folder + "/data.txt");
  Pane pane(dir, 25, "", "--keep-duplicates -C " + Quote(folder));
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.Status(), 0);
  EXPECT_TRUE(pane.TerminalRestored());
  EXPECT_EQ(ReadFile(dir.File("err.txt")), "");
  EXPECT_TRUE(FileExists(folder + "/mtrx.net"));
  std::string mem = ReadFile(folder + "/temp.mem");
  ASSERT_EQ(mem.size(), 69u);
  EXPECT_EQ(mem[32], 'N');  // the duplicates kept
  EXPECT_EQ(mem[66], 'N');  // the import
  const std::string closing = pane.ClosingText();
  EXPECT_EQ(closing.rfind("lumbrak: 4 articles, ", 0), 0u) << closing;
  // The folder, too long for a row, shortened in its middle.
  EXPECT_NE(closing.find(" in " + FolderAsNamed(dir.path()).substr(0, 20)),
            std::string::npos)
      << closing;
  const size_t cut = closing.find("...");
  ASSERT_NE(cut, std::string::npos) << closing;
  EXPECT_NE(closing.find("cited references (", cut), std::string::npos)
      << closing;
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
  // Standard error: what is missing in words, then the report.
  const std::string err = ReadFile(dir.File("err.txt"));
  EXPECT_EQ(err.rfind("lumbrak: no data.txt in " + FolderAsNamed(dir.path()) +
                          " to import; save a Web of Science export there as "
                          "data.txt, or name the exports: lumbrak "
                          "savedrecs.txt\r\nError DBFNTX/1001  Open error: "
                          "core.dbf (DOS Error 2)\r\nCalled from ",
                      0),
            0u)
      << err;
  EXPECT_EQ(ReadFile(dir.File("temp.mem")).size(), 69u);
  // The time includes the wait in the error box.
  const std::string closing = pane.ClosingText();
  EXPECT_EQ(closing.rfind("lumbrak: stopped at opening the tables after ", 0),
            0u)
      << closing;
  EXPECT_TRUE(closing.ends_with(
      " s (Error DBFNTX/1001  Open error: core.dbf (DOS Error 2))"))
      << closing;
}

// Records of the generated export: a run of several seconds, long enough
// for three pictures of the progress on a fast machine. The sanitizers make
// every record slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kLongRunRecords = "4000";
#else
constexpr const char* kLongRunRecords = "30000";
#endif

bool Blank(const std::string& row) {
  return row.find_first_not_of(' ') == std::string::npos;
}

// A run of several seconds in a pane of 30 rows: the progress shows in the
// title and in row 26, below the 25 rows of the screen, and changes as the
// run goes on; nothing of it shows in the screen's rows. The pane keeps no
// alternate screen, so the screen the run ends with stays in sight after
// it: empty, but for the closing line the run prints at its top when it
// gives the terminal back, with the counts of what it wrote.
TEST_F(TerminalTest, LongRunShowsProgressBelowTheScreenAndEndsWithALine) {
  TempDir dir;
  ASSERT_EQ(RunCommand(dir.path(), {LUMBRAK_GEN_EXPORT, kLongRunRecords,
                                    dir.File("data.txt")})
                .status,
            0);
  Pane pane(dir, 30, "set-option -g alternate-screen off\n");
  ASSERT_TRUE(pane.WaitFor(17, 3, "Remove duplicates first?"));
  const std::string title_before = pane.Title();
  pane.Keys("Enter");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor(16, 0, "Any key >"));
  pane.Keys("x");

  std::set<std::string> status_lines;
  std::set<std::string> titles;
  bool quiet_screen = true;  // rows 1 to 25 never showed the progress
  for (int i = 0; i < 6000 && !pane.Done(); ++i) {
    const std::vector<std::string> s = pane.Screen();
    for (int r = 0; r < 25; ++r)
      quiet_screen &= s[r].find("elapsed") == std::string::npos;
    for (int r = 26; r < 30; ++r) EXPECT_TRUE(Blank(s[r])) << r << s[r];
    if (!Blank(s[25])) status_lines.insert(s[25]);
    const std::string title = pane.Title();
    if (title.rfind("lumbrak: ", 0) == 0) titles.insert(title);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.Status(), 0);
  EXPECT_EQ(ReadFile(dir.File("err.txt")), "");
  EXPECT_TRUE(quiet_screen);

  // Several pictures, of more than one stage, with counts and shares.
  EXPECT_GE(status_lines.size(), 3u);
  EXPECT_GE(titles.size(), 3u);
  std::set<std::string> stages;
  bool share = false;
  for (const std::string& line : status_lines) {
    EXPECT_EQ(line.rfind(' ', 0), 0u) << line;
    const size_t end = line.find("  ");
    ASSERT_NE(end, std::string::npos) << line;
    stages.insert(line.substr(1, end - 1));
    EXPECT_NE(line.find("elapsed "), std::string::npos) << line;
    share |= line.find(" of ") != std::string::npos &&
             line.find('%') != std::string::npos;
  }
  EXPECT_GE(stages.size(), 2u);
  EXPECT_TRUE(share);
  // The title was put back: to the terminal's own, or under Wine to the
  // empty one its console gave the program.
  EXPECT_EQ(pane.Title(), UnderWine() ? "" : title_before);

  // The counts in the closing line are those of mtrx.net: "*Vertices N M",
  // M article vertices, N - M journals, one line per arc after "*Arcs".
  const std::string net = ReadFile(dir.File("mtrx.net"));
  long long all = 0, articles = 0;
  ASSERT_EQ(std::sscanf(net.c_str(), "*Vertices %lld %lld", &all, &articles),
            2);
  const size_t arcs_at = net.find("\r\n*Arcs");
  ASSERT_NE(arcs_at, std::string::npos);
  long long arcs = 0;
  for (size_t p = net.find("\r\n", arcs_at + 2); p != std::string::npos;
       p = net.find("\r\n", p + 2))
    ++arcs;
  EXPECT_EQ(articles, std::atoll(kLongRunRecords));

  const std::vector<std::string> end = pane.Screen();
  const std::string closing = pane.ClosingText();
  const std::string made =
      "lumbrak: " + GroupedNumber(articles) + " articles, ";
  ASSERT_EQ(closing.rfind(made, 0), 0u) << closing;
  const std::string tail = " journals, " + GroupedNumber(arcs) + " arcs in " +
                           FolderAsNamed(dir.path()) + " (";
  EXPECT_NE(closing.find(", " + GroupedNumber(all - articles) + tail),
            std::string::npos)
      << closing;
  EXPECT_EQ(closing.back(), ')');
  // Nothing else stays on the screen.
  size_t r = 0;
  while (r < end.size() && !Blank(end[r])) ++r;
  for (; r < end.size(); ++r) EXPECT_TRUE(Blank(end[r])) << r;
}

TEST_F(TerminalTest, CtrlCWhileWaitingCancels) {
  TempDir dir;
  Pane pane(dir);
  ASSERT_TRUE(pane.WaitFor(17, 3, "Remove duplicates first?"));
  pane.Keys("C-c");
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.Status(), kCancelExitStatus);
  EXPECT_TRUE(pane.TerminalRestored());
  EXPECT_EQ(ReadFile(dir.File("err.txt")).rfind("\r\nCancelled at: MAIN(", 0),
            0u);
  EXPECT_FALSE(FileExists(dir.File("temp.mem")));
  EXPECT_TRUE(
      pane.ShowsLine("lumbrak: stopped before the work began (Cancelled)"));
}

}  // namespace
}  // namespace lumbrak::testing
