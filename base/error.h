// The common error path: every failing table, index, file or channel
// operation builds an ErrorReport and hands it to the ErrorPath at the point
// of failure. The path shows the error box and returns the user's choice:
// Retry (the caller repeats the operation) or Default (the caller gives up
// and returns its "nothing" result). "Quit" never returns: it throws QuitRun,
// which unwinds to the top of the program.
#ifndef LUMBRAK_BASE_ERROR_H_
#define LUMBRAK_BASE_ERROR_H_

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace lumbrak {

// Sub-codes and descriptions used across the layers: each code, then the
// description it is reported with.
namespace errc {
inline constexpr const char* kOpenError = "Open error";
inline constexpr int kOpenTable = 1001;  // kOpenError
inline constexpr int kOpenMemo = 1002;   // kOpenError
inline constexpr const char* kCreateError = "Create error";
inline constexpr int kCreateTextFile = 1004;  // also a table file; kCreateError
inline constexpr int kCreateTable = 1004;     // kCreateError
inline constexpr int kCreateMemo = 1005;      // kCreateError
inline constexpr int kCreateIndex = 1006;     // kCreateError
inline constexpr int kRead = 1010;
inline constexpr const char* kReadError = "Read error";
inline constexpr int kWrite = 1011;
inline constexpr const char* kWriteError = "Write error";
inline constexpr int kAliasInUse = 1011;
inline constexpr const char* kAliasInUseError = "Alias already in use";
inline constexpr int kCorruption = 1012;
inline constexpr const char* kCorruptionError = "Corruption detected";
inline constexpr int kArgument = 1014;
inline constexpr const char* kArgumentError = "Argument error";
inline constexpr int kDataType = 1020;
inline constexpr const char* kDataTypeError = "Data type error";
inline constexpr int kDataWidth = 1021;
inline constexpr const char* kDataWidthError = "Data width error";
inline constexpr int kIndexKey = 1026;  // kDataTypeError, or kDataWidthError
                                        // for an empty key
inline constexpr int kNotIndexed = 1201;
inline constexpr const char* kNotIndexedError = "Workarea not indexed";
inline constexpr int kWorkareaNotInUse = 2001;
inline constexpr const char* kWorkareaNotInUseError = "Workarea not in use";
inline constexpr int kMemOpen = 2005;    // subsystem BASE; kOpenError
inline constexpr int kMemCreate = 2006;  // subsystem BASE; kCreateError
inline constexpr int kAltCreate = 2013;  // subsystem TERM; kCreateError
inline constexpr int kPrnCreate = 2014;  // subsystem TERM; kCreateError
}  // namespace errc

inline constexpr const char* kTableSubsystem = "DBFNTX";

struct ErrorReport {
  std::string subsystem;    // empty shows "???"
  int code = 0;             // 0 shows "???"
  std::string description;  // "Open error"
  std::string target;       // file name with extension, or the operation
  int os_error = 0;         // errno-style number, 0 when none
  bool can_retry = false;
  bool can_default = false;

  // "Error DBFNTX/1001  Open error: core.dbf"
  std::string Message() const;
  // "(DOS Error 2)" or empty when os_error is 0.
  std::string OsErrorText() const;
};

// What a report lets the user choose besides "Quit".
enum class Choices { kQuitOnly, kRetry, kDefault, kRetryOrDefault };

ErrorReport MakeReport(std::string subsystem, int code, std::string description,
                       std::string target, int os_error = 0,
                       Choices choices = Choices::kQuitOnly);

enum class ErrorChoice { kRetry, kDefault };

// One active procedure, innermost last, for the "Called from" lines.
struct ProcedureFrame {
  std::string name;
  int line = 0;
};

// Thrown when the user picks "Quit" (or a report allows nothing else).
class QuitRun : public std::exception {
 public:
  QuitRun(ErrorReport report, std::vector<ProcedureFrame> stack)
      : report_(std::move(report)), stack_(std::move(stack)) {}
  const char* what() const noexcept override { return "quit"; }
  const ErrorReport& report() const { return report_; }
  const std::vector<ProcedureFrame>& stack() const { return stack_; }
  // A line in words, for the user, on what the report means and what would
  // work: it goes before the report on standard error. Empty: none.
  void SetFirstLine(std::string line) { first_line_ = std::move(line); }
  const std::string& first_line() const { return first_line_; }
  // The first line if any, then CR LF, message (with " (DOS Error n)"),
  // then CR LF "Called from X(n)  " per frame from the innermost outward.
  std::string StderrText() const;

 private:
  ErrorReport report_;
  std::vector<ProcedureFrame> stack_;
  std::string first_line_;
};

// Thrown when the user presses Ctrl+C / Ctrl+Break while a key is awaited.
class CancelRun : public std::exception {
 public:
  explicit CancelRun(std::vector<ProcedureFrame> stack)
      : stack_(std::move(stack)) {}
  const char* what() const noexcept override { return "cancelled"; }
  // CR LF "Cancelled at: " then one "NAME(line)" per line, innermost first.
  std::string StderrText() const;

 private:
  std::vector<ProcedureFrame> stack_;
};

// Thrown when the user, warned before the run writes anything, chooses not
// to go on. The run ends with exit status 1 and no file touched.
class StopRun : public std::exception {
 public:
  // `reason`: one line, lower case first, "not enough free disk space, ...".
  explicit StopRun(std::string reason) : reason_(std::move(reason)) {}
  const char* what() const noexcept override { return "stopped"; }
  const std::string& reason() const { return reason_; }
  // CR LF "Stopped: " and the reason, without a line break after it.
  std::string StderrText() const { return "\r\nStopped: " + reason_; }

 private:
  std::string reason_;
};

// Exit status of a cancelled run (the shell's convention for SIGINT).
inline constexpr int kCancelExitStatus = 130;

class ErrorPath {
 public:
  virtual ~ErrorPath() = default;
  // Shows the report; returns Retry or Default, or throws QuitRun.
  virtual ErrorChoice Report(const ErrorReport& report) = 0;
};

}  // namespace lumbrak

#endif  // LUMBRAK_BASE_ERROR_H_
