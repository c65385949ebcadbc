// The vendor table as users keep it: one user adds, finds, scrolls, changes and deletes
// vendors; two workstations on one folder meet at a vendor that one of them is changing.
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

#define WAIT_FOR(session, text) ASSERT_TRUE((session).waitForText(text)) << (session).screenText()

const std::string kConfig = "Acme Widgets" + std::string(18, ' ') + "3;0>1<Y\x1a";

bool atMainMenu(VtermSession& s) {
  return s.waitForTextAt(22, 62, "[F10] Alt Index") && s.waitForTextAt(2, 1, " System File") &&
         s.waitForText("Add/Change/Delete System Records");
}

void typeField(VtermSession& s, std::string_view text) {
  s.sendKeys(text);
  s.sendKey(key::Enter);
}

bool gone(VtermSession& s, std::string_view text) {
  return s.waitUntil([&] { return s.screenText().find(text) == std::string::npos; });
}

// From the main menu to the vendor browse: the first pull-down closed, "Tables" and "Vendor
// Table" by their hot letters.
void openVendorTable(VtermSession& s) {
  s.sendKey(key::Esc);
  ASSERT_TRUE(gone(s, "Add/Change/Delete System Records")) << s.screenText();
  s.sendKeys("t");
  ASSERT_TRUE(s.waitForTextAt(2, 39, " Vendor Table")) << s.screenText();
  s.sendKeys("v");
}

// From the vendor browse out of the program: the browse, the Tables pull-down, the menu bar.
void leaveProgram(VtermSession& s) {
  s.sendKey(key::Esc);
  ASSERT_TRUE(s.waitForText("Add/Change/Delete items in the Vendor  Table")) << s.screenText();
  s.sendKey(key::Esc);
  s.sendKey(key::Esc);
  ASSERT_TRUE(s.waitForTextAt(15, 5, "┌►Exit?◄┐")) << s.screenText();
  s.sendKey(key::Enter);
  ASSERT_EQ(s.waitForExit(), 0);
}

// The vendor table as another station reads it: "code|full name" of every visible record in
// the order of vendor01.
std::vector<std::string> vendors(const std::filesystem::path& folder) {
  table::Engine engine(platform::posixFileSystem());
  table::OpenOptions options;
  options.shared = true;
  options.indexes = store::indexSpecs({"vendor01"});
  table::WorkArea* a = nullptr;
  std::vector<std::string> out;
  const table::Status s = engine.open((folder / "vendor").string(), options, &a);
  EXPECT_TRUE(s) << s.message();
  if (!s) return out;
  auto trimmed = [&](const char* field) {
    std::string v = a->value(field).text();
    return v.erase(v.find_last_not_of(' ') + 1);
  };
  for (table::Status m = a->goTop(); m && !a->eof(); m = a->skip(1))
    out.push_back(trimmed("vendor") + "|" + trimmed("vendname"));
  return out;
}

// The row of the screen that shows text, -1 when none does.
int rowOf(const VtermSession& s, std::string_view text) {
  for (int r = 0; r < 25; ++r)
    if (s.rowText(r).find(text) != std::string::npos) return r;
  return -1;
}

TEST(VendorTable, AddFindScrollChangeAndDelete) {
  VtermSession s;
  ASSERT_TRUE(s.waitForTextAt(11, 30, "Initial Installation")) << s.screenText();
  typeField(s, "Acme Widgets");
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  openVendorTable(s);

  // The empty table starts with a new vendor by itself.
  WAIT_FOR(s, "Vendor Table Maintenance");
  WAIT_FOR(s, "Enter a Vendor code or press enter for a list");
  typeField(s, "IBM");
  typeField(s, "Big Blue");
  s.sendKey(key::PgDn);
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  ASSERT_TRUE(gone(s, "Vendor Table Maintenance")) << s.screenText();
  WAIT_FOR(s, "Vendor Table");
  WAIT_FOR(s, "Big Blue");

  s.sendKey(key::Ins);
  WAIT_FOR(s, "Vendor Table Maintenance");
  typeField(s, "acme");
  typeField(s, "Acme Inc");
  typeField(s, "1 Main Street");
  typeField(s, "");
  typeField(s, "Springfield");
  WAIT_FOR(s, "Enter State");
  s.sendKeys("il");  // a full field is left by itself
  WAIT_FOR(s, "Enter ZIP Code");
  typeField(s, "62701");
  WAIT_FOR(s, "Enter Phone Number");
  s.sendKeys("5551234567");
  if (!s.waitForText("Re-Try", 500)) s.sendKey(key::Enter);  // a full picture may end the field itself
  WAIT_FOR(s, "Re-Try");
  EXPECT_NE(rowOf(s, "IL"), -1) << "the state is kept in capitals";
  s.sendKeys("A");
  ASSERT_TRUE(gone(s, "Vendor Table Maintenance")) << s.screenText();
  WAIT_FOR(s, "Acme Inc");

  // Sideways to the last column: the new vendor's phone through its picture.
  for (int i = 0; i < 8; ++i) s.sendKey(key::Right);
  WAIT_FOR(s, "Phone Number");
  WAIT_FOR(s, "(555) 123-4567");
  EXPECT_EQ(rowOf(s, "Full name of Vendor"), -1) << s.screenText();
  s.settle();
  const int plain = s.attrAt(rowOf(s, "62701") + 1, 10);  // IBM's row, below the new vendor

  // Searching by the code shows the page from IBM, highlighted.
  s.sendKeys("ibm");
  s.sendKey(key::Enter);
  ASSERT_TRUE(gone(s, "62701")) << s.screenText();
  s.settle();
  EXPECT_EQ(rowOf(s, "(   )    -   0"), 10) << "the first record row of the first browse level" << s.screenText();
  const int highlighted = s.attrAt(10, 10);
  EXPECT_NE(highlighted, plain);

  // Change the highlighted vendor (still IBM).
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Vendor Table Maintenance");
  WAIT_FOR(s, "Big Blue");
  s.sendKey(key::Enter);  // the code stays
  typeField(s, "International Business Machines");
  s.sendKey(key::PgDn);
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  ASSERT_TRUE(gone(s, "Vendor Table Maintenance")) << s.screenText();

  // Back to the first column and delete the first vendor, ACME.
  s.sendKey(key::CtrlLeft);
  WAIT_FOR(s, "International Business Machines");
  s.sendKey(key::Home);
  s.settle();
  ASSERT_NE(rowOf(s, "Acme Inc"), -1) << s.screenText();
  EXPECT_EQ(s.attrAt(rowOf(s, "Acme Inc"), 10), highlighted) << s.screenText();
  s.sendKey(key::Del);
  WAIT_FOR(s, "O.K. to delete?");
  s.sendKey(key::Enter);
  ASSERT_TRUE(gone(s, "Acme Inc")) << s.screenText();
  WAIT_FOR(s, "International Business Machines");

  leaveProgram(s);
  EXPECT_EQ(vendors(s.folder()), std::vector<std::string>{"IBM|International Business Machines"});
}

TEST(VendorTable, ASecondStationWaitsForTheVendorTheFirstIsChanging) {
  SessionOptions first;
  first.files["KOVA.CNF"] = kConfig;
  first.env["USER"] = "alice";
  VtermSession a(first);
  ASSERT_TRUE(atMainMenu(a)) << a.screenText();  // the tables are created by now
  {  // a vendor, written as a third station would
    table::Engine engine(platform::posixFileSystem());
    table::OpenOptions options;
    options.shared = true;
    options.indexes = store::indexSpecs({"vendor01"});
    table::WorkArea* w = nullptr;
    ASSERT_TRUE(engine.open((a.folder() / "vendor").string(), options, &w));
    ASSERT_TRUE(w->appendBlank());
    ASSERT_TRUE(w->put("vendor", values::Value(std::string("ACME"))));
    ASSERT_TRUE(w->put("vendname", values::Value(std::string("Acme Inc"))));
    ASSERT_TRUE(w->write());
    ASSERT_TRUE(w->unlockRecord());
  }
  SessionOptions second;
  second.folder = a.folder();
  second.env["USER"] = "bob";
  VtermSession b(second);
  ASSERT_TRUE(atMainMenu(b)) << b.screenText();

  for (VtermSession* s : {&a, &b}) {
    openVendorTable(*s);
    ASSERT_TRUE(s->waitForText("Acme Inc")) << s->screenText();
  }
  a.sendKey(key::Enter);  // alice changes ACME and holds its lock meanwhile
  WAIT_FOR(a, "Vendor Table Maintenance");
  WAIT_FOR(a, "Enter a Vendor code or press enter for a list");

  b.sendKey(key::Enter);
  WAIT_FOR(b, "Waiting to lock record in file. Please wait...");
  // Ten further attempts one second apart.
  ASSERT_TRUE(b.waitForText("This record is locked by another workstation. Please try again later", 20000))
      << b.screenText();
  ASSERT_TRUE(gone(b, "This record is locked")) << b.screenText();
  EXPECT_EQ(rowOf(b, "Vendor Table Maintenance"), -1) << b.screenText();
  WAIT_FOR(b, "Acme Inc");  // back in the browse

  a.sendKey(key::Enter);
  typeField(a, "Acme Corporation");
  a.sendKey(key::PgDn);
  WAIT_FOR(a, "Re-Try");
  a.sendKeys("A");
  ASSERT_TRUE(gone(a, "Vendor Table Maintenance")) << a.screenText();
  WAIT_FOR(a, "Acme Corporation");

  b.sendKey(key::Home);  // the browse reads the record again as it repaints
  WAIT_FOR(b, "Acme Corporation");
  b.sendKey(key::Enter);
  WAIT_FOR(b, "Vendor Table Maintenance");
  WAIT_FOR(b, "Enter a Vendor code or press enter for a list");
  b.sendKey(key::Enter);
  typeField(b, "Acme Corp.");
  b.sendKey(key::PgDn);
  WAIT_FOR(b, "Re-Try");
  b.sendKeys("A");
  ASSERT_TRUE(gone(b, "Vendor Table Maintenance")) << b.screenText();
  WAIT_FOR(b, "Acme Corp.");

  for (VtermSession* s : {&a, &b}) leaveProgram(*s);
  EXPECT_EQ(vendors(a.folder()), std::vector<std::string>{"ACME|Acme Corp."});
}

}  // namespace
}  // namespace kv::test
