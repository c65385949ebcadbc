/*
 * Table-driven tests for reading dates and numbers from text and writing them back. Each test runs
 * its rows through one function and prints the failing input, so a new case is just one more row.
 * Date rows keep two outcomes apart that are easily confused: blank text gives an empty date,
 * while text that is no date gives no value at all.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "values/date_format.h"
#include "values/number_format.h"

namespace kv::values {
namespace {

// The result is unwrapped unchecked, so pass only dates that exist in the calendar.
Date ymd(int y, int m, int d) { return Date::fromYmd(y, m, d).value(); }

TEST(ParseDate, CenturyWindowAndImpossibleDates) {
  // The window starts 50 years before the given year and ends 49 after it. With 2026, "76" becomes
  // 1976 but "75" becomes 2075.
  DateSettings y2026{"mm/dd/yy", 2026};  // two-digit years: 1976 .. 2075
  DateSettings y2000{"mm/dd/yy", 2000};  // 1950 .. 2049
  // Four digits are taken as written, so 1925 is accepted although it lies outside the 1976 to
  // 2075 window.
  DateSettings long2026{"mm/dd/yyyy", 2026};
  struct Case {
    const char* text;
    const DateSettings* dates;
    std::optional<Date> expected;
  };
  // A space may stand in for a leading zero and may trail the text, but a wholly blank day between
  // filled parts, or a trailing letter, refuses the whole date.
  const Case cases[] = {
      {"01/15/25", &y2026, ymd(2025, 1, 15)},
      {"12/31/77", &y2026, ymd(1977, 12, 31)},
      {"01/01/76", &y2026, ymd(1976, 1, 1)},
      {"12/31/75", &y2026, ymd(2075, 12, 31)},
      {"01/01/00", &y2026, ymd(2000, 1, 1)},
      {"12/31/49", &y2000, ymd(2049, 12, 31)},
      {"01/01/50", &y2000, ymd(1950, 1, 1)},
      {"02/29/24", &y2026, ymd(2024, 2, 29)},
      {" 1/ 5/25", &y2026, ymd(2025, 1, 5)},
      {"01/15/1925", &long2026, ymd(1925, 1, 15)},
      {"01/15/25  ", &long2026, ymd(2025, 1, 15)},  // two digits in a four-digit year: windowed
      {"  /  /  ", &y2026, Date{}},
      {"", &y2026, Date{}},
      {"        ", &y2026, Date{}},
      {"  /  /    ", &long2026, Date{}},
      {"02/29/25", &y2026, std::nullopt},
      {"02/30/25", &y2026, std::nullopt},
      {"13/01/25", &y2026, std::nullopt},
      {"00/10/25", &y2026, std::nullopt},
      {"04/31/25", &y2026, std::nullopt},
      {"01/  /25", &y2026, std::nullopt},
      {"1a/01/25", &y2026, std::nullopt},
      {"01/15/0000", &long2026, std::nullopt},
      {"01/15/25x", &y2026, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseDate(c.text, *c.dates), c.expected) << c.text;
}

TEST(DateText, FormatsAndStorageForms) {
  DateSettings dates{"mm/dd/yy", 2026};
  EXPECT_EQ(formatDate(ymd(2007, 3, 4), dates), "03/04/07");
  EXPECT_EQ(formatDate(ymd(2007, 3, 4), DateSettings{"dd.mm.yyyy", 2026}), "04.03.2007");
  EXPECT_EQ(parseDate("04.03.2007", DateSettings{"dd.mm.yyyy", 2026}), ymd(2007, 3, 4));

  // The storage form takes no date settings: it is year, month and day as eight digits, or eight
  // spaces for an empty date.
  EXPECT_EQ(dateToStorage(ymd(2025, 1, 15)), "20250115");
  EXPECT_EQ(dateToStorage(Date{}), "        ");
  // Reckoned past 9999 (a date plus many days): blank, not the last four digits of the year.
  EXPECT_EQ(dateToStorage(ymd(9999, 12, 31).plusDays(1)), "        ");
  struct Case {
    const char* stored;
    std::optional<Date> expected;
  };
  // Reading storage is stricter than parseDate: a space in place of a digit is refused, as are
  // seven digits. Empty text, all spaces and all zeros mean an empty date.
  const Case cases[] = {
      {"20250115", ymd(2025, 1, 15)}, {"        ", Date{}},       {"00000000", Date{}},      {"", Date{}},
      {"2025013X", std::nullopt},     {"20250230", std::nullopt}, {"2025011", std::nullopt}, {"2025 115", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(dateFromStorage(c.stored), c.expected) << c.stored;
}

TEST(FormatNumber, RoundsHalfAwayAndOverflowsToAsterisks) {
  struct Case {
    double n;
    int width, decimals;
    const char* text;
  };
  // The width counts the sign and the point: -1000 with two decimals needs eight places, so seven
  // give asterisks. A leading zero is dropped when only it does not fit, as in ".50".
  const Case cases[] = {
      {5, 10, 0, "         5"},
      {2.675, 7, 2, "   2.68"},  // 2.675 is held just below the half
      {-2.675, 7, 2, "  -2.68"},
      {1.005, 6, 2, "  1.01"},
      {2.5, 3, 0, "  3"},
      {-2.5, 3, 0, " -3"},
      {0.125, 5, 2, " 0.13"},
      {0.1 + 0.2, 5, 2, " 0.30"},
      {9999.99, 7, 2, "9999.99"},
      {-999.99, 7, 2, "-999.99"},
      {10000, 7, 2, "*******"},
      {-1000, 7, 2, "*******"},
      {9999.995, 7, 2, "*******"},  // rounds up past the width
      {0.5, 3, 2, ".50"},
      {-0.001, 5, 2, " 0.00"},  // no negative zero
      {5551234567.0, 14, 0, "    5551234567"},
      {1e20, 5, 0, "*****"},
      {std::nan(""), 3, 0, "***"},
      {123, 0, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatNumber(c.n, c.width, c.decimals), c.text) << c.n << " " << c.width << "," << c.decimals;
}

TEST(ParseNumber, ReadsSignDigitsAndPoint) {
  struct Case {
    const char* text;
    double n;
  };
  // Reading stops at the first character that cannot continue the number. Text with no number
  // gives 0, so callers cannot tell it from a real zero.
  const Case cases[] = {{"  12.50", 12.5}, {"-3", -3}, {"+4", 4}, {".5", 0.5}, {"1.2.3", 1.2},
                        {"12abc", 12},     {"abc", 0}, {"", 0},   {"-", 0},    {"   1234.56", 1234.56}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(parseNumber(c.text), c.n) << c.text;
}

}  // namespace
}  // namespace kv::values
