// File names as the program's own names are given: a name has an extension
// when the last component of its path holds a dot, wherever in that
// component the dot stands (".x" is an empty name with the extension "x",
// "name." has an empty extension). Only "/" separates path components.
#ifndef LUMBRAK_BASE_FILE_NAME_H_
#define LUMBRAK_BASE_FILE_NAME_H_

#include <string>
#include <string_view>

namespace lumbrak {

// Position of the dot that starts the extension, or npos when there is none.
size_t ExtensionStart(std::string_view path);

// Adds `ext` (with its dot) when the name has no extension.
std::string WithDefaultExtension(std::string_view path, std::string_view ext);

// The name with its extension, if any, replaced by `ext` (with its dot).
std::string ReplaceExtension(std::string_view path, std::string_view ext);

// The last path component without its extension: "dir/core.dbf" -> "core".
std::string StemOf(std::string_view path);

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_FILE_NAME_H_
