// The report generator as a new user meets it: a report on the software records with a new
// printer configuration added on the spot, four columns, limits and a total, read page by page
// on the screen with its subtotals and totals, then written to a CSV file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/kovasto_steps.h"
#include "e2e/vterm_session.h"
#include "platform/keys.h"
#include "support/cli_run.h"

namespace kv::test {
namespace {

void press(VtermSession& s, int key, int times) {
  for (int i = 0; i < times; ++i) s.sendKey(key);
}

// From the main menu into the generator's list of reports of "Software Records".
void openSoftwareReports(VtermSession& s) {
  WAIT_FOR(s, "List of Files");
  press(s, key::Down, 3);
  s.sendKey(key::Enter);
  WAIT_FOR(s, "List of Reports for Software Records");
}

// From the report's columns: Esc offers the run, answered Yes, no subheadings, the first order,
// and the totals mode that many Downs below the first. Call it in ASSERT_NO_FATAL_FAILURE.
void runFromColumns(VtermSession& s, int totalsDowns) {
  s.sendKey(key::Esc);
  WAIT_FOR(s, "Print Report Now?");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Optional Subheading");
  s.sendKey(key::Enter);
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Select Key");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Totals:");
  press(s, key::Down, totalsDowns);
  s.sendKey(key::Enter);
}

TEST(Freeform, ANewUserDefinesAReportReadsItOnTheScreenAndWritesItAsCsv) {
  VtermSession s;
  ASSERT_NO_FATAL_FAILURE(answerFirstStart(s, "Acme Widgets"));
  ASSERT_NO_FATAL_FAILURE(addRecords(s.folder(), "softwre", {"softwre0", "softwre1"},
                                     {{{"sys_no", values::Value("A1")},
                                       {"prodname", values::Value("Access")},
                                       {"scost", values::Value(10.0)},
                                       {"vendor", values::Value("MS")}},
                                      {{"sys_no", values::Value("A1")},
                                       {"prodname", values::Value("Basic")},
                                       {"scost", values::Value(20.5)},
                                       {"vendor", values::Value("MS")}},
                                      {{"sys_no", values::Value("B2")},
                                       {"prodname", values::Value("Calc")},
                                       {"scost", values::Value(5.0)},
                                       {"vendor", values::Value("Star")}},
                                      {{"sys_no", values::Value("B2")},
                                       {"prodname", values::Value("Zed")},
                                       {"scost", values::Value(99.0)},
                                       {"vendor", values::Value("Zen")}}}));

  press(s, key::Right, 3);  // Utilities
  WAIT_FOR(s, "Generate and run your own Reports");
  s.sendKey(key::Enter);
  ASSERT_NO_FATAL_FAILURE(openSoftwareReports(s));
  // The list is empty: a new report at once, with a configuration that is not on file yet.
  WAIT_FOR(s, "Enter Report Title or Esc to cancel");
  typeField(s, "Software costs");
  WAIT_FOR(s, "Enter Printer Configuration ID to use for this report");
  s.sendKeys("SCR");
  WAIT_FOR(s, "Configuration not on file. Add it? (Y/N)");
  s.sendKeys("Y");
  WAIT_FOR(s, "Enter Printer Configuration ID or Esc to cancel");
  s.sendKeys("SCR");
  typeField(s, "The screen");
  s.sendKeys("9");        // the network printer number: the screen
  s.sendKey(key::Enter);  // browse on screen
  s.sendKey(key::Enter);  // reset string
  s.sendKey(key::Enter);  // output file
  s.sendKey(key::Enter);  // level 1 setup
  typeField(s, "80");
  typeField(s, "20");
  s.sendKey(key::PgDn);
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  WAIT_FOR(s, "Enter Printer Configuration ID to use for this report");
  s.sendKeys("SCR");
  WAIT_FOR(s, "Software costs");

  // Four columns: the list of fields offers what the report does not show yet.
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Field Definitions for Report");
  WAIT_FOR(s, "List of Fields");
  s.sendKey(key::Enter);           // System Number
  const int downs[] = {1, 9, 10};  // Product Name, Purchased Price, Software Vendor
  for (int d : downs) {
    ASSERT_TRUE(gone(s, "List of Fields")) << s.screenText();
    s.sendKey(key::Ins);
    WAIT_FOR(s, "List of Fields");
    press(s, key::Down, d);
    s.sendKey(key::Enter);
  }
  ASSERT_TRUE(gone(s, "List of Fields")) << s.screenText();
  WAIT_FOR(s, "Software Vendor");
  // The whole title names the report, and each column shows its place.
  WAIT_FOR(s, "Field Definitions for Report Software costs");
  s.sendKey(key::Home);
  // The rows are drawn one after another: each place is waited for, not read off one snapshot.
  for (const char* place : {"\u2502        1", "\u2502        2", "\u2502        3", "\u2502        4"})
    WAIT_FOR(s, place);
  // Limits on the product name (A to W) and a total on the cost. Limits the wrong way round are
  // refused; the Enter that closes the message starts the form again at the lower limit.
  s.sendKey(key::Down);
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Enter LOWER limit to print");
  typeField(s, "w");
  WAIT_FOR(s, "Enter UPPER limit to print");
  typeField(s, "a");
  WAIT_FOR(s, "UPPER limit is LESS THAN LOWER limit");
  s.sendKey(key::Enter);
  ASSERT_TRUE(gone(s, "UPPER limit is LESS THAN LOWER limit")) << s.screenText();
  s.settle(300);
  EXPECT_NE(s.rowText(23).find("Enter LOWER limit to print"), std::string::npos) << s.screenText();
  typeField(s, "a");
  WAIT_FOR(s, "Enter UPPER limit to print");
  typeField(s, "w");
  ASSERT_TRUE(gone(s, "Upper Limit:")) << s.screenText();
  s.sendKey(key::Down);
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Total?");
  s.sendKey(key::Enter);
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Would you like a TOTAL to print for this title? (Y/N)");
  s.sendKeys("Y");
  ASSERT_TRUE(gone(s, "Total?")) << s.screenText();

  // Leaving the columns offers the run: Yes, no subheadings, product name order, mode 2.
  ASSERT_NO_FATAL_FAILURE(runFromColumns(s, 1));
  WAIT_FOR(s, "Press any key");
  const std::string page = s.screenText();
  EXPECT_NE(page.find("Acme Widgets Software costs"), std::string::npos) << page;
  EXPECT_NE(page.find("Date of Report: "), std::string::npos) << page;
  EXPECT_NE(page.find("Page 1"), std::string::npos) << page;
  EXPECT_NE(page.find(" A1              Access"), std::string::npos) << page;
  EXPECT_EQ(page.find("Zed"), std::string::npos) << page;    // above the upper limit
  EXPECT_NE(page.find("30.50"), std::string::npos) << page;  // A1's subtotal
  EXPECT_NE(page.find("35.50"), std::string::npos) << page;  // the grand total, readable before the key
  EXPECT_NE(page.find("---------------"), std::string::npos) << page;
  s.sendKey(key::Enter);
  WAIT_FOR(s, "List of Reports for Software Records");

  // The configuration's output file becomes a CSV file: the same report lands there.
  s.sendKey(key::Esc);
  WAIT_FOR(s, "List of Files");
  s.sendKey(key::Esc);
  ASSERT_TRUE(gone(s, "List of Files")) << s.screenText();
  WAIT_FOR(s, "Generate and run your own Reports");
  press(s, key::Down, 3);
  WAIT_FOR(s, "Add/Change/Delete printer configuration data");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Set Printer File");
  s.sendKey(key::End);
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Printer setup/Configuration Utility");
  press(s, key::Down, 5);  // the output file, the sixth field in screen order
  s.sendKey(key::Enter);
  typeField(s, "costs.csv");
  s.sendKey(key::Esc);
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  WAIT_FOR(s, "Set Printer File");
  s.sendKey(key::Esc);
  ASSERT_TRUE(gone(s, "Set Printer File")) << s.screenText();
  press(s, key::Up, 3);
  WAIT_FOR(s, "Generate and run your own Reports");
  s.sendKey(key::Enter);
  ASSERT_NO_FATAL_FAILURE(openSoftwareReports(s));
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Field Definitions for Report");
  ASSERT_NO_FATAL_FAILURE(runFromColumns(s, 0));
  // The list comes back with the message line saying where the report went, until a key.
  ASSERT_TRUE(s.waitUntil([&] { return std::filesystem::exists(s.folder() / "costs.csv"); })) << s.screenText();
  WAIT_FOR(s, "List of Reports for Software Records");
  WAIT_FOR(s, "Output went to costs.csv");
  s.settle(300);
  EXPECT_NE(s.rowText(23).find("Output went to costs.csv"), std::string::npos) << s.screenText();
  std::ifstream in(s.folder() / "costs.csv", std::ios::binary);
  const std::string csv(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF"  // the byte-order mark that tells a spreadsheet the file is UTF-8
            "System Number,Product Name,Purchased Price,Software Vendor\r\n"
            "A1,Access,10.00,MS\r\n"
            "A1,Basic,20.50,MS\r\n"
            "B2,Calc,5.00,Star\r\n");
  s.sendKey(key::Esc);
  WAIT_FOR(s, "List of Files");
  s.sendKey(key::Esc);
  ASSERT_TRUE(gone(s, "List of Files")) << s.screenText();
  ASSERT_NO_FATAL_FAILURE(exitFromMainMenu(s));

  // The same report from a script writes the same text, to a file given or where its
  // configuration prints; the list names it with its table and configuration.
  const std::string folder = s.folder().string();
  RunResult listed = runKovasto({"--data", folder, "--list-reports"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "Software costs\tsoftwre\tSCR\n");
  const std::string given = (s.folder() / "given.csv").string();
  RunResult run = runKovasto({"--data", folder, "--report", "software costs", "--output", given});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readWhole(given), csv);
  std::filesystem::remove(s.folder() / "costs.csv");
  run = runKovasto({"--data", folder, "--report", "Software costs"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("costs.csv"), std::string::npos) << run.err;
  EXPECT_EQ(readWhole((s.folder() / "costs.csv").string()), csv);
  run = runKovasto({"--data", folder, "--report", "Hardware costs"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "kovasto: No stored report is titled \"Hardware costs\"\n");
}

}  // namespace
}  // namespace kv::test
