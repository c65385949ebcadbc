// The inventory as users work with it: a new user records a system with its software and
// hardware and renames it afterwards, and two workstations share one folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/vterm_session.h"
#include "platform/file.h"
#include "platform/keys.h"
#include "store/catalogue.h"
#include "table/engine.h"

namespace kv::test {
namespace {

// Waits for a text on the emulated screen; the screen goes into the failure message.
#define WAIT_FOR(session, text) ASSERT_TRUE((session).waitForText(text)) << (session).screenText()

bool atMainMenu(VtermSession& s) {
  return s.waitForTextAt(22, 62, "[F10] Alt Index") && s.waitForTextAt(2, 1, " System File") &&
         s.waitForText("Add/Change/Delete System Records");
}

void typeField(VtermSession& s, std::string_view text) {
  s.sendKeys(text);
  s.sendKey(key::Enter);
}

void enters(VtermSession& s, int n) {
  for (int i = 0; i < n; ++i) s.sendKey(key::Enter);
}

// The trimmed texts of one field of every visible record of a table in the folder.
std::vector<std::string> column(const std::filesystem::path& folder, const std::string& table,
                                const std::string& field) {
  table::Engine engine(platform::posixFileSystem());
  table::OpenOptions options;
  options.shared = true;
  table::WorkArea* a = nullptr;
  std::vector<std::string> out;
  const table::Status s = engine.open((folder / table).string(), options, &a);
  EXPECT_TRUE(s) << s.message();
  if (!s) return out;
  for (table::Status m = a->goTop(); m && !a->eof(); m = a->skip(1)) {
    std::string v = a->value(field).text();
    v.erase(v.find_last_not_of(' ') + 1);
    out.push_back(v);
  }
  return out;
}

TEST(Inventory, NewUserRecordsASystemWithSoftwareAndHardwareAndRenamesIt) {
  VtermSession s;
  ASSERT_TRUE(s.waitForTextAt(11, 30, "Initial Installation")) << s.screenText();
  typeField(s, "Acme Widgets");
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();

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
  ASSERT_TRUE(s.waitUntil([&] { return s.screenText().find("Memo Action") == std::string::npos; }))
      << s.screenText();
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");

  // A second program with the type and vendor now on file.
  WAIT_FOR(s, "Software Records File");
  s.sendKey(key::Ins);
  WAIT_FOR(s, "Enter the Software Registration Number");
  typeField(s, "R-200");
  typeField(s, "Calc");
  typeField(s, "Sheets");
  typeField(s, "wp");
  WAIT_FOR(s, "Software Type File");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "C - Commerical");
  s.sendKeys("S");
  WAIT_FOR(s, "Enter Program Version or Release level");
  enters(s, 7);
  WAIT_FOR(s, "Enter the name of the Software vendor");
  typeField(s, "acme");
  WAIT_FOR(s, "Vendor Table");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Word Wrap On");
  s.sendKey(key::Esc);  // no comments
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  WAIT_FOR(s, "Software Records File");
  s.sendKey(key::Esc);

  // Then its hardware list, empty as well.
  WAIT_FOR(s, "Hardware Information");
  WAIT_FOR(s, "Enter the Serial number for the device");
  typeField(s, "H-1");
  typeField(s, "");
  typeField(s, "Tower");
  typeField(s, "");
  typeField(s, "pc");
  WAIT_FOR(s, "Not on file. Add it?");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Enter type of hardware or software");
  s.sendKey(key::Enter);
  typeField(s, "Personal computer");
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  WAIT_FOR(s, "Enter Device type or press enter for list");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Hardware Type File");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Enter Date the device was purchased");
  enters(s, 4);  // dates, support, cost
  WAIT_FOR(s, "Enter the name of the Software vendor");
  typeField(s, "acme");
  WAIT_FOR(s, "Vendor Table");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Enter the name of the Manufacture");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Word Wrap On");
  s.sendKey(key::Esc);
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  WAIT_FOR(s, "Hardware Records File");
  s.sendKey(key::Esc);

  // Back in the system file: rename the system.
  WAIT_FOR(s, "System File");
  ASSERT_TRUE(s.waitUntil([&] { return s.screenText().find("Hardware Records File") == std::string::npos; }))
      << s.screenText();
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
  s.sendKey(key::Esc);
  s.sendKey(key::Esc);
  ASSERT_TRUE(s.waitForTextAt(15, 5, "┌►Exit?◄┐")) << s.screenText();
  s.sendKey(key::Enter);
  ASSERT_EQ(s.waitForExit(), 0);

  EXPECT_EQ(column(s.folder(), "system", "sys_no"), std::vector<std::string>{"SRV9"});
  EXPECT_EQ(column(s.folder(), "softwre", "sys_no"), (std::vector<std::string>{"SRV9", "SRV9"}));
  EXPECT_EQ(column(s.folder(), "softwre", "ptype"), (std::vector<std::string>{"WP", "WP"}));
  EXPECT_EQ(column(s.folder(), "softwre", "comments"), (std::vector<std::string>{"Bought with the server", ""}));
  EXPECT_EQ(column(s.folder(), "hardwre", "sys_no"), std::vector<std::string>{"SRV9"});
  EXPECT_EQ(column(s.folder(), "types", "mtype"), std::vector<std::string>{"WP"});
  EXPECT_EQ(column(s.folder(), "htype", "htype"), std::vector<std::string>{"PC"});
}

TEST(Inventory, ASecondStationsDeleteOfARecordAlreadyDeletedIsRefused) {
  SessionOptions first;
  first.files["KOVA.CNF"] = "Acme Widgets" + std::string(18, ' ') + "3;0>1<Y\x1a";
  first.env["USER"] = "alice";
  VtermSession a(first);
  ASSERT_TRUE(atMainMenu(a)) << a.screenText();  // the tables are created by now

  {  // two software records, written as a third station would
    table::Engine engine(platform::posixFileSystem());
    table::OpenOptions options;
    options.shared = true;
    table::WorkArea* w = nullptr;
    ASSERT_TRUE(engine.open((a.folder() / "softwre").string(), options, &w));
    ASSERT_TRUE(w->setIndexes(store::indexSpecs({"softwre0", "softwre1"})));
    for (const char* product : {"Calc", "Word"}) {
      ASSERT_TRUE(w->appendBlank());
      ASSERT_TRUE(w->put("sys_no", values::Value(std::string("SRV1"))));
      ASSERT_TRUE(w->put("prodname", values::Value(std::string(product))));
      ASSERT_TRUE(w->write());
      ASSERT_TRUE(w->unlockRecord());
    }
  }

  SessionOptions second;
  second.folder = a.folder();
  second.env["USER"] = "bob";
  VtermSession b(second);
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
  ASSERT_TRUE(a.waitUntil([&] { return a.screenText().find("Calc") == std::string::npos; })) << a.screenText();

  b.sendKey(key::Del);
  WAIT_FOR(b, "Already deleted by another workstation");
  EXPECT_EQ(b.screenText().find("O.K. to delete?"), std::string::npos);
  EXPECT_EQ(column(a.folder(), "softwre", "prodname"), std::vector<std::string>{"Word"});
}

}  // namespace
}  // namespace kv::test
