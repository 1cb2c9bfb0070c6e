// UTF-8 to and from the UTF-16 of the Windows wide-character calls: the
// program's names are UTF-8 bytes, the system's are UTF-16.
#ifndef LUMBRAK_BASE_WIDE_TEXT_WIN_H_
#define LUMBRAK_BASE_WIDE_TEXT_WIN_H_

#include <windows.h>

#include <string>

namespace lumbrak {

inline std::wstring WideFromUtf8(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      w.data(), n);
  return w;
}

// `wide` ends with a zero; an empty text on failure.
inline std::string Utf8FromWide(const wchar_t* wide) {
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, s.data(), n, nullptr, nullptr);
  s.resize(static_cast<size_t>(n - 1));
  return s;
}

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_WIDE_TEXT_WIN_H_
