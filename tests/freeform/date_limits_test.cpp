// A report's date limits are stored as typed, with a two-digit year; the run must place that year
// in the century the forms use, around the clock's year, and not around a year fixed in the
// program. With the clock in 2040, "01/01/80" is 2080 and "12/31/90" is 1990 (the window runs from
// 1990 to 2089).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "freeform/report_run.h"
#include "freeform_fixture.h"
#include "screen/draw.h"
#include "values/date.h"

namespace kv::test {
namespace {

using values::Value;

Value date(int year, int month, int day) { return Value(*values::Date::fromYmd(year, month, day)); }

TEST(DateLimits, TwoDigitYearsFollowTheClockInARun) {
  FreeformFixture f;
  f.sh.clock.set(2040, 6, 1, 12, 0, 0);
  f.configuration("TST", 0, {80, 132, 160}, {60, 60, 60}, "out.txt");
  f.add("softwre", {{{"sys_no", Value("OLD")}, {"prodname", Value("Ledger")}, {"dtpurch", date(1985, 3, 1)}},
                    {{"sys_no", Value("NEW")}, {"prodname", Value("Planner")}, {"dtpurch", date(2085, 3, 1)}}});
  struct Case {
    const char *lower, *upper;
    std::vector<std::string> systems;
  };
  const Case cases[] = {
      {"01/01/80", "", {"NEW"}},          // from 2080 on
      {"", "12/31/90", {"OLD"}},          // up to 1990
      {"01/01/80", "12/31/89", {"NEW"}},  // 2080 to 2089
  };
  for (const Case& c : cases) {
    freeform::ColumnSpec sys = f.column("softwre", "sys_no"), bought = f.column("softwre", "dtpurch");
    bought.lower = c.lower;
    bought.upper = c.upper;
    freeform::ReportDefinition report;
    report.table = "softwre";
    report.title = "Software";
    report.identity = "2040060112:00:00";
    report.pcno = "TST";
    report.columns = {sys, bought};
    freeform::RunOptions quiet;
    quiet.interactive = false;
    ASSERT_TRUE(freeform::runReport(report, f.software(), quiet).printed) << c.lower << "-" << c.upper;
    std::vector<std::string> got;
    const auto pages = f.pages("out.txt");
    for (const std::string& l : pages[0]) {
      const std::string first = l.size() > 1 ? screen::trim(l.substr(1, 15)) : "";
      if (first == "OLD" || first == "NEW") got.push_back(first);
    }
    EXPECT_EQ(got, c.systems) << c.lower << "-" << c.upper;
  }
}

}  // namespace
}  // namespace kv::test
