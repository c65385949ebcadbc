// Pictures: "@" functions (K clear on first key, ! capitals, D date, S<n> scroll width) and a
// template (9 digit, # digit/blank/sign, Y logical, L logical as T/F, "." decimal point, other
// characters literal). formatValue shows a value through a picture as TRANSFORM does.
#pragma once

#include <string>
#include <string_view>

#include "values/value.h"

namespace kv::values {

struct DateSettings {
  std::string format = "mm/dd/yy";  // "mm/dd/yy" or "mm/dd/yyyy"
  int currentYear = 2026;           // two-digit years resolve to currentYear-50 .. currentYear+49
};

struct Picture {
  std::string functions;  // the letters after "@", upper-cased, without the S number
  std::string templ;      // the template after the functions (or the whole picture)
  int scrollWidth = 0;    // S<n>: columns shown; 0 when not scrolling
  bool has(char function) const { return functions.find(function) != std::string::npos; }
};

Picture parsePicture(std::string_view picture);

// The value shown through the picture (TRANSFORM). A text without template shows as it is
// (capitals under "!"); a number fills the digit positions right-aligned, with asterisks when
// it does not fit; a date shows in the date format; a logical as Y/N ("Y") or T/F ("L").
std::string formatValue(const Value& value, std::string_view picture, const DateSettings& dates);

// Dates in the date format: "mm/dd/yy" text, blanks for a blank date.
std::string formatDate(Date date, const DateSettings& dates);
// Parses a date typed in the date format; a blank text is the blank date; nullopt when the
// text is not a possible date (month 13, 31 April ...).
std::optional<Date> parseDate(std::string_view text, const DateSettings& dates);
// YYYYMMDD as stored in tables; blanks for a blank date.
std::string dateToStorage(Date date);
std::optional<Date> dateFromStorage(std::string_view text);

// A number as fixed text: width characters, decimals after the point, right-aligned; asterisks
// when it does not fit (the table file's N fields and STR()).
std::string formatNumber(double number, int width, int decimals);

}  // namespace kv::values
