#include "console/scripted_frontend.h"

#include <signal.h>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif


#include "base/write_all.h"
#include "console/signal_guard.h"

namespace lumbrak {

namespace {
constexpr size_t kTranscriptBuffer = 64 * 1024;
}  // namespace

ScriptedFrontend::ScriptedFrontend(int in_fd, int out_fd)
    : source_(in_fd), out_fd_(out_fd) {
#ifdef _WIN32
  // Keys and transcript are bytes: a CR LF stays two bytes each way.
  _setmode(in_fd, _O_BINARY);
  _setmode(out_fd, _O_BINARY);
#else
  // A transcript reader that goes away must not end the run half way
  // through writing the tables.
  signal(SIGPIPE, SIG_IGN);
#endif
  signal_guard::Install(nullptr, nullptr, false);
}

ScriptedFrontend::~ScriptedFrontend() { Flush(); }

int ScriptedFrontend::NextKey() {
  Flush();
  return decoder_.Next(source_);
}

void ScriptedFrontend::Wrote(int row, int col, std::string_view text,
                             Colour colour, bool positioned) {
  if (!positioned) return;  // line output comes through LineOutput
  const bool field = colour == Colour::kField;
  if (field || row != last_row_ || col != last_end_) {
    out_ += "\r\n@";
    out_ += std::to_string(row);
    out_ += ',';
    out_ += std::to_string(col);
    out_ += ' ';
  }
  if (field) {
    out_ += '[';
    out_ += text;
    out_ += ']';
    last_row_ = -1;
  } else {
    out_ += text;
    last_row_ = row;
    last_end_ = col + static_cast<int>(text.size());
  }
  wrote_ = true;
  Flush();
}

void ScriptedFrontend::LineOutput(std::string_view bytes) {
  out_ += bytes;
  last_row_ = -1;
  if (!bytes.empty()) wrote_ = true;
  if (out_.size() >= kTranscriptBuffer) Flush();
}

void ScriptedFrontend::Restore() {
  if (restored_) return;
  restored_ = true;
  if (wrote_) out_ += "\r\n";
  Flush();
}

void ScriptedFrontend::Flush() {
  // Once a write fails, nobody reads the transcript any more.
  if (!broken_ && !out_.empty() && WriteAll(out_fd_, out_) != 0) broken_ = true;
  out_.clear();
}

std::unique_ptr<Frontend> MakeScriptedFrontend(int in_fd, int out_fd) {
  return std::make_unique<ScriptedFrontend>(in_fd, out_fd);
}

}  // namespace lumbrak
