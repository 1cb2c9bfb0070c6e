#include "base/file_name.h"

namespace lumbrak {

size_t ExtensionStart(std::string_view path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return dot;
  if (slash != std::string_view::npos && dot < slash) {
    return std::string_view::npos;
  }
  return dot;
}

std::string WithDefaultExtension(std::string_view path, std::string_view ext) {
  std::string out(path);
  if (ExtensionStart(path) == std::string_view::npos) out += ext;
  return out;
}

std::string ReplaceExtension(std::string_view path, std::string_view ext) {
  size_t dot = ExtensionStart(path);
  std::string out(dot == std::string_view::npos ? path : path.substr(0, dot));
  out += ext;
  return out;
}

std::string StemOf(std::string_view path) {
  size_t dot = ExtensionStart(path);
  if (dot != std::string_view::npos) path = path.substr(0, dot);
  size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path = path.substr(slash + 1);
  return std::string(path);
}

}  // namespace lumbrak
