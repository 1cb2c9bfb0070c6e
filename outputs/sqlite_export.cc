#include "outputs/sqlite_export.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/file_system.h"
#include "outputs/sha256.h"
#include "outputs/utf8_repair.h"
#include "table/header_clock.h"
#include "table/table.h"

namespace lumbrak {

const std::vector<std::string> kSqliteTables = {
    "core", "au", "af", "em",  "cs",  "rp",   "csau",
    "cr",   "de", "id", "wc",  "wc10", "jcr", "matrix"};

namespace {

constexpr const char* kSubsystem = "SQLITE";
constexpr const char* kRunTable = "lumbrak_run";
constexpr const char* kInputFile = "data.txt";
// The stages of the progress (and of the benchmarks' stage times).
constexpr const char* kTablesStage = "SQLite tables";
constexpr const char* kIndexesStage = "SQLite indexes";
constexpr const char* kFinishStage = "SQLite sync";
constexpr const char* kRecordsUnit = "records";

// The files a run reads, writes or leaves in its folder: none of them may
// take the database.
constexpr std::string_view kRunFiles[] = {
    "data.txt",   "data2.txt",   "temp.txt",   "jcr.txt",     "temp.mem",
    "mtrx.net",   "wc10.vec",    "batch.txt",  "abstract.txt", "core.dbt",
    "import.unfinished",
    "core.dbf",   "au.dbf",      "af.dbf",     "em.dbf",      "cs.dbf",
    "rp.dbf",     "csau.dbf",    "cr.dbf",     "de.dbf",      "id.dbf",
    "wc.dbf",     "wc10.dbf",    "jcr.dbf",    "matrix.dbf",  "cr1.dbf",
    "temp.dbf",   "data.dbf",    "sc.dbf",
    "au.ntx",     "au8.ntx",     "au9.ntx",    "nr.ntx",      "sc.ntx",
    "nr2.ntx",    "uti.ntx",     "cr.ntx",     "cr2.ntx",     "index1.ntx",
    "index2.ntx", "index3.ntx"};

// The database's pages: large ones keep the long article rows (titles,
// addresses, abstracts) out of overflow chains. The cache is the build's
// memory, and each index sort's too: beyond it they spill to temporary
// files. Sorting on helper threads (PRAGMA threads) gained nothing
// measurable and takes a sort's memory once per thread.
constexpr int kPageSize = 65536;
constexpr int kCacheKiB = 16 * 1024;
constexpr size_t kHashChunk = size_t{1} << 20;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// A name as an SQL identifier: always quoted, so that a column such as
// "is" (a keyword) or any name another tool gave a table stays a name.
std::string Quoted(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Wide fields are mostly blanks: they are passed over eight at a time.
std::string_view RightTrimmed(std::string_view s) {
  constexpr uint64_t kBlanks = 0x2020202020202020;
  uint64_t word = 0;
  while (s.size() >= 8 &&
         (std::memcpy(&word, s.data() + s.size() - 8, 8), word == kBlanks))
    s.remove_suffix(8);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string_view Trimmed(std::string_view s) {
  s = RightTrimmed(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// The last part of a name, after its folder.
size_t LastPart(const std::string& name) {
#ifdef _WIN32
  const size_t slash = name.find_last_of("/\\");
#else
  const size_t slash = name.find_last_of('/');
#endif
  return slash == std::string::npos ? 0 : slash + 1;
}

// A failure of the database itself, reported once the build is undone.
struct DatabaseFailure {
  std::string description;  // "Write error"
  std::string reason;       // SQLite's words when the system gave no number
  int os_error = 0;
};

// The size and fingerprint of data.txt, taken on a thread of its own while
// the tables are copied.
class InputFingerprint {
 public:
  InputFingerprint() {
    FileSystem& fs = CurrentFileSystem();
    if (!fs.IsOrdinaryFile(kInputFile)) return;
    present_ = true;
    thread_ = std::thread([this, &fs] { Hash(fs); });
  }
  ~InputFingerprint() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Waits for the hash. False with *err set when data.txt could not be read.
  bool Finish(int* err) {
    if (thread_.joinable()) thread_.join();
    *err = error_;
    return error_ == 0;
  }
  bool present() const { return present_; }
  uint64_t size() const { return size_; }
  const std::string& digest() const { return digest_; }

 private:
  void Hash(FileSystem& fs) {
    FileHandle h = kNoFile;
    if ((error_ = fs.Open(kInputFile, OpenMode::kRead, Locking::kNone, &h)))
      return;
    Sha256 sha;
    std::string buffer(kHashChunk, '\0');
    uint64_t size = 0;
    while (!stop_) {
      size_t got = 0;
      if ((error_ = fs.Read(h, buffer.data(), buffer.size(), &got)) || got == 0)
        break;
      sha.Update(std::string_view(buffer.data(), got));
      size += got;
    }
    fs.Close(h);
    size_ = size;
    digest_ = sha.HexDigest();
  }

  bool present_ = false;
  std::atomic<bool> stop_{false};
  int error_ = 0;
  uint64_t size_ = 0;
  std::string digest_;
  std::thread thread_;
};

// One database under construction: the connection and its temporary file,
// closed and removed unless the build was finished.
class Build {
 public:
  Build(std::string file, long long page_limit)
      : file_(std::move(file)), page_limit_(page_limit) {}
  ~Build() {
    if (db_ != nullptr) sqlite3_close(db_);
    if (!temp_.empty()) CurrentFileSystem().Remove(temp_);
  }

  // Each step returns false with failure_ set.
  bool Open();
  bool Exec(const std::string& sql);
  // `progress` may be null; `stop`, when set, ends the copy early (with
  // *given_up set).
  bool CopyTable(ErrorPath& errors, Progress* progress, const std::string& name,
                 bool* given_up, const std::atomic<bool>* stop = nullptr);
  // The indexes on nr of the tables copied since the last call.
  bool CreateNrIndexes();
  bool CreateKeyIndexes(bool unique_ut);
  bool WriteRunTable(const SqliteRun& run, const InputFingerprint& input);
  bool Finish();

  const DatabaseFailure& failure() const { return failure_; }

 private:
  bool Fail(std::string description = "Write error") {
    failure_.description = std::move(description);
    failure_.os_error = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    failure_.reason = db_ != nullptr ? sqlite3_errmsg(db_) : "";
    return false;
  }
  bool FailOs(int err, std::string description) {
    failure_ = {std::move(description), "", err};
    return false;
  }

  const std::string file_;
  const long long page_limit_;
  sqlite3* db_ = nullptr;
  std::string temp_;
  DatabaseFailure failure_;
  std::string ut_index_ = "none";
  int64_t replaced_ = 0;
  std::vector<std::pair<std::string, int64_t>> rows_;  // per table copied
  std::vector<std::pair<std::string, std::string>> indexes_;  // table, column
};

bool Build::Open() {
  FileSystem& fs = CurrentFileSystem();
  FileHandle h = kNoFile;
  if (int err = fs.CreateTemporary(file_, &temp_, &h))
    return FailOs(err, "Create error");
  if (int err = fs.Close(h)) return FailOs(err, "Create error");
  // An empty file is an empty database.
  // The connection is this thread's alone: no locking around each call.
  if (sqlite3_open_v2(temp_.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    return Fail("Create error");
  // No journal and no syncs while building: the file has a name of its
  // own until it is complete, so a crash leaves only a file to remove.
  std::string pragmas = "PRAGMA page_size=" + std::to_string(kPageSize) +
                        "; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                        " PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-" +
                        std::to_string(kCacheKiB) + ";";
  if (page_limit_ > 0)
    pragmas += " PRAGMA max_page_count=" + std::to_string(page_limit_) + ";";
  return Exec(pragmas) && Exec("BEGIN");
}

bool Build::Exec(const std::string& sql) {
  return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) ==
             SQLITE_OK ||
         Fail();
}

// A prepared statement, finalised when it goes.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

// How a numeric field goes in: an integer, a decimal number, or (a field
// that holds neither, such as the asterisks of a number too wide) its text.
enum class NumberKind { kInteger, kReal, kText };

NumberKind ReadNumber(std::string_view text, int64_t* i, double* d) {
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (end == s.c_str() + s.size() && errno == 0) {
    *i = v;
    return NumberKind::kInteger;
  }
  const double x = std::strtod(s.c_str(), &end);
  if (end == s.c_str() + s.size() && s.find_first_of("0123456789") !=
                                         std::string::npos &&
      s.find_first_not_of("0123456789+-.") == std::string::npos) {
    *d = x;
    return NumberKind::kReal;
  }
  return NumberKind::kText;
}

bool Build::CopyTable(ErrorPath& errors, Progress* progress,
                      const std::string& name, bool* given_up,
                      const std::atomic<bool>* stop) {
  std::unique_ptr<Table> table = Table::Open(name, errors);
  if (!table) {
    *given_up = true;
    return true;
  }
  const std::vector<FieldDef>& fields = table->fields();
  std::string create = "CREATE TABLE " + Quoted(name) + " (";
  std::string insert = "INSERT INTO " + Quoted(name) + " (rowid";
  std::string values = "?1";
  bool has_nr = false;
  for (size_t f = 0; f < fields.size(); ++f) {
    const std::string column = LowerAscii(fields[f].name);
    has_nr = has_nr || column == "nr";
    const char* type = "TEXT";
    if (fields[f].type == 'N' || fields[f].type == 'F')
      type = fields[f].decimals > 0 || fields[f].type == 'F' ? "REAL"
                                                             : "INTEGER";
    create += (f ? ", " : "") + Quoted(column) + " " + type;
    insert += ", " + Quoted(column);
    values += ", ?" + std::to_string(f + 2);
  }
  if (!Exec(create + ")")) return false;
  if (has_nr) indexes_.emplace_back(name, "nr");
  Statement st;
  const std::string sql = insert + ") VALUES (" + values + ")";
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st.stmt, nullptr) != SQLITE_OK)
    return Fail();
  std::vector<std::string> repaired(fields.size());
  std::vector<std::string> memos(fields.size());
  table->WillNotReread();
  if (progress) progress->SetTotal(table->RecCount(), kRecordsUnit);
  int64_t rows = 0;
  for (table->GoTop(); !table->Eof(); table->Skip()) {
    if (progress) progress->Advance(table->RecNo());
    if (stop && *stop) {
      *given_up = true;
      return true;
    }
    if (table->Deleted()) continue;
    sqlite3_bind_int64(st.stmt, 1, table->RecNo());
    for (size_t f = 0; f < fields.size(); ++f) {
      const int slot = static_cast<int>(f) + 2;
      const int field = static_cast<int>(f);
      const char type = fields[f].type;
      std::string_view text;
      if (type == 'M') {
        memos[f] = table->GetMemo(field);
        text = memos[f];
      } else if (type == 'N' || type == 'F') {
        text = Trimmed(table->Raw(field));
        if (text.empty()) {
          sqlite3_bind_null(st.stmt, slot);
          continue;
        }
        int64_t i = 0;
        double d = 0;
        const NumberKind kind = ReadNumber(text, &i, &d);
        if (kind == NumberKind::kInteger) {
          sqlite3_bind_int64(st.stmt, slot, i);
          continue;
        }
        if (kind == NumberKind::kReal) {
          sqlite3_bind_double(st.stmt, slot, d);
          continue;
        }
      } else {
        text = RightTrimmed(table->Raw(field));
      }
      if (!IsValidUtf8(text)) {
        replaced_ += RepairUtf8(text, &repaired[f]);
        text = repaired[f];
      }
      sqlite3_bind_text(st.stmt, slot, text.data(),
                        static_cast<int>(text.size()), SQLITE_STATIC);
    }
    if (sqlite3_step(st.stmt) != SQLITE_DONE) return Fail();
    sqlite3_reset(st.stmt);
    ++rows;
  }
  table->Close();
  rows_.emplace_back(name, rows);
  return true;
}

bool Build::CreateNrIndexes() {
  for (const auto& [table, column] : indexes_)
    if (!Exec("CREATE INDEX " + Quoted(table + "_" + column) + " ON " +
              Quoted(table) + " (" + Quoted(column) + ")"))
      return false;
  indexes_.clear();
  return true;
}

bool Build::CreateKeyIndexes(bool unique_ut) {
  bool has_core = false, has_cr = false;
  for (const auto& [table, rows] : rows_) {
    has_core = has_core || table == "core";
    has_cr = has_cr || table == "cr";
  }
  if (has_core) {
    // After duplicate removal every accession number stands once, unless
    // two that differed only in bytes that are not UTF-8 came out the same.
    const std::string on = " \"core_ut\" ON \"core\" (\"ut\")";
    ut_index_ = "plain";
    if (unique_ut) {
      if (sqlite3_exec(db_, ("CREATE UNIQUE INDEX" + on).c_str(), nullptr,
                       nullptr, nullptr) == SQLITE_OK) {
        ut_index_ = "unique";
      } else if (sqlite3_errcode(db_) != SQLITE_CONSTRAINT) {
        return Fail();
      }
    }
    if (ut_index_ == "plain" && !Exec("CREATE INDEX" + on)) return false;
  }
  if (has_cr &&
      !Exec("CREATE INDEX \"cr_journalcr\" ON \"cr\" (\"journalcr\")"))
    return false;
  return true;
}

bool Build::WriteRunTable(const SqliteRun& run, const InputFingerprint& input) {
  if (!Exec(std::string("CREATE TABLE ") + Quoted(kRunTable) +
            " (\"item\" TEXT PRIMARY KEY, \"value\")"))
    return false;
  Statement st;
  const std::string sql =
      std::string("INSERT INTO ") + Quoted(kRunTable) + " VALUES (?1, ?2)";
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st.stmt, nullptr) != SQLITE_OK)
    return Fail();
  const auto put = [&](const std::string& item, auto bind) {
    sqlite3_bind_text(st.stmt, 1, item.data(), static_cast<int>(item.size()),
                      SQLITE_TRANSIENT);
    bind();
    const bool ok = sqlite3_step(st.stmt) == SQLITE_DONE;
    sqlite3_reset(st.stmt);
    return ok || Fail();
  };
  const auto text = [&](const std::string& item, const std::string& value) {
    return put(item, [&] {
      sqlite3_bind_text(st.stmt, 2, value.data(),
                        static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
  };
  const auto number = [&](const std::string& item, int64_t value) {
    return put(item, [&] { sqlite3_bind_int64(st.stmt, 2, value); });
  };
  const auto null = [&](const std::string& item) {
    return put(item, [&] { sqlite3_bind_null(st.stmt, 2); });
  };
  const HeaderDate today = TodayLocal();
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", today.year % 10000,
                today.month % 100, today.day % 100);
  bool ok = text("version", run.version) && text("date", date) &&
            text("tables_answer", run.tables_answer) &&
            text("duplicates_answer", run.duplicates_answer);
  if (input.present()) {
    ok = ok && number("data_txt_size", static_cast<int64_t>(input.size())) &&
         text("data_txt_sha256", input.digest());
  } else {
    ok = ok && null("data_txt_size") && null("data_txt_sha256");
  }
  ok = ok && number("replaced_bytes", replaced_) &&
       text("core_ut_index", ut_index_);
  // In the tables' order, however the build went (in one part or two).
  for (const std::string& name : kSqliteTables)
    for (const auto& [table, rows] : rows_)
      if (table == name) ok = ok && number("records_" + table, rows);
  return ok;
}

bool Build::Finish() {
  if (!Exec("COMMIT")) return false;
  if (sqlite3_close(db_) != SQLITE_OK) return Fail();
  db_ = nullptr;
  FileSystem& fs = CurrentFileSystem();
  // On the disk before it takes FILE's name, and the name on the disk
  // after.
  int err = fs.Sync(temp_);
  if (err != 0 && err != ENOSYS) return FailOs(err, "Write error");
  if ((err = fs.Rename(temp_, file_)) != 0)
    return FailOs(err, "Write error");
  temp_.clear();
  const size_t last = LastPart(file_);
  err = fs.Sync(last == 0 ? "." : file_.substr(0, last));
  if (err != 0 && err != ENOSYS) return FailOs(err, "Write error");
  return true;
}

}  // namespace

std::string SqliteTargetRefusal(const std::string& file,
                                const std::string& run_folder,
                                const std::vector<std::string>& exports) {
  FileSystem& fs = CurrentFileSystem();
  const size_t last = LastPart(file);
  const std::string folder = file.substr(0, last);
  const std::string base = file.substr(last);
  const std::string shown = "cannot write the database to '" + file + "': ";
  std::vector<std::string> entries;
  if (base.empty() || base == "." || base == "..")
    return shown + "it names a folder, not a file";
  if (fs.ListFolder(folder.empty() ? "." : folder, &entries) != 0)
    return shown + "its folder does not exist";
  uint64_t size = 0;
  bool ordinary = false;
  if (fs.FileSize(file, &size, &ordinary) == 0 && !ordinary)
    return shown + "it is not an ordinary file";
  for (const std::string& name : exports)
    if (fs.SameFile(name, file))
      return shown + "it is an export this run reads";
  // The run's own files, in the run's folder, whatever the case of the
  // letters (Windows does not tell them apart).
  const std::string folder_path = folder.empty() ? "." : folder;
  if (fs.SameFile(folder_path, run_folder) ||
      fs.SameFile(folder_path + ".", run_folder)) {
    const std::string lower = LowerAscii(base);
    for (std::string_view own : kRunFiles)
      if (lower == own) return shown + "it is one of the run's own files";
  }
  return {};
}

namespace {

// How a part of the build ended.
enum class Outcome { kDone, kGivenUp, kFailed };

// Copies `tables` (those there are) into `build`.
Outcome CopyTables(Runtime& rt, Build& build,
                   const std::vector<std::string>& tables) {
  FileSystem& fs = CurrentFileSystem();
  bool given_up = false;
  for (const std::string& name : tables) {
    if (!fs.IsOrdinaryFile(name + ".dbf")) continue;
    if (!build.CopyTable(rt, &rt.progress(), name, &given_up))
      return Outcome::kFailed;
    if (given_up) return Outcome::kGivenUp;  // a table not to be read
  }
  return Outcome::kDone;
}

// Copies `tables` into `build` and completes it: the indexes, the run
// table, FILE replaced.
Outcome CopyAndComplete(Runtime& rt, Build& build, InputFingerprint& input,
                        const SqliteRun& run,
                        const std::vector<std::string>& tables) {
  if (const Outcome copied = CopyTables(rt, build, tables);
      copied != Outcome::kDone)
    return copied;
  int read_error = 0;
  if (!input.Finish(&read_error)) {
    rt.Report(MakeReport(kSubsystem, errc::kRead, "Read error", kInputFile,
                         read_error, Choices::kQuitOnly));
    return Outcome::kGivenUp;
  }
  rt.progress().Stage(kIndexesStage);
  if (!build.CreateNrIndexes() ||
      !build.CreateKeyIndexes(run.duplicates_answer == "Y") ||
      !build.WriteRunTable(run, input))
    return Outcome::kFailed;
  rt.progress().Stage(kFinishStage);
  return build.Finish() ? Outcome::kDone : Outcome::kFailed;
}

// Reports a failed build (already undone); true when the user asks for
// another try.
bool ReportFailure(Runtime& rt, const std::string& file,
                   const DatabaseFailure& failure) {
  std::string target = file;
  if (failure.os_error == 0 && !failure.reason.empty())
    target += " (" + failure.reason + ")";
  const int code = failure.description == "Create error" ? errc::kCreateTable
                                                         : errc::kWrite;
  LUMBRAK_AT(rt);
  return rt.Report(MakeReport(kSubsystem, code, failure.description, target,
                              failure.os_error, Choices::kRetry)) ==
         ErrorChoice::kRetry;
}

// The tables that no stage after the import changes, and the others.
const std::vector<std::string> kImportTables = {
    "au", "af", "em", "cs", "rp", "csau", "de", "id", "wc", "wc10"};
const std::vector<std::string> kNetworkTables = {"core", "cr", "jcr",
                                                 "matrix"};

// What the thread of the early part reports: the first report is noted and
// given up on ("Default"), so that the part ends; the whole build is then
// made again on the run's own thread, where a report reaches the user.
class NotedErrors : public ErrorPath {
 public:
  ErrorChoice Report(const ErrorReport&) override {
    noted_ = true;
    return ErrorChoice::kDefault;
  }
  bool noted() const { return noted_; }

 private:
  bool noted_ = false;
};

}  // namespace

void WriteSqliteDatabase(Runtime& rt, const SqliteRun& run) {
  LUMBRAK_PROCEDURE(rt, "SQLITE");
  for (;;) {
    InputFingerprint input;
    DatabaseFailure failure;
    {
      Build build(run.file, run.page_limit);
      rt.progress().Stage(kTablesStage);
      // In the order of the build in two parts, so that both make the
      // same database: the import's tables and their indexes first.
      Outcome outcome = build.Open() ? Outcome::kDone : Outcome::kFailed;
      if (outcome == Outcome::kDone)
        outcome = CopyTables(rt, build, kImportTables);
      if (outcome == Outcome::kDone && !build.CreateNrIndexes())
        outcome = Outcome::kFailed;
      if (outcome == Outcome::kDone)
        outcome = CopyAndComplete(rt, build, input, run, kNetworkTables);
      if (outcome != Outcome::kFailed) return;
      failure = build.failure();
    }
    // The build is undone (its temporary file removed) before the report.
    if (!ReportFailure(rt, run.file, failure)) return;
  }
}

struct SqliteExport::Early {
  explicit Early(const std::string& file, long long page_limit)
      : build(file, page_limit) {}
  Build build;
  InputFingerprint input;
  std::atomic<bool> stop{false};
  bool ok = false;  // written by the thread, read after it is joined
  std::thread thread;
};

SqliteExport::SqliteExport(std::string file, long long page_limit)
    : file_(std::move(file)), page_limit_(page_limit) {}

SqliteExport::~SqliteExport() {
  if (early_ && early_->thread.joinable()) {
    early_->stop = true;
    early_->thread.join();
  }
}

void SqliteExport::StartWithImportTables() {
  if (early_) return;
  early_ = std::make_unique<Early>(file_, page_limit_);
  Early* early = early_.get();
  early->thread = std::thread([early] {
    NotedErrors errors;
    bool given_up = false;
    try {
      bool ok = early->build.Open();
      FileSystem& fs = CurrentFileSystem();
      for (const std::string& name : kImportTables) {
        if (!ok || given_up) break;
        if (fs.IsOrdinaryFile(name + ".dbf"))
          ok = early->build.CopyTable(errors, nullptr, name, &given_up,
                                      &early->stop);
      }
      ok = ok && !given_up && early->build.CreateNrIndexes();
      early->ok = ok && !errors.noted() && !early->stop;
    } catch (...) {
      early->ok = false;
    }
  });
}

void SqliteExport::Finish(Runtime& rt, const SqliteRun& run) {
  if (!early_) {
    WriteSqliteDatabase(rt, run);
    return;
  }
  LUMBRAK_PROCEDURE(rt, "SQLITE");
  rt.progress().Stage(kTablesStage);
  early_->thread.join();
  Outcome outcome = Outcome::kFailed;
  DatabaseFailure failure;
  if (early_->ok) {
    outcome = CopyAndComplete(rt, early_->build, early_->input, run,
                              kNetworkTables);
    failure = early_->build.failure();
  }
  const bool early_ok = early_->ok;
  early_.reset();  // undone unless complete
  if (outcome != Outcome::kFailed) return;
  // The early part could not be made (its report comes now, from the
  // whole build), or the rest failed: reported, then made whole again.
  if (!early_ok || ReportFailure(rt, run.file, failure))
    WriteSqliteDatabase(rt, run);
}

}  // namespace lumbrak
