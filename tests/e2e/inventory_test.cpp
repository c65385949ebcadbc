// The inventory as users work with it: a new user records a system with its software and
// hardware and renames it afterwards, and two workstations share one folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/kovasto_steps.h"
#include "e2e/vterm_session.h"
#include "platform/keys.h"
#include "support/cli_run.h"

namespace kv::test {
namespace {

TEST(Inventory, NewUserRecordsASystemWithSoftwareAndHardwareAndRenamesIt) {
  VtermSession s;
  ASSERT_NO_FATAL_FAILURE(answerFirstStart(s, "Acme Widgets"));

  // "System File": the empty file starts with a new system.
  s.sendKey(key::Enter);
  WAIT_FOR(s, "System Information");
  WAIT_FOR(s, "Enter the System Identification");
  typeField(s, "srv1");
  s.sendKey(key::PgDn);
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");

  // Its software list is empty and starts with a new record.
  WAIT_FOR(s, "Software Information");
  WAIT_FOR(s, "Enter the Software Registration Number");
  typeField(s, "R-100");
  typeField(s, "Word");
  typeField(s, "Writer");
  typeField(s, "wp");
  WAIT_FOR(s, "Not on file. Add it?");
  s.sendKey(key::Enter);  // Yes
  WAIT_FOR(s, "Enter type of hardware or software");
  s.sendKey(key::Enter);  // the code as typed
  typeField(s, "Word processing");
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  WAIT_FOR(s, "Enter Program type or press enter for list");
  s.sendKey(key::Enter);  // now on file: the list opens on it
  WAIT_FOR(s, "Software Type File");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "C - Commerical");
  s.sendKeys("C");
  WAIT_FOR(s, "Enter Program Version or Release level");
  enters(s, 7);  // version to disk size
  WAIT_FOR(s, "Enter the name of the Software vendor");
  typeField(s, "acme");
  WAIT_FOR(s, "Not on file. Add it?");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Vendor Table Maintenance");
  WAIT_FOR(s, "Enter a Vendor code or press enter for a list");
  s.sendKey(key::PgDn);  // the code as typed
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  WAIT_FOR(s, "Enter the name of the Software vendor");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Vendor Table");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Word Wrap On");  // the comments
  s.sendKeys("Bought with the server");
  s.sendKey(key::Esc);
  WAIT_FOR(s, "Memo Action");
  s.sendKeys("A");
  ASSERT_TRUE(gone(s, "Memo Action")) << s.screenText();
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");

  // A second program with the type and vendor now on file.
  WAIT_FOR(s, "Software Records File");
  s.sendKey(key::Ins);
  ASSERT_NO_FATAL_FAILURE(enterSoftware(
      s, {.serial = "R-200", .name = "Calc", .desc = "Sheets", .type = "wp", .kind = 'S', .vendor = "acme"}));
  s.sendKey(key::Esc);

  // Then its hardware list, empty as well, with a device type added on the spot.
  WAIT_FOR(s, "Hardware Information");
  ASSERT_NO_FATAL_FAILURE(enterHardware(
      s, {.serial = "H-1", .name = "Tower", .type = "pc", .typeDescription = "Personal computer", .vendor = "acme"}));
  s.sendKey(key::Esc);

  // Back in the system file: rename the system.
  WAIT_FOR(s, "System File");
  ASSERT_TRUE(gone(s, "Hardware Records File")) << s.screenText();
  WAIT_FOR(s, "SRV1");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "UpAr/DnAr=Previous/Next");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Enter the System Identification");
  typeField(s, "srv9");
  WAIT_FOR(s, "UpAr/DnAr=Previous/Next");
  s.sendKey(key::Esc);
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  WAIT_FOR(s, "SRV9");
  s.sendKey(key::Esc);  // leaves the system file
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  ASSERT_NO_FATAL_FAILURE(exitFromMainMenu(s));

  EXPECT_EQ(tableRows(s.folder(), "system", {"sys_no"}), std::vector<std::string>{"SRV9"});
  EXPECT_EQ(tableRows(s.folder(), "softwre", {"sys_no"}), (std::vector<std::string>{"SRV9", "SRV9"}));
  EXPECT_EQ(tableRows(s.folder(), "softwre", {"ptype"}), (std::vector<std::string>{"WP", "WP"}));
  EXPECT_EQ(tableRows(s.folder(), "softwre", {"comments"}), (std::vector<std::string>{"Bought with the server", ""}));
  EXPECT_EQ(tableRows(s.folder(), "hardwre", {"sys_no"}), std::vector<std::string>{"SRV9"});
  EXPECT_EQ(tableRows(s.folder(), "types", {"mtype"}), std::vector<std::string>{"WP"});
  EXPECT_EQ(tableRows(s.folder(), "htype", {"htype"}), std::vector<std::string>{"PC"});

  // A script finds the folder the screens made healthy, and reads back what was typed.
  const std::string folder = s.folder().string();
  RunResult check = runKovasto({"--data", folder, "--check"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("0 with problems, 0 not checked"), std::string::npos) << check.out;
  RunResult exported = runKovasto({"--data", folder, "--export", "softwre"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  const std::string& csv = exported.out;
  EXPECT_EQ(csv.rfind("sys_no,", 0), 0u) << csv;  // the header row first
  EXPECT_NE(csv.find("SRV9,R-100,Word,Writer,WP,C,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Bought with the server"), std::string::npos) << csv;
}

TEST(Inventory, ASecondStationsDeleteOfARecordAlreadyDeletedIsRefused) {
  VtermSession a(station("alice"));
  ASSERT_TRUE(atMainMenu(a)) << a.screenText();  // the tables are created by now
  // two software records, written as a third station would
  auto software = [](const char* product) {
    return FieldValues{{"sys_no", values::Value(std::string("SRV1"))},
                       {"prodname", values::Value(std::string(product))}};
  };
  ASSERT_NO_FATAL_FAILURE(
      addRecords(a.folder(), "softwre", {"softwre0", "softwre1"}, {software("Calc"), software("Word")}));

  VtermSession b(station("bob", a.folder()));
  ASSERT_TRUE(atMainMenu(b)) << b.screenText();

  for (VtermSession* s : {&a, &b}) {
    s->sendKey(key::Down);
    ASSERT_TRUE(s->waitForText("Add/Change/Delete Software Records")) << s->screenText();
    s->sendKey(key::Enter);
    ASSERT_TRUE(s->waitForText("Software Records File")) << s->screenText();
    ASSERT_TRUE(s->waitForText("Calc")) << s->screenText();  // highlighted: the first record
  }
  a.sendKey(key::Del);
  WAIT_FOR(a, "O.K. to delete?");
  a.sendKey(key::Enter);
  ASSERT_TRUE(gone(a, "Calc")) << a.screenText();

  b.sendKey(key::Del);
  WAIT_FOR(b, "Already deleted by another workstation");
  EXPECT_EQ(b.screenText().find("O.K. to delete?"), std::string::npos);
  EXPECT_EQ(tableRows(a.folder(), "softwre", {"prodname"}), std::vector<std::string>{"Word"});
}

}  // namespace
}  // namespace kv::test
