// windows.h first: shellapi.h builds on it.
#include <windows.h>

#include <direct.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>

#include "driver/working_folder.h"

namespace lumbrak {

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      w.data(), n);
  return w;
}

std::string Utf8(const wchar_t* wide) {
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, s.data(), n, nullptr, nullptr);
  s.resize(static_cast<size_t>(n - 1));
  return s;
}

}  // namespace

int ChangeWorkingFolder(const std::string& folder) {
  if (folder.empty()) return ENOENT;
  return _wchdir(Wide(folder).c_str()) == 0 ? 0 : errno;
}

// As the console shows it today: in the ANSI code page, as the closing
// line has always been written.
std::string WorkingFolder() {
  char buf[4096];
  return _getcwd(buf, sizeof buf) != nullptr ? buf : ".";
}

std::string AbsolutePath(const std::string& name) {
  wchar_t* full = _wfullpath(nullptr, Wide(name).c_str(), 0);
  if (full == nullptr) return name;
  std::string s = Utf8(full);
  free(full);
  return s.empty() ? name : s;
}

bool ProgramExpandsPatterns() { return true; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) args.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace lumbrak
