#include "base/error.h"

#include <string>

namespace lumbrak {

ErrorReport MakeReport(std::string subsystem, int code, std::string description,
                       std::string target, int os_error, Choices choices) {
  ErrorReport r;
  r.subsystem = std::move(subsystem);
  r.code = code;
  r.description = std::move(description);
  r.target = std::move(target);
  r.os_error = os_error;
  r.can_retry =
      choices == Choices::kRetry || choices == Choices::kRetryOrDefault;
  r.can_default =
      choices == Choices::kDefault || choices == Choices::kRetryOrDefault;
  return r;
}

std::string ErrorReport::Message() const {
  std::string m = "Error ";
  m += subsystem.empty() ? "???" : subsystem;
  m += '/';
  m += code == 0 ? std::string("???") : std::to_string(code);
  m += "  ";
  m += description;
  // A report always names what failed; an operation on no file (an empty
  // work area) has nothing to name, and then the colon is left out too.
  if (!target.empty()) {
    m += ": ";
    m += target;
  }
  return m;
}

std::string ErrorReport::OsErrorText() const {
  if (os_error == 0) return std::string();
  std::string text = "(DOS Error ";
  text += std::to_string(os_error);
  text += ')';
  return text;
}

std::string QuitRun::StderrText() const {
  // The report's own line break ends the first line.
  std::string text = first_line_ + "\r\n";
  text += report_.Message();
  if (report_.os_error != 0) {
    text += ' ';
    text += report_.OsErrorText();
  }
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    text += "\r\nCalled from ";
    text += it->name;
    text += '(';
    text += std::to_string(it->line);
    text += ")  ";
  }
  return text;
}

std::string CancelRun::StderrText() const {
  // "Cancelled at: " then the innermost procedure on the same line and each
  // caller on a line of its own, outward.
  std::string text = "\r\nCancelled at: ";
  bool first = true;
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    if (!first) text += "\r\n";
    first = false;
    text += it->name;
    text += '(';
    text += std::to_string(it->line);
    text += ')';
  }
  return text;
}

}  // namespace lumbrak
