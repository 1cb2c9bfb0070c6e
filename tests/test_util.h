// Helpers for tests that run the real lumbrak binary in a temporary folder
// and read the files it leaves there.
#ifndef LUMBRAK_TESTS_TEST_UTIL_H_
#define LUMBRAK_TESTS_TEST_UTIL_H_

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrak::testing {

// A fresh folder under TMPDIR, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const;

 private:
  std::string path_;
};

// Makes `dir` the working directory for the lifetime of the object.
class ChangeDir {
 public:
  explicit ChangeDir(const std::string& dir);
  ~ChangeDir();

 private:
  std::string old_;
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs the lumbrak binary in `dir` with `input` as standard input (a pipe,
// so the scripted front end is used), and `args` after its name.
RunResult RunLumbrak(const std::string& dir, std::string_view input,
                     const std::vector<std::string>& args = {});

// As RunLumbrak, under a time limit of `seconds` (status 124 when the limit
// ends it).
RunResult RunLumbrakWithin(const std::string& dir, std::string_view input,
                           int seconds);

// Runs the lumbrak binary in `dir` with standard input from /dev/null, as
// `lumbrak < /dev/null` does, under a time limit of `seconds` (status 124
// when the limit ends it).
RunResult RunLumbrakWithNullInput(const std::string& dir, int seconds);

// Runs the lumbrak binary in `dir` with `args` after its name and standard
// input from /dev/null.
RunResult RunLumbrakWithArgs(const std::string& dir,
                             const std::vector<std::string>& args);

// Runs any program (`argv[0]` a full path) in `dir`, standard input from
// /dev/null.
RunResult RunCommand(const std::string& dir,
                     const std::vector<std::string>& argv);

// A started program and the parent's ends of the pipes of its standard
// streams (-1 for a stream that is not a pipe).
struct ChildProcess {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  int err = -1;
};

// Starts the lumbrak binary in `dir` with pipes for all three standard
// streams; the caller talks to it, closes the pipes and waits for it.
ChildProcess StartLumbrak(const std::string& dir);

// Everything read from `fd` until end of file.
std::string DrainFd(int fd);

// An export with its records given twice (LF or CR LF lines), so that
// removing duplicates has records to mark and pack.
std::string DoubledExport(const std::string& text);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);
void CopyFile(const std::string& from, const std::string& to);

// The files of a folder by name, with their bytes.
using Folder = std::map<std::string, std::string>;
// The ordinary files of `dir` (not those of its subfolders).
Folder FolderFiles(const std::string& dir);

// One arc line of "mtrx.net": three blanks, row and column right-aligned in
// 10, three blanks, weight in 5.
std::string Arc(const std::string& row, const std::string& col,
                const std::string& weight);

// The real Web of Science exports kept beside the repository, in
// ../shared/corpus/real, or in the folder that the environment variable
// LUMBRAK_CORPUS names; a plain clone has no such folder.
std::string CorpusDir();
std::vector<std::string>
CorpusFiles();  // full paths, sorted; none without the folder
// Why the tests of the real exports cannot run, for GTEST_SKIP(); empty when
// the folder is there (a folder without exports is a failure of its own).
std::string CorpusMissing();
std::string SourceDir();

// Standard error of a run without a terminal that ended well ends with the
// closing line "lumbrak: 3 articles, ... in FOLDER (0.1 s)\n". Split: what
// comes before it (`rest`), what it says was made ("3 articles, 12 cited
// references, 7 journals, 11 arcs"), and the folder it names; `found` is
// false, and `rest` all of `err`, when it does not end with such a line.
struct ClosingLineParts {
  bool found = false;
  std::string rest;
  std::string made;
  std::string folder;
};
ClosingLineParts SplitClosingLine(const std::string& err);
// `err` is the closing line alone, naming `dir` (the same folder, however
// spelt).
bool IsClosingLine(const std::string& err, const std::string& dir);

// Runs a python3 script (Debian's interpreter, /usr/bin/python3) with args;
// returns its standard output, status in *status.
std::string RunPython(const std::string& script,
                      const std::vector<std::string>& args, int* status);

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_TEST_UTIL_H_
