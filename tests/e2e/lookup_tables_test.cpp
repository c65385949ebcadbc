// The vendor table as users keep it: one user adds, finds, scrolls, changes and deletes
// vendors; two workstations on one folder meet at a vendor that one of them is changing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/kovasto_steps.h"
#include "e2e/vterm_session.h"
#include "platform/keys.h"

namespace kv::test {
namespace {

// From the vendor browse out of the program: the browse, the Tables pull-down, the menu bar.
void leaveProgram(VtermSession& s) {
  s.sendKey(key::Esc);
  ASSERT_TRUE(s.waitForText("Add/Change/Delete items in the Vendor  Table")) << s.screenText();
  exitFromMainMenu(s);
}

// The vendor table as another station reads it: "code|full name" of every visible record in
// the order of vendor01.
std::vector<std::string> vendors(const std::filesystem::path& folder) {
  return tableRows(folder, "vendor", {"vendor", "vendname"}, {"vendor01"});
}

// The row of the screen that shows text, -1 when none does.
int rowOf(const VtermSession& s, std::string_view text) {
  for (int r = 0; r < 25; ++r)
    if (s.rowText(r).find(text) != std::string::npos) return r;
  return -1;
}

TEST(VendorTable, AddFindScrollChangeAndDelete) {
  VtermSession s;
  ASSERT_NO_FATAL_FAILURE(answerFirstStart(s, "Acme Widgets"));
  openVendorTable(s);

  // The empty table starts with a new vendor by itself.
  WAIT_FOR(s, "Vendor Table Maintenance");
  WAIT_FOR(s, "Enter a Vendor code or press enter for a list");
  typeField(s, "IBM");
  typeField(s, "Big Blue");
  ASSERT_NO_FATAL_FAILURE(saveVendorForm(s));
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
  ASSERT_NO_FATAL_FAILURE(saveVendorForm(s));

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
  VtermSession a(station("alice"));
  ASSERT_TRUE(atMainMenu(a)) << a.screenText();  // the tables are created by now
  // a vendor, written as a third station would
  ASSERT_NO_FATAL_FAILURE(addRecords(
      a.folder(), "vendor", {"vendor01"},
      {{{"vendor", values::Value(std::string("ACME"))}, {"vendname", values::Value(std::string("Acme Inc"))}}}));
  VtermSession b(station("bob", a.folder()));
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
  ASSERT_NO_FATAL_FAILURE(saveVendorForm(a));
  WAIT_FOR(a, "Acme Corporation");

  b.sendKey(key::Home);  // the browse reads the record again as it repaints
  WAIT_FOR(b, "Acme Corporation");
  b.sendKey(key::Enter);
  WAIT_FOR(b, "Vendor Table Maintenance");
  WAIT_FOR(b, "Enter a Vendor code or press enter for a list");
  b.sendKey(key::Enter);
  typeField(b, "Acme Corp.");
  ASSERT_NO_FATAL_FAILURE(saveVendorForm(b));
  WAIT_FOR(b, "Acme Corp.");

  for (VtermSession* s : {&a, &b}) leaveProgram(*s);
  EXPECT_EQ(vendors(a.folder()), std::vector<std::string>{"ACME|Acme Corp."});
}

}  // namespace
}  // namespace kv::test
