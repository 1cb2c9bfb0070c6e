// How far a long run has come: the stage that is working, the work it has
// done out of its total, and the time since the work began. Stages announce
// themselves and report their position as they walk a table or a file; a
// view (the terminal) shows it a few times a second at most. Without a view
// nothing is shown and a report costs one comparison.
//
// The same object keeps what the run made (articles, references, journals,
// arcs) for the line a run ends with.
#ifndef LUMBRAK_BASE_PROGRESS_H_
#define LUMBRAK_BASE_PROGRESS_H_

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace lumbrak {

// One picture of the progress, as a view shows it.
struct ProgressState {
  std::string_view stage;  // short name, "cited references"
  std::string_view unit;   // what is counted, "lines"; empty with no total
  int64_t done = 0;
  int64_t total = 0;  // 0 when the stage does not know it
  int64_t elapsed_ms = 0;
};

// Where the progress is shown. Nothing it draws may cover or move what the
// screen shows.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  virtual void ShowProgress(const ProgressState& state) = 0;
  // The run's work is over: nothing of the progress stays in sight.
  virtual void ClearProgress() = 0;
  // The width in columns of the terminal the view is on, for lines written
  // there after the run; 0 when it cannot be told.
  virtual int Columns() { return 0; }
};

// What a finished run made; -1 where the run did not get that far.
struct RunSummary {
  int64_t articles = -1;
  int64_t cited_references = -1;
  int64_t journals = -1;
  int64_t arcs = -1;
  // What the reading of the input could not carry (an export of another
  // database), said after the counts; empty when nothing.
  std::string input_note;
};

class Progress {
 public:
  // Milliseconds of a monotonic clock.
  using Clock = std::function<int64_t()>;

  // The shortest time between two pictures.
  static constexpr int64_t kIntervalMs = 250;

  Progress();  // the steady clock
  explicit Progress(Clock clock);

  // Null: nothing is shown.
  void SetView(ProgressView* view);
  bool has_view() const { return view_ != nullptr; }
  int view_columns() const { return view_ != nullptr ? view_->Columns() : 0; }

  // A stage begins. The first one starts the clock of the run's work.
  // `unit` names what `total` counts (records, lines, bytes). Both strings
  // must outlive the stage (they are constants of the stages).
  void Stage(std::string_view name, int64_t total = 0,
             std::string_view unit = {});
  // The current stage's total, once it knows it; a walk that starts again
  // from its beginning sets it anew.
  void SetTotal(int64_t total, std::string_view unit);

  // The current stage has done `done` of its total. Called once per record
  // of the big walks: only when `done` passes the next check point is the
  // clock read.
  void Advance(int64_t done) {
    if (done >= next_check_) Check(done);
  }

  // The work is over: the view is cleared.
  void Finish();

  // From now on, as each stage ends (at the next stage or at Finish), appends
  // a line "<stage>\t<seconds>\n" to the file at `path`, for benchmarks
  // that want the time of each stage. Nothing else changes; a file that
  // cannot be written is passed over. Empty: no log.
  void LogStageTimes(std::string path) { stage_log_ = std::move(path); }

  const std::string& stage() const { return stage_; }
  bool started() const { return started_; }
  // Since the first stage began; 0 before it.
  int64_t ElapsedMs() const;

  RunSummary& summary() { return summary_; }
  const RunSummary& summary() const { return summary_; }

 private:
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
  void Check(int64_t done);
  void Show(int64_t now);
  // Logs the stage that ends at `now`, when a log is asked for.
  void EndStage(int64_t now);

  Clock clock_;
  ProgressView* view_ = nullptr;
  bool started_ = false;
  int64_t start_ms_ = 0;
  std::string stage_;
  std::string_view unit_;
  int64_t done_ = 0;
  int64_t total_ = 0;
  bool shown_any_ = false;  // the view has been drawn at all
  int64_t last_show_ = 0;   // when the view was last drawn
  int64_t last_check_ = 0;  // when the clock was last read by Check
  int64_t step_ = 1;        // records between two clock readings
  int64_t next_check_ = kNever;
  bool finished_ = false;
  int64_t end_ms_ = 0;
  int64_t stage_start_ms_ = 0;
  std::string stage_log_;
  RunSummary summary_;
};

// "1,234,567"
std::string GroupedNumber(int64_t n);
// "0:07", "12:34", "1:02:03"
std::string ElapsedText(int64_t ms);
// "lumbrak: cited references 45% 0:12", for the terminal's title.
std::string ProgressTitle(const ProgressState& state);
// " cited references  1,234 of 5,678 lines  21%  elapsed 0:12", cut to
// `width` columns.
std::string ProgressStatusLine(const ProgressState& state, int width);

// The line a run ends with (on a terminal, after it is given back).
// Success: "lumbrak: 1,234 articles, 45,678 cited references, 3,456
// journals, 12,345 arcs in /folder (12.3 s)", then what the reading of the
// input could not carry, if anything. A run that stopped (Quit,
// cancel; `stop` is the report in one line): "lumbrak: stopped at <stage>
// after 12.3 s (<stop>)".
// No line of it reaches the last of `width` columns (80 when 0), where a
// terminal or console would wrap on its own: it breaks at blanks where it
// is longer, and a word longer than a line, such as a long folder, is
// shortened in the middle to "start...end". The folder is not broken.
std::string ClosingLine(const Progress& progress, std::string_view folder,
                        std::string_view stop, int width = 0);

// A width for ClosingLine that no line reaches: the line is never broken.
inline constexpr int kUnbroken = std::numeric_limits<int>::max();

// Where a run's closing line goes, and its bytes; fd 0 and no text when it
// goes nowhere.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;
struct ClosingOutput {
  int fd = 0;
  std::string text;
};

// The closing line of a run as it ends. With a view (a terminal), on
// standard output after the terminal is given back, broken to the view's
// width, also for a run that stopped; after a report on standard error
// (`after_report`) it starts on a line of its own. Without one, a run that
// ended well (`stop` empty) writes it on standard error, unbroken, so that a
// script's log says what the run made; a run that stopped has its report
// there already. `quiet` leaves out the line of a run that ended well.
ClosingOutput ClosingLineOutput(const Progress& progress,
                                std::string_view folder, std::string_view stop,
                                bool after_report, bool quiet);

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_PROGRESS_H_
