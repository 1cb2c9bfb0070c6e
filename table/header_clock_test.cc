/*
 * Tests the parser with a table of accepted and rejected texts, then the override by fixing a
 * date, reading it back and releasing it.
 */
#include "table/header_clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace lumbrak {
namespace {

TEST(HeaderClockTest, ParsesOnlyEightDigitsOfAPossibleDate) {
  const struct {
    const char* text;
    bool valid;
    int year, month, day;
  } cases[] = {
      {"20260101", true, 2026, 1, 1},   {"19991231", true, 1999, 12, 31},
      {"00000101", true, 0, 1, 1},      {"2026011", false, 0, 0, 0},
      {"202601011", false, 0, 0, 0},    {"2026-1-1", false, 0, 0, 0},
      {"20261301", false, 0, 0, 0},     {"20260001", false, 0, 0, 0},
      {"20260100", false, 0, 0, 0},     {"20260132", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<HeaderDate> d = ParseHeaderDate(c.text);
    ASSERT_EQ(d.has_value(), c.valid);
    // A rejected text leaves no value, so reading the fields below would be undefined.
    if (!c.valid) continue;
    EXPECT_EQ(d->year, c.year);
    EXPECT_EQ(d->month, c.month);
    EXPECT_EQ(d->day, c.day);
  }
}

TEST(HeaderClockTest, AFixedDateHoldsUntilReleased) {
  const HeaderDate fixed{2024, 3, 9};
  FixHeaderDate(&fixed);
  EXPECT_EQ(TodayLocal().year, 2024);
  EXPECT_EQ(TodayLocal().month, 3);
  EXPECT_EQ(TodayLocal().day, 9);
  // The override outlives the test body, so without this release later tests in the process would
  // still see 2024.
  FixHeaderDate(nullptr);
  // Read before TodayLocal is called, so that the later call can only match this year or pass it.
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // A test run over midnight may see the next day; the year is the check.
  EXPECT_GE(TodayLocal().year, local.tm_year + 1900);
}

}  // namespace
}  // namespace lumbrak
