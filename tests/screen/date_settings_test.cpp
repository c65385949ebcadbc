// Every screen reads its date settings through one accessor, so a two-digit year typed anywhere
// resolves around the clock's year, not a year fixed when the program was built.
#include <gtest/gtest.h>

#include "screen/runtime.h"
#include "support/headless_runtime.h"
#include "values/date_format.h"

namespace kv {
namespace {

TEST(DateSettings, FollowTheStartUpFormatAndTheClocksYear) {
  test::HeadlessRuntime hr;
  hr.screen.dates.setFormat("dd/mm/yy");
  struct Case {
    int year;
    int expectYear;  // "01/02/30" read in that year
  } cases[] = {{2026, 2030}, {2090, 2130}, {1960, 1930}};
  for (const Case& c : cases) {
    hr.clock.set(c.year, 6, 1, 12, 0, 0);
    const values::DateSettings dates = screen::dateSettings();
    EXPECT_EQ(dates.format, "dd/mm/yy");
    EXPECT_EQ(dates.currentYear, c.year);
    const auto read = values::parseDate("01/02/30", dates);
    ASSERT_TRUE(read.has_value()) << c.year;
    EXPECT_EQ(read->ymd().year, c.expectYear) << c.year;
    EXPECT_EQ(read->ymd().month, 2);
  }
}

}  // namespace
}  // namespace kv
