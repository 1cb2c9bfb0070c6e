// An error path for tests of the table layer: it records every report and
// answers as the test says. Without an answer it behaves like a user who
// picks "Default" where offered, and "Quit" (the QuitRun exception) where
// a report allows neither retry nor default.
#ifndef LUMBRAK_TESTS_RECORDING_ERROR_PATH_H_
#define LUMBRAK_TESTS_RECORDING_ERROR_PATH_H_

#include <functional>
#include <vector>

#include "base/error.h"

namespace lumbrak::testing {

class RecordingErrorPath : public ErrorPath {
 public:
  // Called for every report; returns the choice, or throws.
  std::function<ErrorChoice(const ErrorReport&)> answer;

  ErrorChoice Report(const ErrorReport& report) override {
    reports.push_back(report);
    if (answer) return answer(report);
    if (!report.can_retry && !report.can_default) throw QuitRun(report, {});
    return ErrorChoice::kDefault;
  }

  // Answers every report with `choice`, never quitting.
  void AlwaysAnswer(ErrorChoice choice) {
    answer = [choice](const ErrorReport&) { return choice; };
  }

  std::vector<ErrorReport> reports;
};

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_RECORDING_ERROR_PATH_H_
