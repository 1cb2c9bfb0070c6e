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

// How the letters of a name compare with a pattern's: as they are, or the
// ASCII letters of either case alike (as Windows compares file names).
enum class LetterCase { kExact, kFolded };

// Whether `pattern` holds a wildcard ("*" or "?").
bool HasWildcard(std::string_view pattern);

// DOS wildcard match of a name: "*" any run of bytes (none too), "?" any
// one byte, every other byte itself as `letters` says (no classes, no
// escapes). A "*" of the pattern is always a wildcard, also where the name
// holds a "*". Greedy with one point to go back to: linear in practice.
bool WildcardMatch(std::string_view pattern, std::string_view name,
                   LetterCase letters);

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_FILE_NAME_H_
