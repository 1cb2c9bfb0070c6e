#include "tests/test_util.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <process.h>
#else
#include <sys/wait.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace lumbrak::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
#ifdef _WIN32
  // Windows has no mkdtemp: a new name is tried until one is free.
  static unsigned counter = 0;
  for (;;) {
    fs::path p = fs::temp_directory_path() /
                 ("lumbrak-test-" + std::to_string(_getpid()) + "-" +
                  std::to_string(counter++));
    if (fs::create_directory(p)) {
      path_ = p.generic_string();
      return;
    }
  }
#else
  const char* base = std::getenv("TMPDIR");
  std::string tmpl =
      std::string(base && *base ? base : "/tmp") + "/lumbrak-test-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::File(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

ChangeDir::ChangeDir(const std::string& dir) {
  old_ = fs::current_path().string();
  fs::current_path(dir);
}

ChangeDir::~ChangeDir() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

#ifndef _WIN32
// Child processes: POSIX only (the Windows build runs the unit tests alone).
std::string DrainFd(int fd) {
  std::string s;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  return s;
}

namespace {

// The exit status of `pid`, or 128 + signal.
int WaitForExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Starts argv[0] in `dir`. Standard output and error go to pipes; standard
// input comes from a pipe, or from /dev/null when `null_input`.
ChildProcess StartProgram(const std::string& dir,
                          const std::vector<std::string>& argv,
                          bool null_input) {
  int in[2] = {-1, -1}, out[2], err[2];
  if ((!null_input && pipe(in)) || pipe(out) || pipe(err))
    throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int stdin_fd = null_input ? open("/dev/null", O_RDONLY) : in[0];
    dup2(stdin_fd, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {stdin_fd, in[0], in[1], out[0], out[1], err[0], err[1]})
      if (fd > 2) close(fd);
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  ChildProcess child;
  child.pid = pid;
  if (!null_input) {
    close(in[0]);
    child.in = in[1];
  }
  close(out[1]);
  close(err[1]);
  child.out = out[0];
  child.err = err[0];
  return child;
}

RunResult RunProgram(const std::string& dir,
                     const std::vector<std::string>& argv,
                     std::string_view input, bool null_input = false) {
  ChildProcess child = StartProgram(dir, argv, null_input);
  RunResult r;
  std::string in_copy(input);
  std::thread writer([&] {
    if (child.in < 0) return;
    size_t off = 0;
    while (off < in_copy.size()) {
      ssize_t n = write(child.in, in_copy.data() + off, in_copy.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    close(child.in);
  });
  std::thread err_reader([&] { r.err = DrainFd(child.err); });
  r.out = DrainFd(child.out);
  err_reader.join();
  writer.join();
  close(child.out);
  close(child.err);
  r.status = WaitForExit(child.pid);
  return r;
}

}  // namespace

RunResult RunLumbrak(const std::string& dir, std::string_view input,
                     const std::vector<std::string>& args) {
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> argv = {LUMBRAK_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(dir, argv, input);
}

RunResult RunLumbrakWithin(const std::string& dir, std::string_view input,
                           int seconds) {
  signal(SIGPIPE, SIG_IGN);
  return RunProgram(
      dir, {"/usr/bin/timeout", std::to_string(seconds), LUMBRAK_BIN}, input);
}

RunResult RunLumbrakWithNullInput(const std::string& dir, int seconds) {
  return RunProgram(dir,
                    {"/usr/bin/timeout", std::to_string(seconds), LUMBRAK_BIN},
                    "", /*null_input=*/true);
}

RunResult RunLumbrakWithArgs(const std::string& dir,
                             const std::vector<std::string>& args) {
  std::vector<std::string> argv = {LUMBRAK_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(dir, argv);
}

RunResult RunCommand(const std::string& dir,
                     const std::vector<std::string>& argv) {
  return RunProgram(dir, argv, "", /*null_input=*/true);
}

ChildProcess StartLumbrak(const std::string& dir) {
  return StartProgram(dir, {LUMBRAK_BIN}, /*null_input=*/false);
}

#endif  // _WIN32

std::string DoubledExport(const std::string& text) {
  const size_t first = text.find("\nPT ") + 1;
  const size_t end = text.rfind("\nEF") + 1;
  if (first == 0 || end == 0 || end < first) return text;
  return text.substr(0, end) + text.substr(first, end - first) +
         text.substr(end);
}

Folder FolderFiles(const std::string& dir) {
  Folder files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) {
      files[e.path().filename().string()] = ReadFile(e.path().string());
    }
  }
  return files;
}

std::string Arc(const std::string& row, const std::string& col,
                const std::string& weight) {
  return "   " + std::string(10 - row.size(), ' ') + row + " " +
         std::string(10 - col.size(), ' ') + col + "   " +
         std::string(5 - weight.size(), ' ') + weight;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return fs::exists(path); }

void CopyFile(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::string SourceDir() { return LUMBRAK_SOURCE_DIR; }

std::string CorpusDir() {
  if (const char* dir = std::getenv("LUMBRAK_CORPUS"); dir && *dir)
    return fs::path(dir).lexically_normal().string();
  return (fs::path(LUMBRAK_SOURCE_DIR) / ".." / "shared" / "corpus" / "real")
      .lexically_normal()
      .string();
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  if (!fs::is_directory(CorpusDir())) return files;
  for (const auto& e : fs::directory_iterator(CorpusDir())) {
    std::string name = e.path().filename().string();
    if (name.rfind("wos", 0) == 0 && e.path().extension() == ".txt")
      files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string CorpusMissing() {
  if (fs::is_directory(CorpusDir())) return "";
  return "no real exports: " + CorpusDir() +
         " is missing (it lies beside the repository, outside a plain clone; "
         "LUMBRAK_CORPUS names another folder of them)";
}

ClosingLineParts SplitClosingLine(const std::string& err) {
  ClosingLineParts parts;
  parts.rest = err;
  constexpr std::string_view kStart = "lumbrak: ";
  constexpr std::string_view kIn = " in ";
  if (err.empty() || err.back() != '\n') return parts;
  const size_t start = err.rfind('\n', err.size() - 2);
  const size_t begin = start == std::string::npos ? 0 : start + 1;
  const std::string line = err.substr(begin, err.size() - 1 - begin);
  // "... in FOLDER (12.3 s)": the time is the last word in brackets.
  const size_t time = line.rfind(" (");
  const size_t in = line.find(kIn);
  if (line.rfind(kStart, 0) != 0 || time == std::string::npos ||
      in == std::string::npos || in > time || !line.ends_with(" s)"))
    return parts;
  parts.found = true;
  parts.rest = err.substr(0, begin);
  parts.made = line.substr(kStart.size(), in - kStart.size());
  parts.folder = line.substr(in + kIn.size(), time - in - kIn.size());
  return parts;
}

bool IsClosingLine(const std::string& err, const std::string& dir) {
  const ClosingLineParts parts = SplitClosingLine(err);
  std::error_code ec;
  return parts.found && parts.rest.empty() &&
         fs::equivalent(parts.folder, dir, ec);
}

#ifndef _WIN32
std::string RunPython(const std::string& script,
                      const std::vector<std::string>& args, int* status) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult r = RunProgram(fs::current_path().string(), argv, "");
  if (status) *status = r.status;
  return r.status == 0 ? r.out : r.out + r.err;
}
#endif  // _WIN32

}  // namespace lumbrak::testing
