// Dates as text: shown and typed in the date format, with the window that places a two-digit
// year, and stored in tables as YYYYMMDD.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "values/date.h"

namespace kv::values {

// Both parts are always given: the settings in force come from a DateProvider (date_provider.h),
// which reads the year from the clock, so no year is ever fixed here.
struct DateSettings {
  DateSettings(std::string format, int currentYear) : format(std::move(format)), currentYear(currentYear) {}
  std::string format;  // "mm/dd/yy" or "mm/dd/yyyy" (any order of mm, dd, yy/yyyy)
  int currentYear;     // two-digit years resolve to currentYear-50 .. currentYear+49
};

// The date in the date format ("01/15/25"); blanks in the digit positions for a blank date.
std::string formatDate(Date date, const DateSettings& dates);
// Parses a date typed in the date format; a text of blanks and separators only is the blank date;
// nullopt when the text is not a possible date (month 13, 31 April, letters, a missing part).
// A two-digit year goes to the window currentYear-50 .. currentYear+49.
std::optional<Date> parseDate(std::string_view text, const DateSettings& dates);
// YYYYMMDD as stored in tables; eight blanks for a blank date (and for a year past 9999).
std::string dateToStorage(Date date);
// Reads YYYYMMDD; blanks (or zeros, as some writers leave) are the blank date; nullopt otherwise.
std::optional<Date> dateFromStorage(std::string_view text);

}  // namespace kv::values
