// Helpers for tests that run the real lumbrak binary in a temporary folder
// and read the files it leaves there.
#ifndef LUMBRAK_TESTS_TEST_UTIL_H_
#define LUMBRAK_TESTS_TEST_UTIL_H_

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
// so the scripted front end is used).
RunResult RunLumbrak(const std::string& dir, std::string_view input);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);
void CopyFile(const std::string& from, const std::string& to);

// The real Web of Science exports shipped beside the project.
std::string CorpusDir();
std::vector<std::string> CorpusFiles();  // full paths, sorted
std::string SourceDir();

// Runs a python3 script (Debian's interpreter, /usr/bin/python3) with args;
// returns its standard output, status in *status.
std::string RunPython(const std::string& script,
                      const std::vector<std::string>& args, int* status);

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_TEST_UTIL_H_
