// The system screens: the browse with its dependent-record checks, and the add and change screen
// with its field pick, the software and hardware positions, the rename of a system number in
// the system's records and the lock held through a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maint/system.h"
#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/file_access.h"
#include "support/data_fixture.h"
#include "support/form_golden.h"
#include "table/engine.h"
#include "table/field.h"

namespace kv::test {
namespace {

using values::Value;

Value text(const char* s) { return Value(std::string(s)); }

FieldValues systemRecord(const char* number) { return {{"sys_no", text(number)}, {"name", text("Pat")}}; }
FieldValues owned(const char* number, const char* product) {
  return {{"sys_no", text(number)}, {"prodname", text(product)}};
}

// Puts the system table, open at the top level, on the system with that number, as the browse
// leaves it for the change screen. In single-user mode it is opened for exclusive use: close it
// (store::closeAllTables) before reading a table back.
void onSystem(const std::string& number) {
  store::ZOF("system", {"system01"});
  table::WorkArea* a = store::area("SYSTEM");
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->seek(table::upperAscii(number)));
  ASSERT_TRUE(a->found()) << number;
}

// Whether another station could lock the system record with that record number now.
bool otherStationCanLock(DataFixture& f, std::uint32_t recno) {
  OtherStation other(f);
  table::WorkArea* a = other.openAt("system", recno);
  return a && a->lockRecord().isOk();
}

const char kRefused[] = "Cannot access this option until your changes have been accepted";

TEST(SystemScreen, EscOnTheFirstFieldOfANewSystemWritesNothing) {
  DataFixture f;
  f.keys().type("new").press(key::Esc);
  ASSERT_TRUE(f.runScreen([] { EXPECT_TRUE(maint::ESYSTEM(maint::EditMode::Add)); }));
  EXPECT_TRUE(f.rows("system", {"sys_no"}).empty());
  EXPECT_FALSE(f.saw("Action"));
  EXPECT_EQ(f.row(2).find("System Information"), std::string::npos);  // the window closed
}

TEST(SystemScreen, AddingWritesTheSystemThenOpensItsSoftwareThenItsHardware) {
  DataFixture f;
  std::vector<std::string> forms;  // the entry forms in the order they first appeared
  f.sh.terminal.onPresent = [&](const platform::ScreenBuffer& b) {
    for (const char* title : {"Software Information", "Hardware Information"})
      if (b.rowText(2).find(title) != std::string::npos && (forms.empty() || forms.back() != title))
        forms.push_back(title);
  };
  f.keys().type("new1").press(key::Enter).type("S-1").press(key::PgDn).type("A");
  // Cancels the first record of the new system's empty software and then hardware list; typed
  // later, as the hardware list would end at once on an Esc typed ahead.
  f.keys().press(key::Esc).after(1000).press(key::Esc);
  ASSERT_TRUE(f.runScreen([] { EXPECT_TRUE(maint::ESYSTEM(maint::EditMode::Add)); }));
  EXPECT_EQ(f.rows("system", {"sys_no", "sys_ser"}), std::vector<std::string>{"NEW1|S-1"});
  EXPECT_EQ(forms, (std::vector<std::string>{"Software Information", "Hardware Information"}));
}

TEST(SystemScreen, EscInTheFieldPickOfAnUnchangedSystemClosesWithoutAskingAndUnlocks) {
  DataFixture f;
  f.networkMode();
  f.add("system", {systemRecord("abc")});
  onSystem("abc");
  f.keys().press(key::Down).press(key::Enter).press(key::Enter).press(key::Esc);  // a field left unchanged
  ASSERT_TRUE(f.runScreen([] { EXPECT_TRUE(maint::ESYSTEM(maint::EditMode::Change)); }));
  EXPECT_FALSE(f.saw("Action"));
  EXPECT_TRUE(otherStationCanLock(f, 1));
}

TEST(SystemScreen, TheRecordStaysLockedThroughTheChangeAndTheSoftwareAndHardwareScreens) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* form;  // the form the user is in at the end
  } cases[] = {
      {"field pick", {}, "System Information"},
      {"software", {key::End, key::Up, key::Enter}, "Software Information"},
      {"hardware", {key::End, key::Enter}, "Hardware Information"},
  };
  for (const Case& c : cases) {
    DataFixture f;
    f.networkMode();
    f.add("system", {systemRecord("other"), systemRecord("abc")});
    onSystem("abc");
    for (int k : c.keys) f.keys().press(k);
    EXPECT_FALSE(f.runScreen([] { maint::ESYSTEM(maint::EditMode::Change); })) << c.what;  // the user is still there
    EXPECT_NE(f.row(2).find(c.form), std::string::npos) << c.what;
    EXPECT_FALSE(otherStationCanLock(f, 2)) << c.what;
    EXPECT_TRUE(otherStationCanLock(f, 1)) << c.what;
  }
}

TEST(SystemScreen, PickingSoftwareOrHardwareWithPendingChangesIsRefusedAndTheChangesStay) {
  struct Case {
    int upKeys;  // from the last position: 1 software, 0 hardware
    const char* form;
  } cases[] = {{1, "Software Information"}, {0, "Hardware Information"}};
  for (const Case& c : cases) {
    DataFixture f;
    f.add("system", {systemRecord("abc")});
    onSystem("abc");
    f.keys().press(key::Down).press(key::Down).press(key::Enter).type("Changed").press(key::Enter);
    f.keys().press(key::End);
    for (int i = 0; i < c.upKeys; ++i) f.keys().press(key::Up);
    f.keys().press(key::Enter);  // refused; the box goes after its time
    f.keys().press(key::Esc).type("A");
    ASSERT_TRUE(f.runScreen([] { EXPECT_TRUE(maint::ESYSTEM(maint::EditMode::Change)); })) << c.form;
    EXPECT_TRUE(f.saw(kRefused)) << c.form;
    EXPECT_FALSE(f.saw(c.form));
    store::closeAllTables();
    EXPECT_EQ(f.rows("system", {"sys_no", "desc"}), std::vector<std::string>{"abc|Changed"});
  }
}

TEST(SystemScreen, RenamingASystemCarriesItsSoftwareAndHardwareAlong) {
  struct Case {
    bool network;
    const char* from;
    const char* to;
    std::vector<std::string> systems, software, hardware;
  } cases[] = {
      // The new number begins with the old one; a system whose number begins with the old one
      // keeps its records.
      {false,
       "abc",
       "abc2",
       {"ABC2", "abcd", "lone"},
       {"ABC2|Word", "abcd|Draw", "ABC2|Calc"},
       {"ABC2|PC", "abcd|Mouse"}},
      {true, "abc", "xyz", {"XYZ", "abcd", "lone"}, {"XYZ|Word", "abcd|Draw", "XYZ|Calc"}, {"XYZ|PC", "abcd|Mouse"}},
      // The number of another system: the screen takes it, and the records go with it.
      {false,
       "abc",
       "abcd",
       {"ABCD", "abcd", "lone"},
       {"ABCD|Word", "abcd|Draw", "ABCD|Calc"},
       {"ABCD|PC", "abcd|Mouse"}},
      {true, "lone", "solo", {"abc", "abcd", "SOLO"}, {"abc|Word", "abcd|Draw", "abc|Calc"}, {"abc|PC", "abcd|Mouse"}},
  };
  for (const Case& c : cases) {
    DataFixture f;
    if (c.network) f.networkMode();
    f.add("system", {systemRecord("abc"), systemRecord("abcd"), systemRecord("lone")});
    f.add("softwre", {owned("abc", "Word"), owned("abcd", "Draw"), owned("abc", "Calc")});
    f.add("hardwre", {owned("abc", "PC"), owned("abcd", "Mouse")});
    onSystem(c.from);
    f.keys().press(key::Enter).type(c.to).press(key::Enter).press(key::Esc).type("A");
    ASSERT_TRUE(f.runScreen([] { EXPECT_TRUE(maint::ESYSTEM(maint::EditMode::Change)); })) << c.to;
    EXPECT_EQ(store::ZPROCDEPTH(), 0);
    store::closeAllTables();
    EXPECT_EQ(f.rows("system", {"sys_no"}), c.systems) << c.to;
    EXPECT_EQ(f.rows("softwre", {"sys_no", "prodname"}), c.software) << c.to;
    EXPECT_EQ(f.rows("hardwre", {"sys_no", "prodname"}), c.hardware) << c.to;
  }
}

TEST(SystemBrowse, DeletingASystemThatOwnsRecordsIsRefused) {
  struct Case {
    bool software, hardware;
    const char* refusal;  // "" when the system is deleted
  } cases[] = {
      {true, true, "You have records in the Software that need to be deleted first"},
      {false, true, "You have records in the Hardware that need to be deleted first"},
      {false, false, ""},
  };
  for (const Case& c : cases) {
    DataFixture f;
    f.add("system", {systemRecord("abc")});
    if (c.software) f.add("softwre", {owned("abc", "Word")});
    if (c.hardware) f.add("hardwre", {owned("ABC", "PC")});
    f.keys().press(key::Del);
    if (!*c.refusal) f.keys().press(key::Enter);  // "O.K. to delete?" Yes
    f.keys().press(key::Esc);
    // An emptied browse starts an Add by itself: leave it.
    if (!*c.refusal) f.keys().press(key::Esc);
    ASSERT_TRUE(f.runScreen([] { maint::SYSTEM(); })) << c.refusal;
    if (*c.refusal) {
      EXPECT_TRUE(f.saw(c.refusal));
      EXPECT_FALSE(f.saw("O.K. to delete?"));
      EXPECT_EQ(f.rows("system", {"sys_no"}), std::vector<std::string>{"abc"});
    } else {
      EXPECT_TRUE(f.saw("O.K. to delete?"));
      EXPECT_TRUE(f.rows("system", {"sys_no"}).empty());
    }
    EXPECT_EQ(store::area("SYSTEM"), nullptr);  // closed on the way out
  }
}

TEST(SystemBrowse, TheOrderChosenInTheBrowseStaysAfterAChange) {
  DataFixture f;
  f.add("system", {{{"sys_no", text("a1")}, {"name", text("Zed")}}, {{"sys_no", text("b2")}, {"name", text("Amy")}}});
  f.keys().press(key::F10).press(key::End).press(key::Enter);   // "Select Key": the name
  f.keys().press(key::Home).press(key::Enter).press(key::Esc);  // changes nothing in Amy's system
  f.keys().press(key::Home);
  EXPECT_FALSE(f.runScreen([] { maint::SYSTEM(); }));  // the browse waits again
  // The first browse's record rows start at row 10.
  EXPECT_NE(f.row(10).find("b2"), std::string::npos) << f.row(10);
  EXPECT_NE(f.row(11).find("a1"), std::string::npos) << f.row(11);
}

// The drawn form against its golden; the colours, which the text cannot show, as properties:
// lines in the frame colour, labels in the message colour, values in the standard colour.
TEST(SystemScreen, FormIsDrawnAsItsGoldenInTheFormColours) {
  DataFixture f;
  f.add("system", {{{"sys_no", text("abc")},
                    {"state", text("NY")},
                    {"zip", text("10001")},
                    {"priphone", Value(5551234567.0)},
                    {"priext", Value(12)}}});
  onSystem("abc");
  EXPECT_FALSE(f.runScreen([] { maint::ESYSTEM(maint::EditMode::Change); }));  // stops in the field pick
  EXPECT_EQ(drawnForm(f, 1, 4, 19, 74), R"(
╔═════════════════════════════════════════════════════════════════════╗
║                         System Information                          ║
╟─────────────────────────────────────────────────────────────────────╢
║ System Id......══ abc                                               ║
║ Serial Number..                                                     ║
║ Desc...........                                                     ║
╟─────────────────────────────────────────────────────────────────────╢
║ Name...........                                                     ║
║ Address........                                                     ║
║                                                                     ║
║ City...........                                                     ║
║ State..........   NY   Zip...  10001                                ║
║ Primary Phone..   (555) 123-4567   Ext....    12                    ║
║ Alt Phone......   (   )    -   0   Ext....     0                    ║
╟─────────────────────────────────────────────────────────────────────╢
║ Software.......   File                                              ║
║                                                                     ║
║ Hardware.......   File                                              ║
╚═════════════════════════════════════════════════════════════════════╝
)");
  const screen::Settings& s = f.sh.screen.settings;
  const auto frame = screen::attrOf(s.text(screen::slot::FrameColour));
  const auto message = screen::attrOf(s.text(screen::slot::MessageColour));
  const auto standard = screen::attrOf(s.text(screen::slot::StandardColour));
  for (int r : {3, 7, 15})
    for (int c : {4, 40, 74}) EXPECT_EQ(f.attr(r, c), frame) << r << "," << c;
  for (auto [r, c] : {std::pair{2, 30}, {4, 6}, {12, 29}, {13, 41}, {16, 6}})
    EXPECT_EQ(f.attr(r, c), message) << r << "," << c;
  for (auto [r, c] : {std::pair{4, 21}, {4, 24}, {12, 37}, {13, 24}, {13, 50}, {16, 24}})
    EXPECT_EQ(f.attr(r, c), standard) << r << "," << c;
}

}  // namespace
}  // namespace kv::test
