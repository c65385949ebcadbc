// A long report whose rows are made ahead by several jobs prints what the run that makes them
// one by one prints, byte for byte: page breaks, groups that cross the edges of the runs and of
// the jobs' shares, the range of the key column, limits, wrapped lines, subtotals and totals; and
// a column that needs the evaluator keeps the one-by-one run.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "freeform/layout.h"
#include "freeform/report_rows.h"
#include "freeform/report_run.h"
#include "freeform/run_context.h"
#include "freeform_fixture.h"
#include "support/fault_fs.h"

namespace kv::test {
namespace {

using freeform::ColumnSpec;
using freeform::TotalsMode;
using values::Value;

// Groups of many sizes (the squares modulo 61), some keys in small letters, and costs with cents.
std::vector<FieldValues> manySoftware(int n) {
  std::vector<FieldValues> rows;
  for (int i = 1; i <= n; ++i) {
    char sys[16], name[16];
    std::snprintf(sys, sizeof sys, "%c%02d", i % 5 == 0 ? 's' : 'S', (i * i) % 61);
    std::snprintf(name, sizeof name, "P%04d", (i * 13) % n);
    rows.push_back({{"sys_no", Value(sys)},
                    {"prodname", Value(name)},
                    {"desc", Value("Description " + std::to_string(i))},
                    {"scost", Value(double(i % 1000) / 4.0)}});
  }
  return rows;
}

freeform::ReportDefinition reportOf(std::vector<ColumnSpec> columns) {
  freeform::ReportDefinition r;
  r.table = "softwre";
  r.title = "Software";
  r.identity = "2026010112:00:00";
  r.pcno = "TST";
  r.columns = std::move(columns);
  return r;
}

TEST(ReportRows, AReportMadeAheadByManyJobsPrintsWhatOneJobPrints) {
  FreeformFixture f;
  f.configuration("TST", 0, {80, 132, 160}, {60, 60, 60}, "out.txt");
  f.add("softwre", manySoftware(3000));
  struct Case {
    const char* what;
    TotalsMode mode;
    bool wrapped;
    const char *lowerSys, *upperSys, *lowerName, *upperName;
  };
  const Case cases[] = {
      {"every record", TotalsMode::Detail, false, "", "", "", ""},
      {"subtotals", TotalsMode::Subtotals, false, "", "", "", ""},
      {"a key range and a limit", TotalsMode::Subtotals, false, "S1", "S4", "P05", "P25"},
      {"a key range ending inside a group", TotalsMode::Subtotals, false, "S03", "S3", "", ""},
      {"totals only", TotalsMode::TotalsOnly, false, "S2", "", "", "P1"},
      {"wrapped lines", TotalsMode::Subtotals, true, "", "S5", "P1", ""},
  };
  for (const Case& c : cases) {
    std::vector<ColumnSpec> columns;
    ColumnSpec sys = f.column("softwre", "sys_no"), name = f.column("softwre", "prodname");
    ColumnSpec cost = f.column("softwre", "scost");
    sys.lower = c.lowerSys;
    sys.upper = c.upperSys;
    name.lower = c.lowerName;
    name.upper = c.upperName;
    cost.total = true;
    columns = {sys, name, cost};
    if (c.wrapped)
      for (int i = 0; i < 3; ++i) columns.push_back(f.column("softwre", "desc"));
    std::string printed[2];
    long records[2] = {};
    for (const std::size_t jobs : {1u, 4u}) {
      freeform::RunOptions o;
      o.mode = c.mode;
      o.interactive = false;
      o.jobs = jobs;
      const auto r = freeform::runReport(reportOf(columns), f.software(), o);
      ASSERT_TRUE(r.printed) << c.what << ": " << r.message;
      printed[jobs == 1 ? 0 : 1] = f.sh.readFile("out.txt");
      records[jobs == 1 ? 0 : 1] = r.records;
    }
    EXPECT_GT(records[0], 100) << c.what;
    EXPECT_EQ(records[1], records[0]) << c.what;
    EXPECT_EQ(printed[1], printed[0]) << c.what;
  }
}

// Every row as the page loop sees it: its line, whether its group begins, its total's number.
std::vector<std::string> rowsOf(freeform::ReportRows& rows) {
  std::vector<std::string> seen;
  std::vector<std::string> parts(2);
  rows.run([&] {
    if (!rows.first()) return;
    rows.keepKey();
    while (rows.inRange()) {
      rows.lineParts(parts);
      const bool begins = rows.keyChanged();
      rows.keepKey();
      seen.push_back((begins ? "new group|" : "|") + parts[0] + "|" + std::to_string(rows.number(0)));
      if (!rows.next()) seen.push_back("failed");
    }
  });
  return seen;
}

// The rows made ahead, with the walk beside the page loop or not, are the rows made one by one;
// and a column that needs the evaluator keeps the one-by-one run.
TEST(ReportRows, RowsMadeAheadAreTheRowsMadeOneByOneAndOnlyWhenEveryValueComesFromTheRecord) {
  FreeformFixture f;
  f.add("softwre", manySoftware(3000));
  OtherStation reader(f);
  table::WorkArea* area = reader.open("softwre", true, {"softwre0"});
  ASSERT_NE(area, nullptr);
  ColumnSpec name = f.column("softwre", "prodname"), cost = f.column("softwre", "scost");
  name.lower = "P01";
  name.upper = "P2";
  cost.total = true;
  ColumnSpec upper = name;
  upper.phrase = "UPPER(prodname)";
  struct Case {
    std::vector<ColumnSpec> columns;
    bool ahead;
  };
  const Case cases[] = {{{name, cost}, true}, {{upper, cost}, false}};
  for (const Case& c : cases) {
    freeform::RunContext run(*area, {}, reportOf(c.columns), values::DateSettings{"mm/dd/yy", 2026}, nullptr);
    run.setRange("UPPER(sys_no)", -1, true);
    const freeform::Layout layout = freeform::buildLayout(run.definitions(), {80, 132, 160}, TotalsMode::Detail);
    freeform::ReportRows oneByOne(run, layout, {1}, true, 1, true);
    EXPECT_FALSE(oneByOne.ahead());
    const std::vector<std::string> expected = rowsOf(oneByOne);
    EXPECT_GT(expected.size(), 100u);
    for (const bool beside : {false, true}) {
      freeform::ReportRows rows(run, layout, {1}, true, 4, beside);
      EXPECT_EQ(rows.ahead(), c.ahead) << c.columns.front().phrase;
      EXPECT_EQ(rowsOf(rows), expected) << c.columns.front().phrase << (beside ? " beside" : "");
    }
  }
}

// The jobs that read the records by number leave out what the walk's moves pass over: deleted
// records anywhere (scattered, whole groups longer than a job's share, the first groups of the
// range, its last group and the records just past its end), and the records a filter hides
// (which keeps the walk that copies them); also where the table file has no mapping (as on a
// network file system) and the records are read with the entries.
TEST(ReportRows, RowsReadByNumberLeaveOutWhatTheWalkPassesOver) {
  FreeformFixture f;
  f.add("softwre", manySoftware(3000));
  OtherStation reader(f);
  table::WorkArea* area = reader.open("softwre", true, {"softwre0"});
  ASSERT_NE(area, nullptr);
  FaultFileSystem files(*f.sh.os.files);  // its files serve no reads from a mapping
  OtherStation unmapped(files);
  table::WorkArea* unmappedArea = unmapped.open("softwre", true, {"softwre0"});
  ASSERT_NE(unmappedArea, nullptr);
  ColumnSpec sys = f.column("softwre", "sys_no"), name = f.column("softwre", "prodname");
  ColumnSpec cost = f.column("softwre", "scost");
  sys.lower = "S1";
  sys.upper = "S4";
  cost.total = true;
  const auto sysOf = [&](std::uint32_t recno) {
    EXPECT_TRUE(area->goTo(recno));
    return area->value("SYS_NO").text();
  };
  struct Case {
    const char* what;
    std::function<bool(std::uint32_t recno)> deleted;
    bool filtered, withoutMapping;
  };
  const Case cases[] = {
      {"every third record", [](std::uint32_t r) { return r % 3 == 0; }, false, false},
      {"the edges of the range",
       [&](std::uint32_t r) {
         const std::string s = sysOf(r);
         return s.rfind("S1", 0) == 0 || s.rfind("S4", 0) == 0 || s.rfind("S5", 0) == 0 || s.rfind("s5", 0) == 0;
       },
       false, false},
      {"a filter", [](std::uint32_t r) { return r % 7 == 0; }, true, false},
      {"without a mapping", [](std::uint32_t r) { return r % 5 == 1; }, false, true},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> marked;
    for (std::uint32_t r = 1; r <= 3000; ++r)
      if (c.deleted(r)) marked.push_back(r);
    for (std::uint32_t r : marked) ASSERT_TRUE(area->goTo(r) && area->markDeleted()) << c.what;
    if (c.filtered)
      area->setFilter([](const values::FieldSource& record) { return record.field("SCOST")->number() >= 50; });
    freeform::RunContext run(c.withoutMapping ? *unmappedArea : *area, {}, reportOf({sys, name, cost}),
                             values::DateSettings{"mm/dd/yy", 2026}, nullptr);
    run.setRange("UPPER(sys_no)", 0, true);
    const freeform::Layout layout = freeform::buildLayout(run.definitions(), {80, 132, 160}, TotalsMode::Detail);
    freeform::ReportRows oneByOne(run, layout, {2}, true, 1, true);
    const std::vector<std::string> expected = rowsOf(oneByOne);
    EXPECT_GT(expected.size(), 100u) << c.what;
    for (const bool beside : {false, true}) {
      freeform::ReportRows rows(run, layout, {2}, true, 4, beside);
      EXPECT_TRUE(rows.ahead()) << c.what;
      EXPECT_EQ(rowsOf(rows), expected) << c.what << (beside ? " beside" : "");
    }
    area->setFilter({});
    for (std::uint32_t r : marked) ASSERT_TRUE(area->goTo(r) && area->recall()) << c.what;
  }
}

}  // namespace
}  // namespace kv::test
