// A front end for unit tests: keys from a queue, everything shown recorded.
#ifndef LUMBRAK_TESTS_FAKE_FRONTEND_H_
#define LUMBRAK_TESTS_FAKE_FRONTEND_H_

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "base/error.h"

namespace lumbrak::testing {

class FakeFrontend : public Frontend {
 public:
  // Queues the bytes of `typed` as keys.
  void Type(std::string_view typed) {
    for (unsigned char c : typed) keys.push_back(c);
  }
  void Press(std::initializer_list<int> codes) {
    keys.insert(keys.end(), codes.begin(), codes.end());
  }

  int NextKey() override {
    ++keys_asked;
    if (before_key) before_key();
    if (keys.empty()) return key::kEndOfInput;
    int k = keys.front();
    keys.pop_front();
    return k;
  }
  void Cleared() override { ++clears; }
  void Wrote(int row, int col, std::string_view text, Colour colour,
             bool positioned) override {
    if (positioned) {
      std::string s =
          "@" + std::to_string(row) + "," + std::to_string(col) + " ";
      s += colour == Colour::kField ? "[" + std::string(text) + "]"
                                    : std::string(text);
      shown.push_back(s);
    }
  }
  void Restored(int, int, std::string_view, Colour) override { ++restores; }
  void LineOutput(std::string_view bytes) override { line_output += bytes; }
  void Scrolled() override { ++scrolls; }
  void CursorMoved(int, int) override {}
  void Beep() override { ++beeps; }
  void Restore() override { restored = true; }

  std::deque<int> keys;
  std::function<void()> before_key;  // runs before each key is handed out
  int keys_asked = 0;
  std::string line_output;
  std::vector<std::string> shown;  // positioned texts, "@row,col text"
  int clears = 0, scrolls = 0, beeps = 0, restores = 0;
  bool restored = false;
};

// An error path that answers from a list and records every report.
class ScriptedErrorPath : public ErrorPath {
 public:
  ErrorChoice Report(const ErrorReport& report) override {
    reports.push_back(report);
    if (before_answer) before_answer();
    if (answers.empty()) throw QuitRun(report, {});
    ErrorChoice c = answers.front();
    answers.pop_front();
    return c;
  }
  std::deque<ErrorChoice> answers;
  std::function<void()> before_answer;
  std::vector<ErrorReport> reports;
};

}  // namespace lumbrak::testing

#endif  // LUMBRAK_TESTS_FAKE_FRONTEND_H_
