// The date that a table header gives as the day of its last update: the
// local date, unless the program's start or a test fixed it (end-to-end
// comparisons fix it so that runs on different days leave the same bytes).
#ifndef LUMBRAK_TABLE_HEADER_CLOCK_H_
#define LUMBRAK_TABLE_HEADER_CLOCK_H_

#include <optional>
#include <string_view>

namespace lumbrak {

struct HeaderDate {
  int year = 0;  // full year, e.g. 2026
  int month = 0;
  int day = 0;
};

// The fixed date when there is one, else the local date.
HeaderDate TodayLocal();
// Fixes the date of header writes (nullptr: back to the local date).
void FixHeaderDate(const HeaderDate* date);

// "YYYYMMDD" as a date; nothing for any other text, or for a month outside
// 1..12 or a day outside 1..31.
std::optional<HeaderDate> ParseHeaderDate(std::string_view text);

}  // namespace lumbrak

#endif  // LUMBRAK_TABLE_HEADER_CLOCK_H_
