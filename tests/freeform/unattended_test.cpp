// Stored reports without a terminal: listed with their tables and configurations, run by title
// with a totals mode and an output file, and the reasons a run is refused.
#include <gtest/gtest.h>

#include "freeform/unattended.h"
#include "freeform_fixture.h"
#include "store/file_access.h"

namespace kv::test {
namespace {

using values::Value;

TEST(UnattendedRun, ListsAndRunsAStoredReportByTitle) {
  FreeformFixture f;
  f.configuration("SCR", 9, {80, 132, 160}, {20, 20, 20});
  f.add("softwre", {{{"sys_no", Value("A")}, {"prodname", Value("One")}, {"scost", Value(2.5)}},
                    {{"sys_no", Value("B")}, {"prodname", Value("Two")}, {"scost", Value(4.0)}}});
  const std::string id = "2026010112:00:00";
  f.add("apireps", {{{"program", Value("KOVA")},
                     {"filename", Value("softwre")},
                     {"title", Value("Costs")},
                     {"identity", Value(id)},
                     {"pcno", Value("SCR")}},
                    {{"program", Value("OTHER")},
                     {"filename", Value("softwre")},
                     {"title", Value("Theirs")},
                     {"identity", Value(id)},
                     {"pcno", Value("SCR")}}});
  for (const char* field : {"prodname", "scost"})
    f.add("repspec",
          {f.storedColumn("softwre", id, field, {{"total", Value(field == std::string("scost") ? "Y" : "")}})});
  store::closeAllTables();
  freeform::UnattendedRun run("");
  const auto reports = run.list();
  ASSERT_EQ(reports.size(), 1u);  // another program's report is not this program's
  EXPECT_EQ(reports[0].title + "|" + reports[0].table + "|" + reports[0].pcno, "Costs|softwre|SCR");

  auto r = run.run(" costs ", freeform::TotalsMode::TotalsOnly, std::string("totals.csv"));
  ASSERT_TRUE(r.printed) << r.message;
  EXPECT_EQ(f.sh.readFile("totals.csv"),
            "\xEF\xBB\xBF"
            "Purchased Price\r\n6.50\r\n");
  r = run.run("Costs", freeform::TotalsMode::Detail, std::nullopt);  // the screen, with nobody there
  EXPECT_FALSE(r.printed);
  EXPECT_NE(r.message.find("prints to the screen"), std::string::npos) << r.message;
  r = run.run("Nothing", freeform::TotalsMode::Detail, std::string("x.txt"));
  EXPECT_EQ(r.message, "No stored report is titled \"Nothing\"");
}

// A spreadsheet shows every text of a CSV report as text: one a formula would start with gets a
// leading apostrophe; a negative cost stays a number.
TEST(UnattendedRun, ACsvReportWritesFormulaLikeTextsAsText) {
  FreeformFixture f;
  f.configuration("SCR", 9, {80, 132, 160}, {20, 20, 20});
  f.add("softwre", {{{"prodname", Value("=1+2")}, {"scost", Value(-3.0)}},
                    {{"prodname", Value("'quoted")}, {"scost", Value(1.0)}},
                    {{"prodname", Value("plain")}, {"scost", Value(2.0)}}});
  f.storedReport("Costs", "2026010112:00:00", {"prodname", "scost"}, "softwre", "|", "SCR");
  store::closeAllTables();
  freeform::UnattendedRun run("");
  auto r = run.run("Costs", freeform::TotalsMode::Detail, std::string("costs.csv"));
  ASSERT_TRUE(r.printed) << r.message;
  // In the table's first order.
  EXPECT_EQ(f.sh.readFile("costs.csv"),
            "\xEF\xBB\xBFProduct Name,Purchased Price\r\n''quoted,1.00\r\n'=1+2,-3.00\r\nplain,2.00\r\n");
}

// Nobody can press a key to stop a wait without a terminal: a table another station holds
// exclusively ends the run after the wait limit, with the waiting message as the reason and the
// message told once; the list says why it found nothing.
TEST(UnattendedRun, GivesUpWaitingForATableAnotherStationHoldsAfterTheLimit) {
  FreeformFixture f;
  store::closeAllTables();
  OtherStation other(f);
  ASSERT_NE(other.open("apireps", false), nullptr);
  std::vector<std::string> told;
  freeform::UnattendedRun run("", "KOVA", {0, [&](std::string_view m) { told.emplace_back(m); }});
  const auto r = run.run("Costs", freeform::TotalsMode::Detail, std::string("x.txt"));
  EXPECT_FALSE(r.printed);
  EXPECT_EQ(r.message, "Gave up waiting: Waiting for use of file apireps. Please wait...");
  EXPECT_EQ(told, std::vector<std::string>{"Waiting for use of file apireps. Please wait..."});
  EXPECT_TRUE(run.list().empty());
  EXPECT_EQ(run.problem(), r.message);
}

}  // namespace
}  // namespace kv::test
