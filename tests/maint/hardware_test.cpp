// The hardware screens where they differ from the software ones (whose shared steps the software
// tests cover): the device form, its field numbers, the free-text maker, the device type and
// supplier lookups, and a device added from a system's list.
#include <gtest/gtest.h>

#include "maint/form_steps.h"
#include "maint/hardware.h"
#include "platform/keys.h"
#include "screen/runtime.h"
#include "store/file_access.h"
#include "support/data_fixture.h"
#include "support/form_golden.h"

namespace kv::test {
namespace {

using values::Value;

Value T(const char* text) { return Value(std::string(text)); }

FieldValues printer() {
  return {{"sys_no", T("SYS1")}, {"ser_no", T("S-1")},  {"prodname", T("Laser")}, {"dtype", T("PRN")},
          {"vendor", T("ACME")}, {"mfgr", T("Makers")}, {"scost", Value(300.0)}};
}

void onFirstRecord() {
  store::ZOF("hardwre", {"hardwre0"});
  ASSERT_TRUE(store::currentArea());
  ASSERT_TRUE(store::currentArea()->goTop());
}

// The device form against its golden: the supplier ("Purch From") and the maker ("H/W Vendor")
// where the software form has its registration and disk size.
TEST(HardwareFormTest, FormIsDrawnAsItsGoldenWithTheSupplierAndTheMaker) {
  DataFixture f;
  f.add("hardwre", {printer()});
  onFirstRecord();
  EXPECT_FALSE(f.runScreen([] { maint::EHARDWRE(maint::EditMode::Change, ""); }));
  EXPECT_EQ(drawnForm(f, 1, 5, 20, 73), R"(
╔═══════════════════════════════════════════════════════════════════╗
║                       Hardware Information                        ║
╟───────────────────────────────────────────────────────────────────╢
║ System ID........   SYS1                                          ║
║ Serial Number....══ S-1                                           ║
║ Reg Number.......                                                 ║
║ Device ..........   Laser                                         ║
║ Device Desc......                                                 ║
║ Device Type......   PRN                                           ║
║ Date Purchased...     /  /                                        ║
║ Warranty ExpDT...     /  /                                        ║
║ Vendor Support...                                                 ║
║ Purchase Cost....     300.00                                      ║
║ Purch From.......   ACME                                          ║
║ H/W Vendor.......   Makers                                        ║
║ Comments.........   Memo                                          ║
║                                                                   ║
║                                                                   ║
║                                                                   ║
╚═══════════════════════════════════════════════════════════════════╝
)");
}

TEST(HardwareEditTest, ChangesOneFieldAndWritesItOnAccept) {
  struct Case {
    int field;
    std::string typed;
    std::string column, expected;
  } cases[] = {
      {1, "S-9", "ser_no", "S-9"},
      {2, "REG-4", "reg_no", "REG-4"},
      {9, "45.5", "scost", "45.5"},
      {11, "Other Makers", "mfgr", "Other Makers"},  // free text: no list
  };
  for (const Case& c : cases) {
    DataFixture f;
    f.add("hardwre", {printer()});
    onFirstRecord();
    pickField(f, c.field);
    f.keys().type(c.typed).press(key::Enter);
    acceptChanges(f);
    ASSERT_TRUE(f.runScreen([] { maint::EHARDWRE(maint::EditMode::Change, ""); })) << c.column;
    EXPECT_FALSE(f.saw("Vendor Table")) << c.column;
    store::closeAllTables();
    EXPECT_EQ(f.rows("hardwre", {c.column}), std::vector<std::string>{c.expected}) << c.column;
  }
}

TEST(HardwareLookupTest, ADeviceTypeTypedInSmallLettersIsStoredInCapitals) {
  // Enter takes the record the list stands on; Esc after an exact match keeps the code as typed.
  for (int listKey : {key::Enter, key::Esc}) {
    DataFixture f;
    f.add("htype", {{{"htype", T("MON")}}, {{"htype", T("PC")}}, {{"htype", T("PCX")}}});
    f.add("hardwre", {printer()});
    onFirstRecord();
    pickField(f, 5);
    f.keys().type("pc").press(key::Enter);
    f.keys().press(listKey);
    acceptChanges(f);
    ASSERT_TRUE(f.runScreen([] { maint::EHARDWRE(maint::EditMode::Change, ""); })) << listKey;
    EXPECT_TRUE(f.saw("Hardware Type File"));
    EXPECT_FALSE(f.saw("Not on file. Add it?"));
    store::closeAllTables();
    EXPECT_EQ(f.rows("hardwre", {"dtype"}), std::vector<std::string>{"PC"}) << listKey;
  }
}

TEST(HardwareLookupTest, InANewDeviceNoGoesBackToTheTypeField) {
  DataFixture f;
  f.add("htype", {{{"htype", T("PC")}}});
  f.keys().type("S-1").press(key::Enter).press(key::Enter).press(key::Enter).press(key::Enter);
  f.keys().type("xx").press(key::Enter);  // not on file: the list ends at once
  f.keys().press(key::Esc).type("N");     // the question cannot be left with Esc
  bool keyBarDuringQuestion = true;
  f.sh.terminal.onPresent = [&](const platform::ScreenBuffer&) {
    if (f.row(15).find("Not on file. Add it?") != std::string::npos)
      keyBarDuringQuestion = f.row(24).find_first_not_of(' ') != std::string::npos;
  };
  EXPECT_FALSE(f.runScreen([] { maint::EHARDWRE(maint::EditMode::Add, ""); }));  // waits in the type field
  EXPECT_TRUE(f.saw("Not on file. Add it?"));
  EXPECT_FALSE(f.sh.sound.played.empty());
  EXPECT_FALSE(keyBarDuringQuestion);
  EXPECT_NE(f.row(23).find("Enter Device type or press enter for list"), std::string::npos);
  EXPECT_EQ(f.text(9, 27, 3), "XX ");
}

TEST(HardwareLookupTest, AnEmptyVendorTableOffersToAddTheSupplier) {
  // The lookup ends at once, before any list, with Esc as its last key: that is no exact match.
  // No restores the supplier as loaded and the field pick takes the field again.
  DataFixture f;
  f.add("hardwre", {printer()});
  onFirstRecord();
  pickField(f, 10);
  f.keys().type("Parts Co").press(key::Enter);
  f.keys().type("N");
  EXPECT_FALSE(f.runScreen([] { maint::EHARDWRE(maint::EditMode::Change, ""); }));  // waits in the supplier field
  EXPECT_TRUE(f.saw("Not on file. Add it?"));
  EXPECT_FALSE(f.saw("Vendor Table"));
  EXPECT_EQ(f.text(14, 27, 8), "ACME    ");
  EXPECT_NE(f.row(23).find("Enter the name of the Software vendor"), std::string::npos);
}

TEST(HardwareAddTest, ADeviceAddedFromASystemsListCarriesTheSystem) {
  DataFixture f;
  f.add("htype", {{{"htype", T("PC")}}});
  f.add("vendor", {{{"vendor", T("ACME")}}});
  // serial, reg, device, desc, type (+ list), 6-9, supplier (+ list), maker, comments
  f.keys().type("S-1").press(key::Enter).type("R-1").press(key::Enter).type("Tower").press(key::Enter);
  f.keys().press(key::Enter);
  f.keys().type("pc").press(key::Enter).press(key::Enter);
  for (int i = 0; i < 4; ++i) f.keys().press(key::Enter);
  f.keys().type("acme").press(key::Enter).press(key::Enter);
  f.keys().type("Makers").press(key::Enter);
  f.keys().press(key::Esc).type("A");
  f.keys().press(key::Esc);  // the system's device list
  ASSERT_TRUE(f.runScreen([] { maint::HARDWRE("SYS2           "); }));
  store::closeAllTables();
  EXPECT_EQ(f.rows("hardwre", {"sys_no", "ser_no", "prodname", "dtype", "vendor", "mfgr"}),
            std::vector<std::string>{"SYS2|S-1|Tower|PC|ACME|Makers"});
}

TEST(HardwareAddTest, TheBrowseResumesOnTheNewDevice) {
  DataFixture f;
  f.add("htype", {{{"htype", T("PC")}}});
  f.add("vendor", {{{"vendor", T("ACME")}}});
  f.add("hardwre", {{{"sys_no", T("SYS2")}, {"ser_no", T("S-A")}, {"prodname", T("Alpha")}},
                    {{"sys_no", T("SYS2")}, {"ser_no", T("S-G")}, {"prodname", T("Gamma")}}});
  f.keys().press(key::Ins);
  f.keys().type("S-B").press(key::Enter).press(key::Enter).type("Beta").press(key::Enter).press(key::Enter);
  f.keys().type("pc").press(key::Enter).press(key::Enter);
  for (int i = 0; i < 4; ++i) f.keys().press(key::Enter);
  f.keys().type("acme").press(key::Enter).press(key::Enter);
  f.keys().press(key::Enter).press(key::Esc).type("A");
  EXPECT_FALSE(f.runScreen([] { maint::HARDWRE("SYS2           "); }));  // waits in the browse again
  int row = -1;
  std::size_t col = std::string::npos;
  for (int r = 5; r < 19 && col == std::string::npos; ++r)
    if ((col = f.row(r).find("S-B")) != std::string::npos) row = r;
  ASSERT_GE(row, 0);
  EXPECT_EQ(f.attr(row, static_cast<int>(col)), f.sh.screen.settings.number(screen::slot::HighlightAttr));
}

}  // namespace
}  // namespace kv::test
