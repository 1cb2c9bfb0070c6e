// Text made valid UTF-8 for readers that insist on it: every byte that does
// not belong to a well-formed sequence (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF) is replaced by U+FFFD, one for each
// such byte, and the bytes replaced are counted.
#ifndef LUMBRAK_OUTPUTS_UTF8_REPAIR_H_
#define LUMBRAK_OUTPUTS_UTF8_REPAIR_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace lumbrak {

// The replacement character, encoded.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Whether `text` is valid UTF-8 as it stands.
bool IsValidUtf8(std::string_view text);

// `text` with each stray byte replaced; returns how many were. `out` is
// overwritten (its capacity is kept, so a caller can reuse one buffer).
int64_t RepairUtf8(std::string_view text, std::string* out);

}  // namespace lumbrak

#endif  // LUMBRAK_OUTPUTS_UTF8_REPAIR_H_
