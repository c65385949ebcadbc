// Printer configurations and the System Parameters screen as a user reaches them: F6 from the
// main menu and from inside a software form (adding a printer that is not on file on the way)
// gives back the screen and the field it interrupted; "Set Printer" lists, adds, changes and
// deletes configurations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/kovasto_steps.h"
#include "e2e/vterm_session.h"
#include "platform/keys.h"

namespace kv::test {
namespace {

TEST(Printing, F6FromTheMenuAddsAPrinterAndGivesTheMenuBack) {
  VtermSession s;
  ASSERT_NO_FATAL_FAILURE(answerFirstStart(s, "Acme Widgets"));
  s.settle();
  const std::string menu = s.screenText();
  s.sendKey(key::F6);
  WAIT_FOR(s, "System Parameters");
  for (int i = 0; i < 4; ++i) s.sendKey(key::Down);
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Enter Printer ID or press enter for a list");
  typeField(s, "LZ");
  WAIT_FOR(s, "Not on file. Add it?");
  s.sendKey(key::Enter);  // Yes
  WAIT_FOR(s, "Printer setup/Configuration Utility");
  WAIT_FOR(s, "Configuration ID..... LZ");
  s.sendKey(key::Enter);
  typeField(s, "Office laser");
  s.sendKey(key::PgDn);
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  ASSERT_TRUE(gone(s, "Printer setup/Configuration Utility")) << s.screenText();
  WAIT_FOR(s, "System Parameters");
  s.sendKey(key::Esc);  // leave the field pick
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("C");
  ASSERT_TRUE(gone(s, "System Parameters")) << s.screenText();
  s.settle();
  EXPECT_EQ(s.screenText(), menu);
  exitFromMainMenu(s);
  EXPECT_EQ(tableRows(s.folder(), "prnlist", {"pcno", "prnname"}, {"prnlist0"}),
            (std::vector<std::string>{"CIT|Citizen MSP-10/20", "HP|Hewlett Packard Laser Jet II", "IBM|IBM Proprinter",
                                      "LZ|Office laser", "OTC|Output Technologies"}));
}

TEST(Printing, F6InsideASoftwareFormReturnsToTheSameField) {
  VtermSession s;
  ASSERT_NO_FATAL_FAILURE(answerFirstStart(s, "Acme Widgets"));
  s.sendKeys("r");  // Software Records: the empty list starts a new record
  WAIT_FOR(s, "Software Information");
  WAIT_FOR(s, "Enter the Software Registration Number");
  s.sendKeys("R-1");
  s.settle();
  const std::string form = s.screenText();
  const CursorState cursor = s.cursor();
  s.sendKey(key::F6);
  WAIT_FOR(s, "System Parameters");
  s.sendKey(key::Esc);  // nothing changed: leaves at once
  ASSERT_TRUE(gone(s, "System Parameters")) << s.screenText();
  s.settle();
  EXPECT_EQ(s.screenText(), form);
  EXPECT_EQ(s.cursor().row, cursor.row);
  EXPECT_EQ(s.cursor().col, cursor.col);
  s.sendKeys("00");  // the same field goes on being typed
  s.settle();
  EXPECT_NE(s.screenText().find("R-100"), std::string::npos) << s.screenText();
  s.sendKey(key::Esc);
  s.sendKey(key::Esc);
  ASSERT_TRUE(gone(s, "Software Information")) << s.screenText();
}

TEST(Printing, SetPrinterListsAddsChangesAndDeletes) {
  VtermSession s(station("alice"));  // tables opened shared, so the test can read them meanwhile
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  s.sendKey(key::Esc);
  ASSERT_TRUE(gone(s, "Add/Change/Delete System Records")) << s.screenText();
  s.sendKeys("u");
  WAIT_FOR(s, "Set Printer");
  s.sendKeys("p");
  WAIT_FOR(s, "Set Printer File");
  for (const char* id : {"CIT", "HP", "IBM", "OTC"}) WAIT_FOR(s, id);

  s.sendKey(key::Ins);
  WAIT_FOR(s, "Enter unique printer ID");
  s.sendKeys("SCR");  // a full field is left by itself
  WAIT_FOR(s, "Enter Printer name (description)");
  typeField(s, "To the screen");
  WAIT_FOR(s, "Enter the network printer number");
  s.sendKeys("9");
  // The fields in the order they stand on the screen: the browse flag beside the printer number,
  // the reset string, the output file, the three levels.
  WAIT_FOR(s, "Show screen reports (printer 9) in the viewer");
  s.sendKey(key::Enter);  // the browse flag stays N
  WAIT_FOR(s, "Enter the Printer reset sequence");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Enter a file to print reports to (.pdf gives a PDF, .csv a spreadsheet)");
  typeField(s, "screen.pdf");
  for (int i = 0; i < 9; ++i) s.sendKey(key::Enter);  // the strings, widths and lengths
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  ASSERT_TRUE(gone(s, "Printer setup/Configuration Utility")) << s.screenText();
  WAIT_FOR(s, "To the screen");

  s.sendKey(key::Enter);  // the new configuration is current
  WAIT_FOR(s, "Printer setup/Configuration Utility");
  s.sendKey(key::Down);
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Enter Printer name (description)");
  typeField(s, "Screen preview");
  s.sendKey(key::Esc);
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  ASSERT_TRUE(gone(s, "Printer setup/Configuration Utility")) << s.screenText();
  WAIT_FOR(s, "Screen preview");
  s.settle();
  EXPECT_EQ(tableRows(s.folder(), "prnlist", {"pcno", "printern", "outfile"}, {"prnlist0"}),
            (std::vector<std::string>{"CIT|0|", "HP|0|", "IBM|0|", "OTC|0|", "SCR|9|screen.pdf"}));

  s.sendKey(key::Del);
  WAIT_FOR(s, "O.K. to delete?");
  s.sendKey(key::Enter);
  ASSERT_TRUE(gone(s, "Screen preview")) << s.screenText();
  s.sendKey(key::Esc);
  ASSERT_TRUE(s.waitForText("Add/Change/Delete printer configuration data")) << s.screenText();
  exitFromMainMenu(s);
  EXPECT_EQ(tableRows(s.folder(), "prnlist", {"pcno"}, {"prnlist0"}),
            (std::vector<std::string>{"CIT", "HP", "IBM", "OTC"}));
}

}  // namespace
}  // namespace kv::test
