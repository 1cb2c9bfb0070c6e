// windows.h first: shellapi.h builds on it.
#include <windows.h>

#include <direct.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>

#include "base/wide_text_win.h"
#include "driver/working_folder.h"

namespace lumbrak {

int ChangeWorkingFolder(const std::string& folder) {
  if (folder.empty()) return ENOENT;
  return _wchdir(WideFromUtf8(folder).c_str()) == 0 ? 0 : errno;
}

// As the console shows it today: in the ANSI code page, as the closing
// line has always been written.
std::string WorkingFolder() {
  char buf[4096];
  return _getcwd(buf, sizeof buf) != nullptr ? buf : ".";
}

std::string AbsolutePath(const std::string& name) {
  wchar_t* full = _wfullpath(nullptr, WideFromUtf8(name).c_str(), 0);
  if (full == nullptr) return name;
  std::string s = Utf8FromWide(full);
  free(full);
  return s.empty() ? name : s;
}

bool ProgramExpandsPatterns() { return true; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) args.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace lumbrak
