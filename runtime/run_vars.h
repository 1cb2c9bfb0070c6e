// Run variables that can be saved to a memory file and restored: named
// character, numeric or logical values. The procedures keep their working
// values in C++ locals; what must survive a clear-all (the driver's two
// answers) lives here.
#ifndef LUMBRAK_RUNTIME_RUN_VARS_H_
#define LUMBRAK_RUNTIME_RUN_VARS_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/values.h"

namespace lumbrak {

struct RunValue {
  enum class Kind {
    kCharacter,
    kNumeric,
    kLogical,
    kDate
  } kind = Kind::kCharacter;
  std::string text;  // character
  Number number;     // numeric
  bool logical = false;
  double date = 0.0;  // day number
};

class RunVars {
 public:
  // Names are kept in upper case.
  void Set(std::string_view name, RunValue value);
  void SetText(std::string_view name, std::string_view text);
  std::string* Text(std::string_view name);  // nullptr when absent / not C
  const RunValue* Get(std::string_view name) const;
  void ReleaseAll() { vars_.clear(); }
  bool empty() const { return vars_.empty(); }
  const std::map<std::string, RunValue>& all() const { return vars_; }

  // The memory file bytes: one 32-byte entry header plus value per variable,
  // in descending byte order of names, then 0x1A.
  std::string Serialize() const;
  // Parses memory file bytes (entries until fewer than 32 bytes remain).
  static RunVars Parse(std::string_view bytes);

 private:
  std::map<std::string, RunValue> vars_;
};

}  // namespace lumbrak

#endif  // LUMBRAK_RUNTIME_RUN_VARS_H_
