#include "base/progress.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "base/file_system.h"

namespace lumbrak {

namespace {

// The clock is read about this often while a stage reports: the number of
// records between two readings grows while readings come quicker than the
// lower bound and shrinks while they come slower than the upper one. Each
// walk starts again at one record, as its records may cost quite
// differently from the last walk's; the cap keeps a walk whose records grow
// slower on the way from going long unseen.
constexpr int64_t kQuickCheckMs = 10;
constexpr int64_t kSlowCheckMs = 40;
constexpr int64_t kMaxStep = int64_t{1} << 16;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// "12.3 s"
std::string Seconds(int64_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", static_cast<double>(ms) / 1000.0);
  return buf;
}

int Percent(const ProgressState& s) {
  if (s.total <= 0) return 0;
  const int64_t done = std::clamp<int64_t>(s.done, 0, s.total);
  // done * 100 overflows only for totals far beyond any file.
  return static_cast<int>(done * 100 / s.total);
}

// Adds `bytes` at the end of the file at `path`, made when missing. A file
// that cannot be written is passed over: the log is for benchmarks, and the
// run does not depend on it.
void AppendToFile(const std::string& path, std::string_view bytes) {
  FileSystem& fs = CurrentFileSystem();
  FileHandle h = kNoFile;
  int err = fs.Open(path, OpenMode::kReadWrite, Locking::kNone, &h);
  if (err == ENOENT) {
    err = fs.Create(path, CreateMode::kWrite, Locking::kNone, &h);
  }
  if (err != 0) return;
  uint64_t size = 0;
  bool ordinary = false;
  size_t done = 0;
  if (fs.Size(h, &size, &ordinary) == 0) {
    fs.WriteAt(h, size, bytes.data(), bytes.size(), &done);
  }
  fs.Close(h);
}

}  // namespace

Progress::Progress() : Progress(SteadyMs) {}

Progress::Progress(Clock clock) : clock_(std::move(clock)) {}

void Progress::SetView(ProgressView* view) {
  view_ = view;
  next_check_ = view_ != nullptr && started_ ? 0 : kNever;
}

void Progress::Stage(std::string_view name, int64_t total,
                     std::string_view unit) {
  const int64_t now = clock_();
  if (!started_) {
    started_ = true;
    start_ms_ = now;
  } else {
    EndStage(now);
  }
  stage_start_ms_ = now;
  stage_.assign(name);
  unit_ = unit;
  total_ = total;
  done_ = 0;
  step_ = 1;
  if (view_ == nullptr) return;
  // A new stage is shown at once unless a picture went out moments ago;
  // then the stage's first check point shows it.
  if (!shown_any_ || now - last_show_ >= kIntervalMs) Show(now);
  next_check_ = 0;
}

void Progress::SetTotal(int64_t total, std::string_view unit) {
  total_ = total;
  unit_ = unit;
  done_ = 0;
  step_ = 1;
  // A new walk counts from its start again.
  if (view_ != nullptr) next_check_ = 0;
}

void Progress::Check(int64_t done) {
  done_ = done;
  const int64_t now = clock_();
  const int64_t gap = now - last_check_;
  last_check_ = now;
  if (gap < kQuickCheckMs) {
    step_ = std::min(step_ * 2, kMaxStep);
  } else if (gap > kSlowCheckMs) {
    step_ = std::max<int64_t>(step_ / 2, 1);
  }
  if (now - last_show_ >= kIntervalMs) Show(now);
  next_check_ = done + step_;
}

void Progress::Show(int64_t now) {
  ProgressState state;
  state.stage = stage_;
  state.unit = unit_;
  state.done = done_;
  state.total = total_;
  state.elapsed_ms = now - start_ms_;
  view_->ShowProgress(state);
  shown_any_ = true;
  last_show_ = now;
}

void Progress::Finish() {
  if (finished_) return;
  finished_ = true;
  end_ms_ = clock_();
  if (started_) EndStage(end_ms_);
  next_check_ = kNever;
  if (view_ != nullptr) view_->ClearProgress();
}

void Progress::EndStage(int64_t now) {
  if (stage_log_.empty()) return;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f",
                static_cast<double>(now - stage_start_ms_) / 1000.0);
  // Opened for each line: a run has a dozen stages, and a crash later on
  // still leaves the stages before it in the log.
  AppendToFile(stage_log_, stage_ + "\t" + seconds + "\n");
}

int64_t Progress::ElapsedMs() const {
  if (!started_) return 0;
  return (finished_ ? end_ms_ : clock_()) - start_ms_;
}

std::string GroupedNumber(int64_t n) {
  const bool negative = n < 0;
  // Through uint64_t, so that the most negative value has a magnitude.
  uint64_t v =
      negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string digits = std::to_string(v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string ElapsedText(int64_t ms) {
  const int64_t s = std::max<int64_t>(ms, 0) / 1000;
  char buf[48];
  if (s >= 3600) {
    std::snprintf(
        buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
        static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  } else {
    std::snprintf(buf, sizeof buf, "%lld:%02lld",
                  static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
  }
  return buf;
}

std::string ProgressTitle(const ProgressState& s) {
  std::string t = "lumbrak: ";
  t += s.stage;
  if (s.total > 0) {
    t += ' ';
    t += std::to_string(Percent(s));
    t += '%';
  }
  t += ' ';
  t += ElapsedText(s.elapsed_ms);
  return t;
}

std::string ProgressStatusLine(const ProgressState& s, int width) {
  std::string line = " ";
  line += s.stage;
  if (s.total > 0) {
    line += "  ";
    line += GroupedNumber(std::min(s.done, s.total));
    line += " of ";
    line += GroupedNumber(s.total);
    if (!s.unit.empty()) {
      line += ' ';
      line += s.unit;
    }
    line += "  ";
    line += std::to_string(Percent(s));
    line += '%';
  }
  line += "  elapsed ";
  line += ElapsedText(s.elapsed_ms);
  if (width < 0) width = 0;
  if (line.size() > static_cast<size_t>(width)) line.resize(width);
  return line;
}

namespace {

constexpr int kDefaultColumns = 80;
constexpr std::string_view kShortened = "...";

bool ContinuesCharacter(unsigned char c) { return (c & 0xC0) == 0x80; }

// `word` in at most `width` bytes: its start and end around "...", cut
// between the bytes of UTF-8 characters, not inside one.
std::string ShortenedInTheMiddle(std::string_view word, size_t width) {
  if (word.size() <= width) return std::string(word);
  if (width <= kShortened.size())
    return std::string(kShortened.substr(0, width));
  const size_t keep = width - kShortened.size();
  size_t head = keep / 2;
  while (head > 0 && ContinuesCharacter(word[head])) --head;
  size_t tail = word.size() - (keep - keep / 2);
  while (tail < word.size() && ContinuesCharacter(word[tail])) ++tail;
  return std::string(word.substr(0, head)) + std::string(kShortened) +
         std::string(word.substr(tail));
}

// The words joined by blanks, as they are when that fits in `columns`;
// otherwise broken into lines at blanks (blanks at a break dropped), each
// word shortened to fit a line.
std::string Wrapped(const std::vector<std::string>& words, int columns) {
  const size_t width = static_cast<size_t>(columns);
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += ' ';
    text += words[i];
  }
  if (text.size() <= width) return text;
  text.clear();
  size_t line = 0;
  bool starts_line = true;
  for (const std::string& given : words) {
    const std::string word = ShortenedInTheMiddle(given, width);
    if (!starts_line && line + 1 + word.size() > width) {
      text += '\n';
      starts_line = true;
    }
    if (starts_line) {
      if (word.empty()) continue;
      text += word;
      line = word.size();
      starts_line = false;
    } else {
      text += ' ';
      text += word;
      line += 1 + word.size();
    }
  }
  return text;
}

// The words of `text` between single blanks (two blanks give an empty one,
// so that joining them gives `text` back).
void AddWords(std::string_view text, std::vector<std::string>& words) {
  size_t start = 0;
  for (size_t blank; (blank = text.find(' ', start)) != std::string_view::npos;
       start = blank + 1)
    words.emplace_back(text.substr(start, blank - start));
  words.emplace_back(text.substr(start));
}

}  // namespace

std::string ClosingLine(const Progress& progress, std::string_view folder,
                        std::string_view stop, int width) {
  if (width <= 1) width = kDefaultColumns;
  const int room = width - 1;
  std::vector<std::string> words;
  std::string line = "lumbrak: ";
  if (!stop.empty()) {
    if (progress.started()) {
      line += "stopped at ";
      line += progress.stage();
      line += " after ";
      line += Seconds(progress.ElapsedMs());
    } else {
      line += "stopped before the work began";
    }
    line += " (";
    line += stop;
    line += ')';
    AddWords(line, words);
    return Wrapped(words, room);
  }
  const RunSummary& s = progress.summary();
  const struct {
    int64_t count;
    const char* one;
    const char* many;
  } parts[] = {{s.articles, "article", "articles"},
               {s.cited_references, "cited reference", "cited references"},
               {s.journals, "journal", "journals"},
               {s.arcs, "arc", "arcs"}};
  bool any = false;
  for (const auto& p : parts) {
    if (p.count < 0) continue;
    if (any) line += ", ";
    any = true;
    line += GroupedNumber(p.count);
    line += ' ';
    line += p.count == 1 ? p.one : p.many;
  }
  if (!any) line += "done";
  AddWords(line, words);
  // One word with the folder, whatever blanks it holds.
  words.push_back("in " + std::string(folder));
  AddWords("(" + Seconds(progress.ElapsedMs()) + ")" +
               (s.input_note.empty() ? "" : "; " + s.input_note),
           words);
  return Wrapped(words, room);
}

ClosingOutput ClosingLineOutput(const Progress& progress,
                                std::string_view folder, std::string_view stop,
                                bool after_report, bool quiet) {
  ClosingOutput out;
  if (quiet && stop.empty()) return out;
  if (progress.has_view()) {
    out.fd = kStandardOutput;
    // The report ends without a line break.
    if (after_report) out.text = "\n";
    out.text += ClosingLine(progress, folder, stop, progress.view_columns());
    out.text += '\n';
  } else if (stop.empty()) {
    // A log keeps the line whole, whatever the folder's length.
    out.fd = kStandardError;
    out.text = ClosingLine(progress, folder, stop, kUnbroken);
    out.text += '\n';
  }
  return out;
}

}  // namespace lumbrak
