#include "base/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/test_util.h"

namespace lumbrak {
namespace {

// A clock the test moves, counting how often it is read.
struct FakeClock {
  int64_t now = 1000;
  int reads = 0;
  Progress::Clock Fn() {
    return [this] {
      ++reads;
      return now;
    };
  }
};

struct Picture {
  std::string stage;
  std::string unit;
  int64_t done;
  int64_t total;
  int64_t elapsed_ms;
};

class RecordingView : public ProgressView {
 public:
  void ShowProgress(const ProgressState& s) override {
    shown.push_back({std::string(s.stage), std::string(s.unit), s.done, s.total,
                     s.elapsed_ms});
  }
  void ClearProgress() override { ++clears; }
  std::vector<Picture> shown;
  int clears = 0;
};

TEST(ProgressTest, WithoutAViewTheWalkNeverReadsTheClock) {
  FakeClock clock;
  Progress progress(clock.Fn());
  progress.Stage("cited references", 1000000, "lines");
  const int reads_at_start = clock.reads;
  for (int64_t i = 1; i <= 1000000; ++i) progress.Advance(i);
  EXPECT_EQ(clock.reads, reads_at_start);
  progress.Finish();  // nothing to clear, nothing fails
}

TEST(ProgressTest, ShowsAtMostFourPicturesASecond) {
  FakeClock clock;
  Progress progress(clock.Fn());
  RecordingView view;
  progress.SetView(&view);
  progress.Stage("cited references", 2000000, "lines");
  ASSERT_EQ(view.shown.size(), 1u);  // a new stage is shown at once
  EXPECT_EQ(view.shown[0].stage, "cited references");
  EXPECT_EQ(view.shown[0].elapsed_ms, 0);

  // Two seconds of records, one millisecond per thousand records.
  for (int64_t i = 1; i <= 2000000; ++i) {
    if (i % 1000 == 0) ++clock.now;
    progress.Advance(i);
  }
  // The clock is read far less often than once per record ...
  EXPECT_LT(clock.reads, 2000);
  // ... and yet often enough to show a picture every 250 ms.
  ASSERT_GE(view.shown.size(), 7u);
  EXPECT_LE(view.shown.size(), 9u);
  for (size_t i = 1; i < view.shown.size(); ++i) {
    EXPECT_GE(view.shown[i].elapsed_ms - view.shown[i - 1].elapsed_ms,
              Progress::kIntervalMs);
    EXPECT_GT(view.shown[i].done, view.shown[i - 1].done);
    EXPECT_EQ(view.shown[i].total, 2000000);
    EXPECT_EQ(view.shown[i].unit, "lines");
  }
}

TEST(ProgressTest, SlowRecordsAreStillShownInTime) {
  // Each record takes 100 ms: the step between clock readings must shrink
  // back to one record, or a picture would wait for many seconds.
  FakeClock clock;
  Progress progress(clock.Fn());
  RecordingView view;
  progress.SetView(&view);
  progress.Stage("fast", 10000000, "lines");
  for (int64_t i = 1; i <= 100000; ++i) progress.Advance(i);  // no time
  progress.Stage("slow", 100, "records");
  const size_t before = view.shown.size();
  for (int64_t i = 1; i <= 100; ++i) {
    clock.now += 100;
    progress.Advance(i);
  }
  // 10 s of work: about 40 pictures, never more than one per 250 ms.
  EXPECT_GE(view.shown.size() - before, 30u);
  EXPECT_LE(view.shown.size() - before, 41u);
}

TEST(ProgressTest, StagesInQuickSuccessionWaitForTheInterval) {
  FakeClock clock;
  Progress progress(clock.Fn());
  RecordingView view;
  progress.SetView(&view);
  progress.Stage("one");
  clock.now += 10;
  progress.Stage("two", 50, "articles");
  ASSERT_EQ(view.shown.size(), 1u);
  // The stage's first check point after the interval shows it.
  clock.now += Progress::kIntervalMs;
  progress.Advance(7);
  ASSERT_EQ(view.shown.size(), 2u);
  EXPECT_EQ(view.shown[1].stage, "two");
  EXPECT_EQ(view.shown[1].done, 7);
  EXPECT_EQ(view.shown[1].total, 50);
  EXPECT_EQ(view.shown[1].elapsed_ms, 10 + Progress::kIntervalMs);
}

TEST(ProgressTest, ANewWalkOfTheStageCountsFromItsStart) {
  FakeClock clock;
  Progress progress(clock.Fn());
  RecordingView view;
  progress.SetView(&view);
  progress.Stage("duplicates");
  progress.SetTotal(1000, "articles");
  for (int64_t i = 1; i <= 1000; ++i) progress.Advance(i);
  progress.SetTotal(1000, "articles");
  clock.now += Progress::kIntervalMs;
  progress.Advance(3);
  EXPECT_EQ(view.shown.back().done, 3);
}

TEST(ProgressTest, ElapsedTimeRunsFromTheFirstStageAndStopsAtTheEnd) {
  FakeClock clock;
  Progress progress(clock.Fn());
  RecordingView view;
  progress.SetView(&view);
  clock.now += 5000;  // the questions: not the run's work
  EXPECT_FALSE(progress.started());
  EXPECT_EQ(progress.ElapsedMs(), 0);
  progress.Stage("normalising data.txt");
  clock.now += 1234;
  EXPECT_EQ(progress.ElapsedMs(), 1234);
  progress.Finish();
  EXPECT_EQ(view.clears, 1);
  clock.now += 1000;
  EXPECT_EQ(progress.ElapsedMs(), 1234);
  progress.Finish();
  EXPECT_EQ(view.clears, 1);
}

TEST(ProgressTest, StageTimesAreAppendedAsEachStageEnds) {
  testing::TempDir dir;
  const std::string log = dir.File("stages.txt");
  testing::WriteFile(log, "earlier run\t1.000\n");  // appended to, not cut
  FakeClock clock;
  Progress progress(clock.Fn());
  progress.LogStageTimes(log);
  clock.now += 5000;  // the questions: no stage of the work
  progress.Stage("normalising data.txt");
  clock.now += 1234;
  progress.Stage("cited references");
  EXPECT_EQ(testing::ReadFile(log),
            "earlier run\t1.000\nnormalising data.txt\t1.234\n");
  clock.now += 56789;
  progress.Finish();
  clock.now += 1000;
  progress.Finish();  // the last stage is logged once
  EXPECT_EQ(testing::ReadFile(log),
            "earlier run\t1.000\nnormalising data.txt\t1.234\n"
            "cited references\t56.789\n");
}

TEST(ProgressTest, WithoutAStageNothingIsLoggedAndAnUnwritableLogIsPassedOver) {
  testing::TempDir dir;
  FakeClock clock;
  Progress idle(clock.Fn());
  idle.LogStageTimes(dir.File("idle.txt"));
  idle.Finish();
  EXPECT_FALSE(testing::FileExists(dir.File("idle.txt")));

  Progress progress(clock.Fn());
  progress.LogStageTimes(dir.File("no such folder/stages.txt"));
  progress.Stage("duplicates");
  progress.Stage("network file");
  progress.Finish();
  EXPECT_EQ(progress.stage(), "network file");
}

TEST(ProgressTextTest, NumbersAndTimes) {
  const struct {
    int64_t n;
    const char* text;
  } numbers[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1,000"},
                 {123456, "123,456"},
                 {1234567, "1,234,567"},
                 {-1234, "-1,234"}};
  for (const auto& c : numbers) EXPECT_EQ(GroupedNumber(c.n), c.text) << c.n;

  const struct {
    int64_t ms;
    const char* text;
  } times[] = {{0, "0:00"},       {999, "0:00"},        {7000, "0:07"},
               {754000, "12:34"}, {3723000, "1:02:03"}, {-5, "0:00"}};
  for (const auto& c : times) EXPECT_EQ(ElapsedText(c.ms), c.text) << c.ms;
}

TEST(ProgressTextTest, TitleAndStatusLine) {
  ProgressState s;
  s.stage = "cited references";
  s.unit = "lines";
  s.done = 1234;
  s.total = 5678;
  s.elapsed_ms = 12500;
  EXPECT_EQ(ProgressTitle(s), "lumbrak: cited references 21% 0:12");
  EXPECT_EQ(ProgressStatusLine(s, 80),
            " cited references  1,234 of 5,678 lines  21%  elapsed 0:12");
  EXPECT_EQ(ProgressStatusLine(s, 17), " cited references");
  EXPECT_EQ(ProgressStatusLine(s, 0), "");

  s.done = 9000;  // a walk that overshoots its estimate stays at 100%
  EXPECT_EQ(ProgressStatusLine(s, 80),
            " cited references  5,678 of 5,678 lines  100%  elapsed 0:12");

  s.total = 0;  // a stage that does not know its total
  EXPECT_EQ(ProgressTitle(s), "lumbrak: cited references 0:12");
  EXPECT_EQ(ProgressStatusLine(s, 80), " cited references  elapsed 0:12");
}

// On a terminal wide enough for all of it: one line.
constexpr int kWide = 200;

TEST(ProgressTextTest, ClosingLineSaysWhatTheRunMadeOrWhereItStopped) {
  FakeClock clock;
  Progress progress(clock.Fn());
  EXPECT_EQ(ClosingLine(progress, "/data/run", "Cancelled", kWide),
            "lumbrak: stopped before the work began (Cancelled)");

  progress.Stage("normalising data.txt");
  clock.now += 300;
  progress.Stage("cited references");
  clock.now += 12045;
  EXPECT_EQ(
      ClosingLine(progress, "/data/run",
                  "Error DBFNTX/1001  Open error: core.dbf (DOS Error 2)",
                  kWide),
      "lumbrak: stopped at cited references after 12.3 s (Error "
      "DBFNTX/1001  Open error: core.dbf (DOS Error 2))");

  RunSummary& made = progress.summary();
  made.articles = 1234;
  made.cited_references = 45678;
  made.journals = 3456;
  made.arcs = 12345;
  progress.Finish();
  EXPECT_EQ(ClosingLine(progress, "/data/run", "", kWide),
            "lumbrak: 1,234 articles, 45,678 cited references, 3,456 "
            "journals, 12,345 arcs in /data/run (12.3 s)");
  // What the reading of an export of another database could not carry.
  made.input_note = "12 of 45,678 cited references not read whole";
  EXPECT_EQ(ClosingLine(progress, "/data/run", "", kWide),
            "lumbrak: 1,234 articles, 45,678 cited references, 3,456 "
            "journals, 12,345 arcs in /data/run (12.3 s); 12 of 45,678 cited "
            "references not read whole");
  made.input_note.clear();

  // One of a kind is named in the singular; none in the plural.
  made.articles = 1;
  made.cited_references = 1;
  made.journals = 0;
  made.arcs = 1;
  EXPECT_EQ(ClosingLine(progress, "/data/run", "", kWide),
            "lumbrak: 1 article, 1 cited reference, 0 journals, 1 arc in "
            "/data/run (12.3 s)");
}

// A run on a terminal writes the line on standard output, also when it
// stopped; one without writes it on standard error only when it ended
// well, unbroken however long; --quiet leaves out the line of a run that
// ended well, never that of a stop.
TEST(ProgressTextTest, ClosingLineGoesWhereTheRunCanShowIt) {
  FakeClock clock;
  Progress on_terminal(clock.Fn());
  RecordingView view;  // width unknown: 80
  on_terminal.SetView(&view);
  Progress without(clock.Fn());
  for (Progress* p : {&on_terminal, &without}) {
    p->Stage("network file");
    clock.now += 1500;
    p->summary().articles = 3;
    p->Finish();
  }
  const std::string folder = "/data/" + std::string(90, 'f');
  const std::string made_line = ClosingLine(without, folder, "", kUnbroken);
  const std::string stop = "Error DBFNTX/1001  Open error: core.dbf";
  const struct {
    const char* name;
    Progress* progress;
    std::string stop;
    bool after_report;
    bool quiet;
    int fd;
    std::string text;
  } cases[] = {
      {"terminal, ended well", &on_terminal, "", false, false, kStandardOutput,
       ClosingLine(on_terminal, folder, "", 80) + "\n"},
      {"terminal, stopped after its report", &on_terminal, stop, true, true,
       kStandardOutput, "\n" + ClosingLine(on_terminal, folder, stop, 80) + "\n"},
      {"terminal, quiet", &on_terminal, "", false, true, 0, ""},
      {"no terminal, ended well", &without, "", false, false, kStandardError,
       made_line + "\n"},
      {"no terminal, stopped", &without, stop, true, false, 0, ""},
      {"no terminal, quiet", &without, "", false, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ClosingOutput out =
        ClosingLineOutput(*c.progress, folder, c.stop, c.after_report, c.quiet);
    EXPECT_EQ(out.fd, c.fd);
    EXPECT_EQ(out.text, c.text);
  }
  EXPECT_EQ(made_line, "lumbrak: 3 articles in " + folder + " (1.5 s)");
}

// Every line within the width: broken at blanks, the folder kept whole
// where a line holds it and shortened in the middle where none does.
TEST(ProgressTextTest, ClosingLineKeepsWithinTheTerminalsWidth) {
  FakeClock clock;
  Progress progress(clock.Fn());
  progress.Stage("cited references");
  clock.now += 12045;
  RunSummary& made = progress.summary();
  made.articles = 1234;
  made.cited_references = 45678;
  made.journals = 3456;
  made.arcs = 12345;
  progress.Finish();
  const std::string long_folder =
      "/home/user/projects/scientometrics/exports/2026/web of science/"
      "solar cells, all years/run 1";
  // Two-byte letters on both sides of where the middle is cut.
  const std::string letters = "/data/" + std::string(8, 'a') +
                              "\xC3\xA9\xC3\xA9" + std::string(30, 'c') +
                              "\xC3\xA9" + std::string(17, 'b');
  const struct {
    std::string folder;
    int width;
    std::string want;
  } cases[] = {
      {"/data/run", 80,
       "lumbrak: 1,234 articles, 45,678 cited references, 3,456 journals, "
       "12,345 arcs\nin /data/run (12.0 s)"},
      {"/data/run", 0,  // unknown: 80
       "lumbrak: 1,234 articles, 45,678 cited references, 3,456 journals, "
       "12,345 arcs\nin /data/run (12.0 s)"},
      {long_folder, 80,
       "lumbrak: 1,234 articles, 45,678 cited references, 3,456 journals, "
       "12,345 arcs\nin /home/user/projects/scientometrics/...f "
       "science/solar cells, all years/run 1\n(12.0 s)"},
      {long_folder, 40,
       "lumbrak: 1,234 articles, 45,678 cited\nreferences, 3,456 journals, "
       "12,345 arcs\nin /home/user/proj...s, all years/run 1\n(12.0 s)"},
      // Cut between the bytes of a letter: the whole letter goes.
      {letters, 40,
       "lumbrak: 1,234 articles, 45,678 cited\nreferences, 3,456 journals, "
       "12,345 arcs\nin /data/aaaaaaaa...bbbbbbbbbbbbbbbbb\n(12.0 s)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + " " + std::to_string(c.width));
    const std::string text = ClosingLine(progress, c.folder, "", c.width);
    EXPECT_EQ(text, c.want);
    const size_t width = c.width > 0 ? c.width : 80;
    for (size_t start = 0, end; start <= text.size(); start = end + 1) {
      end = std::min(text.find('\n', start), text.size());
      EXPECT_LT(end - start, width) << text.substr(start, end - start);
    }
  }
  // A stop report breaks at its blanks like the rest.
  EXPECT_EQ(ClosingLine(progress, "/data/run",
                        "Error DBFNTX/1001  Open error: core.dbf (DOS Error 2)",
                        40),
            "lumbrak: stopped at cited references\nafter 12.0 s (Error "
            "DBFNTX/1001  Open\nerror: core.dbf (DOS Error 2))");
}

}  // namespace
}  // namespace lumbrak
