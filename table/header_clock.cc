/*
 * Supplies the header date from a process-wide override when one is set, otherwise from the system
 * clock, and parses dates given as text.
 */
#include "table/header_clock.h"

#include <ctime>

namespace lumbrak {

namespace {

constexpr size_t kDateDigits = 8;  // YYYYMMDD

std::optional<HeaderDate> g_fixed_date;

}  // namespace

HeaderDate TodayLocal() {
  if (g_fixed_date) return *g_fixed_date;
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // struct tm counts years from 1900 and months from 0.
  return HeaderDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void FixHeaderDate(const HeaderDate* date) {
  if (date == nullptr) {
    g_fixed_date.reset();
  } else {
    g_fixed_date = *date;
  }
}

std::optional<HeaderDate> ParseHeaderDate(std::string_view text) {
  if (text.size() != kDateDigits) return std::nullopt;
  int v[kDateDigits];
  for (size_t i = 0; i < kDateDigits; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v[i] = text[i] - '0';
  }
  HeaderDate d{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5],
               v[6] * 10 + v[7]};
  // The day limit ignores the month, so "20260231" is accepted, as is year 0.
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) {
    return std::nullopt;
  }
  return d;
}

}  // namespace lumbrak
