// --sqlite FILE end to end: the real binary writes the database, which is
// read back here with SQLite's own library and compared value by value
// with the .dbf tables (read by the tests' own dBASE reader) of the same
// folder, on the real exports; the other files stay byte for byte those of
// a run without the option; a FILE the run cannot take is refused before
// anything is written, and one that cannot be written leaves no file.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/scripted_frontend.h"
#include "driver/command_line.h"
#include "outputs/sqlite_export.h"
#include "outputs/utf8_repair.h"
#include "runtime/runtime.h"
#include "table/header_clock.h"
#include "tests/dbf_reader.h"
#include "tests/key_scripts.h"
#include "tests/test_util.h"

namespace lumbrak::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDb = "tables.sqlite";

// A database opened read-only, with one query at a time.
class Database {
 public:
  explicit Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
      ADD_FAILURE() << "cannot open " << path;
  }
  ~Database() { sqlite3_close(db_); }
  sqlite3* get() const { return db_; }

  // Every row of `sql`, each value as its SQLite type letter ('N' null,
  // 'I' integer, 'R' real, 'T' text) followed by its text.
  std::vector<std::vector<std::string>> Rows(const std::string& sql) const {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const int type = sqlite3_column_type(st, c);
        const char letter = type == SQLITE_NULL      ? 'N'
                            : type == SQLITE_INTEGER ? 'I'
                            : type == SQLITE_FLOAT   ? 'R'
                                                     : 'T';
        const auto* text =
            reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        row.push_back(letter + std::string(text ? text : "",
                                           static_cast<size_t>(
                                               sqlite3_column_bytes(st, c))));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
  }
  std::string One(const std::string& sql) const {
    const auto rows = Rows(sql);
    return rows.empty() || rows[0].empty() ? "(none)" : rows[0][0];
  }

 private:
  sqlite3* db_ = nullptr;
};

// The text of a memo field as the memo file holds it: blocks of 512 bytes,
// the text from the block the field names up to the first 0x1A.
std::string MemoText(const std::string& dbt, const std::string& field) {
  const size_t digits = field.find_first_not_of(' ');
  if (digits == std::string::npos) return "";
  const size_t block = std::stoul(field.substr(digits));
  if (block == 0) return "";
  const size_t start = block * 512;
  const size_t end = dbt.find('\x1a', start);
  return dbt.substr(start, end - start);
}

std::string Repaired(const std::string& text, int64_t* replaced) {
  std::string out;
  *replaced += RepairUtf8(text, &out);
  return out;
}

// Compares every table of `dir` that goes into the database with it, value
// by value, and the run table's counts; adds the bytes replaced to
// *replaced_in_all.
void CompareWithTables(const std::string& dir, const std::string& db_path,
                       int64_t* replaced_in_all) {
  Database db(db_path);
  std::set<std::string> expected_tables = {"lumbrak_run"};
  int64_t replaced = 0;
  for (const std::string& name : kSqliteTables) {
    const std::string file = dir + "/" + name + ".dbf";
    if (!fs::exists(file)) continue;
    expected_tables.insert(name);
    SCOPED_TRACE(name);
    const DbfFile dbf = ReadDbf(file);
    const std::string dbt =
        name == "core" ? ReadFile(dir + "/core.dbt") : std::string();
    // The columns: the fields' names in lower case, in their order.
    const auto columns = db.Rows("PRAGMA table_info(\"" + name + "\")");
    ASSERT_EQ(columns.size(), dbf.fields.size());
    for (size_t f = 0; f < dbf.fields.size(); ++f) {
      std::string lower = dbf.fields[f].name;
      for (char& c : lower) c = static_cast<char>(std::tolower(c));
      EXPECT_EQ(columns[f][1], "T" + lower);
      EXPECT_EQ(columns[f][2],
                dbf.fields[f].type == 'N' ? "TINTEGER" : "TTEXT");
    }
    const auto rows = db.Rows("SELECT rowid, * FROM \"" + name +
                              "\" ORDER BY rowid");
    size_t row = 0;
    for (int64_t r = 0; r < dbf.count(); ++r) {
      if (dbf.Deleted(r)) continue;
      ASSERT_LT(row, rows.size()) << "record " << r + 1;
      const auto& values = rows[row++];
      ASSERT_EQ(values[0], "I" + std::to_string(r + 1));
      for (size_t f = 0; f < dbf.fields.size(); ++f) {
        const auto& field = dbf.fields[f];
        std::string want;
        if (field.type == 'N') {
          const std::string v = dbf.Value(r, field.name);
          want = v.empty() ? "N" : "I" + std::to_string(std::stoll(v));
        } else if (field.type == 'M') {
          want = "T" + Repaired(MemoText(dbt, dbf.Raw(r, field.name)),
                                &replaced);
        } else {
          want = "T" + Repaired(dbf.Value(r, field.name), &replaced);
        }
        ASSERT_EQ(values[f + 1], want)
            << "record " << r + 1 << ", field " << field.name;
      }
    }
    EXPECT_EQ(row, rows.size());
    EXPECT_EQ(db.One("SELECT value FROM lumbrak_run WHERE item = 'records_" +
                     name + "'"),
              "I" + std::to_string(rows.size()));
  }
  std::set<std::string> tables;
  for (const auto& r : db.Rows("SELECT name FROM sqlite_master WHERE type = "
                               "'table'"))
    tables.insert(r[0].substr(1));
  EXPECT_EQ(tables, expected_tables);
  EXPECT_EQ(db.One("SELECT value FROM lumbrak_run WHERE item = "
                   "'replaced_bytes'"),
            "I" + std::to_string(replaced));
  *replaced_in_all += replaced;
}

int64_t ExpectDatabaseHoldsTheTables(const std::string& dir,
                                     const std::string& db_path) {
  int64_t replaced = 0;
  CompareWithTables(dir, db_path, &replaced);
  return replaced;
}

// The indexes of the database: name and, for each, whether it is unique.
std::map<std::string, std::string> Indexes(const std::string& db_path) {
  Database db(db_path);
  std::map<std::string, std::string> out;
  for (const auto& r : db.Rows("SELECT name, sql FROM sqlite_master WHERE "
                               "type = 'index' AND sql IS NOT NULL"))
    out[r[0].substr(1)] = r[1].find("UNIQUE") != std::string::npos ? "unique"
                                                                   : "plain";
  return out;
}

Folder WithoutDatabase(const std::string& dir) {
  Folder files = FolderFiles(dir);
  files.erase(kDb);
  return files;
}

// A run with the keys typed on standard input and `args` after the name.
RunResult RunKeyed(const std::string& dir, std::string_view keys,
                   const std::vector<std::string>& args,
                   const std::string& env = "LUMBRAK_SQLITE_MAX_PAGES=0") {
  std::vector<std::string> argv = {
      "/bin/sh", "-c", "printf \"$0\" | exec /usr/bin/env \"$@\"",
      std::string(keys), "LUMBRAK_DATE=20260101", env, LUMBRAK_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(dir, argv);
}

std::string KeysAsPrintf(std::string_view keys) {
  std::string out;
  for (char c : keys) out += c == '\r' ? std::string("\\r") : std::string(1, c);
  return out;
}

// On every real export, with both answers to the duplicates: the database
// holds the tables value by value, with the indexes named; the other files
// are those of a run without the option, byte for byte.
TEST(SqliteExportTest, HoldsEveryTableValueByValueOnTheRealExports) {
  std::vector<std::string> exports = CorpusFiles();
  exports.push_back(SourceDir() + "/sample/data.txt");
  int64_t replaced = 0;
  for (const std::string& file : exports) {
    for (std::string_view keys : {kImportRemove, kImportKeep}) {
      const bool removes = keys == kImportRemove;
      SCOPED_TRACE(file + (removes ? " removing duplicates" : " keeping them"));
      TempDir with, without;
      CopyFile(file, with.File("data.txt"));
      CopyFile(file, without.File("data.txt"));
      const RunResult a = RunKeyed(with.path(), KeysAsPrintf(keys),
                                   {"--sqlite", kDb});
      const RunResult b = RunKeyed(without.path(), KeysAsPrintf(keys), {});
      ASSERT_EQ(a.status, 0) << a.err;
      ASSERT_EQ(b.status, 0) << b.err;
      EXPECT_EQ(a.out, b.out);
      // The closing lines name their own folders; what they say was made
      // is the same.
      const ClosingLineParts ea = SplitClosingLine(a.err);
      const ClosingLineParts eb = SplitClosingLine(b.err);
      EXPECT_TRUE(ea.found && eb.found) << a.err << b.err;
      EXPECT_EQ(ea.rest, eb.rest);
      EXPECT_EQ(ea.made, eb.made);
      EXPECT_EQ(WithoutDatabase(with.path()), FolderFiles(without.path()));
      replaced += ExpectDatabaseHoldsTheTables(with.path(), with.File(kDb));
      const auto indexes = Indexes(with.File(kDb));
      EXPECT_EQ(indexes.at("core_ut"), removes ? "unique" : "plain");
      EXPECT_EQ(indexes.at("cr_journalcr"), "plain");
      for (const char* t : {"core", "au", "af", "em", "cs", "rp", "csau", "cr",
                            "de", "id", "wc", "jcr", "matrix"})
        EXPECT_EQ(indexes.count(std::string(t) + "_nr"), 1u) << t;
      EXPECT_EQ(indexes.count("wc10_nr"), 0u);
      Database db(with.File(kDb));
      EXPECT_EQ(db.One("SELECT value FROM lumbrak_run WHERE item = "
                       "'tables_answer'"),
                "TN");
      EXPECT_EQ(db.One("SELECT value FROM lumbrak_run WHERE item = "
                       "'duplicates_answer'"),
                removes ? "TY" : "TN");
      // The input's size and fingerprint, as sha256sum gives it.
      const RunResult sum =
          RunCommand(with.path(), {"/usr/bin/sha256sum", "data.txt"});
      EXPECT_EQ(db.One("SELECT value FROM lumbrak_run WHERE item = "
                       "'data_txt_sha256'"),
                "T" + sum.out.substr(0, 64));
      EXPECT_EQ(db.One("SELECT value FROM lumbrak_run WHERE item = "
                       "'data_txt_size'"),
                "I" + std::to_string(fs::file_size(file)));
    }
  }
  if (CorpusFiles().empty()) GTEST_SKIP() << CorpusMissing();
  // Some real names are not UTF-8 once the import has dropped its bytes.
  EXPECT_GT(replaced, 0);
}

// Bytes that are not UTF-8 come out as U+FFFD, one per byte, counted.
TEST(SqliteExportTest, ReplacesAndCountsBytesThatAreNotUtf8) {
  std::string text = ReadFile(SourceDir() + "/sample/data.txt");
  const size_t au = text.find("\nAU ");
  ASSERT_NE(au, std::string::npos);
  text.insert(au + 4, "Mu\xF1oz\xE9, ");
  TempDir dir;
  WriteFile(dir.File("data.txt"), text);
  const RunResult r = RunLumbrakWithArgs(dir.path(), {"-b", "--sqlite", kDb});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GE(ExpectDatabaseHoldsTheTables(dir.path(), dir.File(kDb)), 2);
  Database db(dir.File(kDb));
  EXPECT_EQ(db.One("SELECT au FROM au WHERE rowid = 1").substr(0, 13),
            "TMu\xEF\xBF\xBDoz\xEF\xBF\xBD, ");
}

// A run on the tables of an earlier one, without its data.txt: the same
// tables, no input recorded, the answers as given.
TEST(SqliteExportTest, ARunOnTablesRecordsNoInputWithoutOne) {
  TempDir dir;
  CopyFile(SourceDir() + "/sample/data.txt", dir.File("data.txt"));
  ASSERT_EQ(RunLumbrakWithArgs(dir.path(), {"-b"}).status, 0);
  fs::remove(dir.File("data.txt"));
  const RunResult r = RunKeyed(dir.path(), "YN\\r", {"--sqlite", kDb});
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectDatabaseHoldsTheTables(dir.path(), dir.File(kDb));
  Database db(dir.File(kDb));
  const auto rows = db.Rows("SELECT item, value FROM lumbrak_run");
  std::map<std::string, std::string> run;
  for (const auto& row : rows) run[row[0].substr(1)] = row[1];
  EXPECT_EQ(run["tables_answer"], "TY");
  EXPECT_EQ(run["duplicates_answer"], "TN");
  EXPECT_EQ(run["data_txt_size"], "N");
  EXPECT_EQ(run["data_txt_sha256"], "N");
  EXPECT_EQ(run["date"], "T2026-01-01");
  EXPECT_EQ(run["version"], "T" + ProgramVersion());
  EXPECT_EQ(Indexes(dir.File(kDb)).at("core_ut"), "plain");
}

// A FILE the run cannot take: one line, status 2, the folder untouched.
TEST(SqliteExportTest, RefusesAFileTheRunCannotTakeBeforeWritingAnything) {
  TempDir start;
  fs::create_directory(start.File("run"));
  CopyFile(SourceDir() + "/sample/data.txt", start.File("run/data.txt"));
  CopyFile(SourceDir() + "/sample/data.txt", start.File("savedrecs.txt"));
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"-C", "run", "--sqlite", "missing/tables.sqlite"},
       "its folder does not exist"},
      {{"-C", "run", "--sqlite", "run/core.dbf"},
       "it is one of the run's own files"},
      {{"-C", "run", "--sqlite=run/MTRX.NET"},
       "it is one of the run's own files"},
      {{"-C", "run", "--sqlite", "run/data.txt"},
       "it is one of the run's own files"},
      {{"-C", "run", "--sqlite", "run"}, "it is not an ordinary file"},
      {{"-C", "run", "--sqlite", "run/"}, "it names a folder, not a file"},
      {{"-C", "run", "--sqlite", "savedrecs.txt", "savedrecs.txt"},
       "it is an export this run reads"},
  };
  const Folder before = FolderFiles(start.File("run"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const RunResult r = RunLumbrakWithArgs(start.path(), c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("lumbrak: cannot write the database to '", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find("': " + c.line + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_EQ(FolderFiles(start.File("run")), before);
  }
  // The same from inside the folder, and a keyed run refused the same way.
  const RunResult keyed = RunKeyed(start.File("run"), "\\r\\r\\r",
                                   {"--sqlite", "core.dbf"});
  EXPECT_EQ(keyed.status, 2);
  EXPECT_NE(keyed.err.find("it is one of the run's own files"),
            std::string::npos);
  EXPECT_EQ(FolderFiles(start.File("run")), before);
}

// A database that cannot be written (here: more pages than it may take):
// the report names it, the run ends with status 1, the other files are
// those of a run without the option, and an earlier database stays whole.
TEST(SqliteExportTest, ADatabaseThatCannotBeWrittenLeavesNoFile) {
  TempDir with, without;
  CopyFile(SourceDir() + "/sample/data.txt", with.File("data.txt"));
  CopyFile(SourceDir() + "/sample/data.txt", without.File("data.txt"));
  WriteFile(with.File(kDb), "an earlier database");
  const RunResult a = RunKeyed(with.path(), "\\r\\r\\r", {"--sqlite", kDb},
                               "LUMBRAK_SQLITE_MAX_PAGES=4");
  const RunResult b = RunKeyed(without.path(), "\\r\\r\\r", {});
  EXPECT_EQ(a.status, 1);
  EXPECT_NE(a.err.find("Error SQLITE/1011  Write error: " + with.File(kDb) +
                       " (database or disk is full)"),
            std::string::npos)
      << a.err;
  EXPECT_EQ(ReadFile(with.File(kDb)), "an earlier database");
  Folder files = WithoutDatabase(with.path());
  EXPECT_EQ(files, FolderFiles(without.path()));
  EXPECT_EQ(b.status, 0);
  // "Retry" builds it again from the start, and fails the same way.
  const RunResult again = RunKeyed(with.path(), "\\r\\r\\rR",
                                   {"--sqlite", kDb},
                                   "LUMBRAK_SQLITE_MAX_PAGES=4");
  EXPECT_EQ(again.status, 1);
  size_t boxes = 0;
  for (size_t at = 0; (at = again.out.find("Write error", at)) !=
                      std::string::npos;
       ++at)
    ++boxes;
  EXPECT_GE(boxes, 2u) << again.out;
  EXPECT_EQ(ReadFile(with.File(kDb)), "an earlier database");
  EXPECT_EQ(WithoutDatabase(with.path()), FolderFiles(without.path()));
}

// Everything a database holds, in the order it holds it: its schema and
// the rows of each table by rowid.
std::vector<std::vector<std::string>> Everything(const std::string& path) {
  Database db(path);
  auto all = db.Rows("SELECT type, name, tbl_name, sql FROM sqlite_master "
                     "ORDER BY rowid");
  for (const auto& t : db.Rows("SELECT name FROM sqlite_master WHERE type = "
                               "'table' ORDER BY rowid")) {
    const auto rows =
        db.Rows("SELECT rowid, * FROM \"" + t[0].substr(1) + "\" ORDER BY rowid");
    all.insert(all.end(), rows.begin(), rows.end());
  }
  return all;
}

// The database built in one part on the run's thread (as after a failure
// of the early part) is the one built in two.
TEST(SqliteExportTest, BuiltInOnePartItIsTheDatabaseBuiltInTwo) {
  TempDir dir;
  CopyFile(CorpusFiles().empty() ? SourceDir() + "/sample/data.txt"
                                 : CorpusFiles()[5],
           dir.File("data.txt"));
  const RunResult r = RunKeyed(dir.path(), "\\r\\r\\r", {"--sqlite", kDb});
  ASSERT_EQ(r.status, 0) << r.err;
  {
    ChangeDir in(dir.path());
    const int none = open("/dev/null", O_RDWR | O_CLOEXEC);
    std::unique_ptr<Frontend> frontend = MakeScriptedFrontend(none, none);
    Console console(*frontend);
    Runtime rt(console);
    const HeaderDate date{2026, 1, 1};
    FixHeaderDate(&date);
    SqliteRun run;
    run.file = dir.File("whole.sqlite");
    run.version = ProgramVersion();
    run.tables_answer = "N";
    run.duplicates_answer = "Y";
    WriteSqliteDatabase(rt, run);
    FixHeaderDate(nullptr);
    close(none);
  }
  const auto two = Everything(dir.File(kDb));
  const auto one = Everything(dir.File("whole.sqlite"));
  EXPECT_GT(two.size(), 100u);
  EXPECT_TRUE(one == two);
}

// Python's sqlite3 (which refuses text that is not UTF-8) reads every row
// of every table, and the sqlite3 shell the quoted column "is".
TEST(SqliteExportTest, OpensInPythonAndTheSqliteShell) {
  TempDir dir;
  std::vector<std::string> exports = CorpusFiles();
  CopyFile(exports.empty() ? SourceDir() + "/sample/data.txt" : exports[3],
           dir.File("data.txt"));
  ASSERT_EQ(RunLumbrakWithArgs(dir.path(), {"-b", "--sqlite", kDb}).status, 0);
  ChangeDir in(dir.path());
  int status = 0;
  const std::string out = RunPython(
      "import sqlite3, sys\n"
      "db = sqlite3.connect(sys.argv[1])\n"
      "n = 0\n"
      "for (t,) in db.execute(\"SELECT name FROM sqlite_master WHERE "
      "type='table'\").fetchall():\n"
      "    n += len(db.execute('SELECT * FROM \"%s\"' % t).fetchall())\n"
      "print(n, db.execute('SELECT count(*) FROM core WHERE \"is\" <> \"\"')"
      ".fetchone()[0] > 0)\n",
      {kDb}, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find(" True"), std::string::npos) << out;
  if (access("/usr/bin/sqlite3", X_OK) != 0)
    GTEST_SKIP() << "no sqlite3 shell";
  const RunResult shell = RunCommand(
      dir.path(), {"/usr/bin/sqlite3", kDb,
                   "SELECT count(*) FROM core JOIN au USING (nr);"});
  EXPECT_EQ(shell.status, 0) << shell.err;
  Database db(dir.File(kDb));
  EXPECT_EQ("I" + shell.out.substr(0, shell.out.size() - 1),
            db.One("SELECT count(*) FROM core JOIN au USING (nr)"));
}

}  // namespace
}  // namespace lumbrak::testing
