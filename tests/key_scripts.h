// The keys that tests type to answer the program's questions. The first
// question ("Do you have the data already organized in .dbf files?",
// default N) and the second ("Remove duplicates first?", default Y) are
// one-letter fields: a letter fills its field and moves on (the program
// takes it in capitals), Enter keeps the value shown and ends the read. An
// import then waits for a key after its introduction; at the end of the
// keys, a wait returns as if Enter was typed.
#ifndef LUMBRAK_TESTS_KEY_SCRIPTS_H_
#define LUMBRAK_TESTS_KEY_SCRIPTS_H_

#include <string_view>

namespace lumbrak::testing {

inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEsc = "\x1b";

// Both questions answered with Enter: import, remove duplicates.
inline constexpr std::string_view kDefaultAnswers = "\r\r";
// A whole import that removes duplicates: the default answers and the key
// after the import's introduction.
inline constexpr std::string_view kImportRemove = "\r\r\r";
// A whole import that keeps repeated articles.
inline constexpr std::string_view kImportKeep = "\rN\r";
// The tables exist: the network is built from them, after duplicate
// removal or without it.
inline constexpr std::string_view kTablesExistRemove = "Y\r";
inline constexpr std::string_view kTablesExistKeep = "YN";

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_KEY_SCRIPTS_H_
