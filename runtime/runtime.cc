#include "runtime/runtime.h"

#include <cerrno>
#include <exception>
#include <string>

#include "base/file_name.h"
#include "base/file_system.h"
#include "base/file_writer.h"
#include "base/values.h"

namespace lumbrak {

namespace {

constexpr const char* kBaseSubsystem = "BASE";
constexpr size_t kMemReadBlock = 4096;

ErrorReport BaseReport(int code, const char* description, std::string target,
                       int os_error) {
  return MakeReport(kBaseSubsystem, code, description, std::move(target),
                    os_error, Choices::kRetryOrDefault);
}

}  // namespace

Runtime::Runtime(Console& console) : console_(console) {
  progress_.SetView(console_.frontend().progress_view());
  console_.SetErrorPath(this);
  console_.SetWhere(&stack_);
}

Runtime::~Runtime() {
  // EndOfRun has normally closed everything; on any other way out close
  // what is still open without asking anybody.
  console_.SetWhere(nullptr);
  quiet_ = true;
  for (auto& area : areas_) {
    if (!area) continue;
    try {
      area->Close();
    } catch (...) {
    }
    area.reset();
  }
  console_.SetErrorPath(nullptr);
}

// --- work areas -------------------------------------------------------------

void Runtime::Select(int area) {
  if (area >= 1 && area <= kWorkAreas) current_ = area;
}

Table& Runtime::table() {
  Table* t = areas_[current_ - 1].get();
  if (t) return *t;
  ErrorReport r = MakeReport(kTableSubsystem, errc::kWorkareaNotInUse,
                             errc::kWorkareaNotInUseError, "");
  Report(r);  // offers only "Quit"
  throw QuitRun(r, stack_);
}

void Runtime::CloseArea() {
  std::unique_ptr<Table>& slot = areas_[current_ - 1];
  if (!slot) return;
  // Out of the work area before closing: a failing close leaves it empty.
  std::unique_ptr<Table> t = std::move(slot);
  CloseTable(*t);
}

void Runtime::CloseTable(Table& t) {
  t.Close();
  IndexBuilds::Handover builds = t.TakeIndexBuilds();
  if (builds.empty()) return;
  index_builds_[t.file_name()] = std::move(builds);
}

std::unique_ptr<Table> Runtime::CreateTable(
    std::string_view name, const std::vector<FieldDef>& fields) {
  std::unique_ptr<Table> t = Table::Create(name, fields, *this);
  if (!t) {
    index_builds_.clear();  // not known what the failure left
    return t;
  }
  // Builds kept for a file of this name, in any spelling, stand for a file
  // that is gone.
  const std::string created = Upper(t->file_name());
  std::erase_if(index_builds_,
                [&](const auto& kept) { return Upper(kept.first) == created; });
  return t;
}

void Runtime::Use(std::string_view name) {
  CloseArea();
  std::string file = WithDefaultExtension(name, ".dbf");
  for (int i = 0; i < kWorkAreas; ++i) {
    if (!areas_[i] ||
        !CurrentFileSystem().SameFile(areas_[i]->file_name(), file))
      continue;
    // Tables are opened for exclusive use: a second open of the same file
    // is refused, and the work area stays empty.
    Report(
        MakeReport(kTableSubsystem, errc::kOpenTable, errc::kOpenError, file,
                   kSharingViolation,
                   Choices::kRetryOrDefault));  // gives up quietly (see Report)
    return;
  }
  std::unique_ptr<Table> t = Table::Open(file, *this);
  if (!t) return;
  for (int i = 0; i < kWorkAreas; ++i) {
    if (i == current_ - 1 || !areas_[i] || areas_[i]->alias() != t->alias())
      continue;
    ErrorReport r =
        MakeReport(kTableSubsystem, errc::kAliasInUse, errc::kAliasInUseError,
                   t->alias(), 0, Choices::kDefault);
    t->Close();
    Report(r);
    return;
  }
  // The first open after the close takes the table's builds; a change to
  // a record before its CreateIndex drops them.
  auto kept = index_builds_.find(t->file_name());
  if (kept != index_builds_.end()) {
    t->OfferIndexBuilds(std::move(kept->second));
    index_builds_.erase(kept);
  }
  areas_[current_ - 1] = std::move(t);
}

void Runtime::Adopt(std::unique_ptr<Table> table) {
  CloseArea();
  areas_[current_ - 1] = std::move(table);
}

int Runtime::FreeArea() const {
  for (int i = 0; i < kWorkAreas; ++i)
    if (!areas_[i]) return i + 1;
  return 0;
}

void Runtime::CloseAll() {
  // Every table is closed even when one of them fails; the first failure
  // ("Quit") goes on up once the others are closed.
  std::exception_ptr failure;
  for (auto& slot : areas_) {
    if (!slot) continue;
    std::unique_ptr<Table> t = std::move(slot);
    try {
      CloseTable(*t);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  current_ = 1;
  if (failure) std::rethrow_exception(failure);
}

// --- run variables ----------------------------------------------------------

void Runtime::SaveVars(std::string_view file) {
  const std::string name = WithDefaultExtension(file, ".mem");
  const std::string bytes = vars_.Serialize();
  // A memory file that could not be written whole counts as not created.
  WriteWholeFile(
      this, name,
      FileReports{kBaseSubsystem, errc::kMemCreate, Choices::kRetryOrDefault,
                  Choices::kRetryOrDefault},
      bytes);
}

void Runtime::RestoreVars(std::string_view file) {
  vars_.ReleaseAll();
  const std::string name = WithDefaultExtension(file, ".mem");
  std::string bytes;
  for (;;) {
    // A file that opens but cannot be read (a directory) counts as one
    // that cannot be opened.
    FileSystem& fs = CurrentFileSystem();
    FileHandle h = kNoFile;
    int err = fs.Open(name, OpenMode::kRead, Locking::kNone, &h);
    if (err == 0) {
      char buf[kMemReadBlock];
      for (;;) {
        size_t n = 0;
        err = fs.Read(h, buf, sizeof buf, &n);
        bytes.append(buf, n);
        if (err != 0 || n < sizeof buf) break;
      }
      fs.Close(h);
    }
    if (err == 0) break;
    bytes.clear();
    if (Report(BaseReport(errc::kMemOpen, errc::kOpenError, name, err)) ==
        ErrorChoice::kDefault)
      return;
  }
  vars_ = RunVars::Parse(bytes);
}

void Runtime::ClearAll() {
  CloseAll();
  vars_.ReleaseAll();
  console_.ClearFields();
  console_.SetAlternateOutput(false);
  console_.SetAlternateFile("");
}

void Runtime::EndOfRun() {
  // The files are closed whatever happens to the tables.
  std::exception_ptr failure;
  try {
    CloseAll();
  } catch (...) {
    failure = std::current_exception();
  }
  progress_.Finish();
  console_.EndOfRun();
  if (failure) std::rethrow_exception(failure);
}

// --- procedure stack --------------------------------------------------------

Runtime::Frame::Frame(Runtime& rt, const char* name, int line) : rt_(rt) {
  rt_.stack_.push_back(ProcedureFrame{name, line});
}

Runtime::Frame::~Frame() { rt_.stack_.pop_back(); }

// --- error path
// ---------------------------------------------------------------

ErrorChoice Runtime::Report(const ErrorReport& report) {
  if (quiet_) return ErrorChoice::kDefault;
  // An open refused because the file is in use gives up quietly when it
  // may: no box, as if "Default" had been picked.
  if ((report.code == errc::kOpenTable || report.code == errc::kOpenMemo) &&
      report.subsystem == kTableSubsystem &&
      report.os_error == kSharingViolation && report.can_default) {
    return ErrorChoice::kDefault;
  }
  std::vector<std::string> choices = {"Quit"};
  if (report.can_retry) choices.push_back("Retry");
  if (report.can_default) choices.push_back("Default");
  int picked =
      console_.ErrorBox(report.Message(), report.OsErrorText(), choices);
  const std::string& choice = choices[static_cast<size_t>(picked)];
  if (choice == "Retry") return ErrorChoice::kRetry;
  if (choice == "Default") return ErrorChoice::kDefault;
  throw QuitRun(report, stack_);
}

}  // namespace lumbrak
