/*
 * Converts between calendar dates and Julian day numbers using integers alone; fromYmd() checks
 * the ranges before it computes, and ymd() works the same formula backwards.
 */
#include "values/date.h"

namespace kv::values {

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

std::optional<Date> Date::fromYmd(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
  // Julian day number of a Gregorian date.
  int a = (14 - m) / 12;
  // January and February count as months 10 and 11 of the year before, so the leap day falls at
  // the end of the counted year.
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return fromJulian(d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045);
}

Ymd Date::ymd() const {
  if (blank()) return {};
  int a = jdn_ + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int d = (4 * c + 3) / 1461;
  int e = c - 1461 * d / 4;
  int m = (5 * e + 2) / 153;
  return {100 * b + d - 4800 + m / 10, m + 3 - 12 * (m / 10), e - (153 * m + 2) / 5 + 1};
}

int Date::dayOfWeek() const {
  if (blank()) return 0;
  // JDN 0 was a Monday; Sunday is 1.
  return (jdn_ + 1) % 7 + 1;
}

}  // namespace kv::values
