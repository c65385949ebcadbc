#include <gtest/gtest.h>

#include "maint/form_steps.h"
#include "maint/software.h"
#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/runtime.h"
#include "store/file_access.h"
#include "support/data_fixture.h"
#include "support/form_golden.h"
#include "table/engine.h"

namespace kv::test {
namespace {

using values::Value;

Value T(const char* text) { return Value(std::string(text)); }

// One software record of system SYS1, its program type WP and software type P.
FieldValues wordProcessor() {
  return {{"sys_no", T("SYS1")},
          {"reg_no", T("R-1")},
          {"prodname", T("Writer")},
          {"ptype", T("WP")},
          {"swtype", T("P")},
          {"scost", Value(12.5)},
          {"dtpurch", Value(*values::Date::fromYmd(1999, 3, 15))},
          {"vendor", T("ACME")},
          {"comments", T("Site licence")}};
}

// The software table open and on its first record, as the browse leaves it before a change.
void onFirstRecord() {
  store::ZOF("softwre", {"softwre0"});
  ASSERT_TRUE(store::currentArea());
  ASSERT_TRUE(store::currentArea()->goTop());
}

const std::vector<std::string> kColumns = {"sys_no",  "reg_no", "ptype",  "swtype",  "dtpurch",
                                           "regflag", "scost",  "vendor", "comments"};

// The drawn form against its golden; labels in the message colour and values in the standard
// colour as properties of every field row.
TEST(SoftwareFormTest, FormIsDrawnAsItsGoldenWithTheFieldPickOnFieldOne) {
  DataFixture f;
  f.add("softwre", {wordProcessor()});
  onFirstRecord();
  EXPECT_FALSE(f.runScreen([] { maint::ESOFTWRE(maint::EditMode::Change, ""); }));  // waits in the field pick
  EXPECT_EQ(drawnForm(f, 1, 5, 20, 73), R"(
╔═══════════════════════════════════════════════════════════════════╗
║                       Software Information                        ║
╟───────────────────────────────────────────────────────────────────╢
║ System ID........   SYS1                                          ║
║ Serial Number....══ R-1                                           ║
║ Program Name.....   Writer                                        ║
║ Program Desc.....                                                 ║
║ Program Type.....   WP                                            ║
║ S/W Type.........   P                                             ║
║ Version..........                                                 ║
║ Date Purchased...   03/15/99                                      ║
║ Warranty ExpDT...     /  /                                        ║
║ Vendor Support...                                                 ║
║ Registered.......                                                 ║
║ Purchase Cost....      12.50                                      ║
║ Disk Size........                                                 ║
║ S/W Vendor.......   ACME                                          ║
║ Comments.........   Memo                                          ║
║                                                                   ║
╚═══════════════════════════════════════════════════════════════════╝
)");
  const screen::Settings& s = f.sh.screen.settings;
  for (int r = 4; r <= 18; ++r) {
    EXPECT_EQ(f.attr(r, 7), screen::attrOf(s.text(screen::slot::MessageColour))) << r;
    EXPECT_EQ(f.attr(r, 27), screen::attrOf(s.text(screen::slot::StandardColour))) << r;
  }
  EXPECT_FALSE(f.saw("=Next Item"));  // no key bar when changing
}

TEST(SoftwareEditTest, ChangesOneFieldAndWritesItOnAccept) {
  struct Case {
    int field;
    std::string typed;
    bool enter;  // a field that typing fills ends by itself
    std::string column, expected;
  } cases[] = {
      {1, "R-9", true, "reg_no", "R-9"},
      {7, "122598", false, "dtpurch", "19981225"},
      {10, "y", false, "regflag", "Y"},
      {11, "7.25", false, "scost", "7.25"},  // the last decimal ends the field
      {12, "1.2MB", false, "dsksize", "1.2MB"},
  };
  for (const Case& c : cases) {
    DataFixture f;
    f.add("softwre", {wordProcessor()});
    onFirstRecord();
    pickField(f, c.field);
    f.keys().type(c.typed);
    if (c.enter) f.keys().press(key::Enter);
    acceptChanges(f);
    bool result = false;
    ASSERT_TRUE(f.runScreen([&] { result = maint::ESOFTWRE(maint::EditMode::Change, ""); })) << c.column;
    EXPECT_TRUE(result);
    store::closeAllTables();
    EXPECT_EQ(f.rows("softwre", {c.column}), std::vector<std::string>{c.expected}) << c.column;
  }
}

TEST(SoftwareEditTest, AnUnchangedEditEndsWithoutTheQuestion) {
  DataFixture f;
  f.add("softwre", {wordProcessor()});
  onFirstRecord();
  f.keys().press(key::Esc);
  ASSERT_TRUE(f.runScreen([] { maint::ESOFTWRE(maint::EditMode::Change, ""); }));
  EXPECT_FALSE(f.saw("Re-Try"));
}

TEST(SoftwareEditTest, EscOnTheFirstFieldOfANewRecordWritesNothing) {
  DataFixture f;
  f.keys().type("R-1").press(key::Esc);
  bool result = false;
  ASSERT_TRUE(f.runScreen([&] { result = maint::ESOFTWRE(maint::EditMode::Add, "SYS1"); }));
  EXPECT_TRUE(result);
  EXPECT_FALSE(f.saw("Re-Try"));
  EXPECT_TRUE(f.rows("softwre", {"reg_no"}).empty());
}

TEST(SoftwareEditTest, ANewRecordShowsTheLimitAsSystemAndTheKeyBar) {
  DataFixture f;
  EXPECT_FALSE(f.runScreen([] { maint::ESOFTWRE(maint::EditMode::Add, "SYS7           "); }));
  EXPECT_EQ(f.text(4, 27, 15), "SYS7           ");
  EXPECT_TRUE(f.saw("=Next Item"));  // the key bar (gone again as the scopes of the screen end)
  EXPECT_NE(f.row(23).find("Enter the Software Registration Number"), std::string::npos);
}

TEST(SoftwareTypeListTest, PreselectsTheCurrentLetterAndATypedLetterChoosesAtOnce) {
  struct Case {
    std::string current;
    std::vector<int> keys;
    std::string expected;
  } cases[] = {
      {"P", {key::Down, key::Enter}, "F"},  // the list stood on "P - Public Domain"
      {"", {key::Enter}, "C"},              // an empty letter preselects the first item
      {"U", {'s'}, "S"},                    // no Enter needed
      {"F", {key::Esc}, "F"},
      {"Z", {key::Esc}, "Z"},  // a stored letter that is no item is not blanked by Esc
  };
  for (const Case& c : cases) {
    DataFixture f;
    FieldValues record = wordProcessor();
    record.push_back({"swtype", Value(c.current)});
    f.add("softwre", {record});
    onFirstRecord();
    pickField(f, 5);
    for (int k : c.keys) f.keys().press(k);
    // The field pick is back: the letter stands in the form.
    EXPECT_FALSE(f.runScreen([] { maint::ESOFTWRE(maint::EditMode::Change, ""); })) << c.expected;
    EXPECT_EQ(f.text(9, 27, 1), c.expected);
    EXPECT_TRUE(f.saw("S - Shareware"));
    EXPECT_TRUE(f.saw("C - Commerical"));
  }
}

TEST(SoftwareTypeListTest, TheChosenLetterIsWritten) {
  DataFixture f;
  f.add("softwre", {wordProcessor()});
  onFirstRecord();
  pickField(f, 5);
  f.keys().type("s");
  acceptChanges(f);
  ASSERT_TRUE(f.runScreen([] { maint::ESOFTWRE(maint::EditMode::Change, ""); }));
  store::closeAllTables();
  EXPECT_EQ(f.rows("softwre", {"swtype"}), std::vector<std::string>{"S"});
}

TEST(SoftwareLockTest, AChangeIsWrittenUnderTheLockAndReleased) {
  DataFixture f;
  f.add("softwre", {wordProcessor()});
  f.networkMode();
  OtherStation other(f);  // another station, on the software record
  table::WorkArea* theirs = other.openAt("softwre", 1);
  onFirstRecord();
  pickField(f, 1);
  f.keys().type("R-2").press(key::Enter);
  acceptChanges(f);
  // While the form is open the record is ours.
  f.sh.terminal.onPresent = [&](const platform::ScreenBuffer&) {
    if (f.row(2).find("Software Information") != std::string::npos) {
      EXPECT_EQ(theirs->lockRecord().code(), table::Status::Code::Busy);
      f.sh.terminal.onPresent = nullptr;
    }
  };
  bool result = false;
  ASSERT_TRUE(f.runScreen([&] { result = maint::ESOFTWRE(maint::EditMode::Change, ""); }));
  EXPECT_TRUE(result);
  ASSERT_TRUE(theirs->reread());
  EXPECT_EQ(theirs->value("reg_no"), T("R-2            "));
  EXPECT_TRUE(theirs->lockRecord());  // nothing of ours is left locked
}

// The keys of a new record from the registration number to the comments: each text typed and
// ended with Enter (an empty one only Enter; none may fill its field, which would end it), the type and vendor lists
// taken with Enter, the software type list with typeListKey (Enter), the comments left with Esc.
void walkNewRecord(DataFixture& f, const std::vector<std::string>& texts, int typeListKey = key::Enter) {
  // texts: reg_no, prodname, desc, ptype, pversion ... dsksize (7), vendor
  std::size_t i = 0;
  auto field = [&] {
    f.keys().type(i < texts.size() ? texts[i] : std::string());
    f.keys().press(key::Enter);
    ++i;
  };
  field(), field(), field();
  field();                      // program type
  f.keys().press(key::Enter);   // its list
  f.keys().press(typeListKey);  // software type list
  for (int k = 0; k < 7; ++k) field();
  field();                     // vendor
  f.keys().press(key::Enter);  // its list
  f.keys().press(key::Esc);    // the comments, unchanged
}

FieldValues type(const char* code) { return {{"mtype", T(code)}}; }
FieldValues vendor(const char* code) { return {{"vendor", T(code)}}; }

TEST(SoftwareLookupTest, ATypedProgramTypeIsTakenInCapitalsFromTheList) {
  struct Case {
    const char* stored;
    bool typeDos;  // else the field is left empty with Enter
  } cases[] = {
      {"WP", true},  // the third letter fills the field and ends it; the list stands on DOS
      {"", false},   // an empty type opens the list at its first record, DOS
  };
  for (const Case& c : cases) {
    DataFixture f;
    f.add("types", {type("DOS"), type("WP")});
    FieldValues record = wordProcessor();
    record.push_back({"ptype", T(c.stored)});
    f.add("softwre", {record});
    onFirstRecord();
    pickField(f, 4);
    if (c.typeDos) f.keys().type("dos");
    else f.keys().press(key::Enter);
    f.keys().press(key::Enter);  // takes the record the list stands on
    acceptChanges(f);
    ASSERT_TRUE(f.runScreen([] { maint::ESOFTWRE(maint::EditMode::Change, ""); })) << c.stored;
    EXPECT_TRUE(f.saw("Software Type File"));
    EXPECT_FALSE(f.saw("Not on file. Add it?")) << c.stored;
    store::closeAllTables();
    EXPECT_EQ(f.rows("softwre", {"ptype"}), std::vector<std::string>{"DOS"}) << c.stored;
  }
}

TEST(SoftwareLookupTest, AChosenVendorIsTakenAsStored) {
  DataFixture f;
  f.add("vendor", {vendor("Acme Soft")});
  f.add("softwre", {wordProcessor()});
  onFirstRecord();
  pickField(f, 13);
  f.keys().type("acme").press(key::Enter);
  f.keys().press(key::Enter);  // the list stands on "Acme Soft"
  acceptChanges(f);
  ASSERT_TRUE(f.runScreen([] { maint::ESOFTWRE(maint::EditMode::Change, ""); }));
  EXPECT_TRUE(f.saw("Vendor Table"));
  store::closeAllTables();
  EXPECT_EQ(f.rows("softwre", {"vendor"}), std::vector<std::string>{"Acme Soft"});
}

TEST(SoftwareLookupTest, ACodeOnlyBegunByAnotherOneIsNotOnFile) {
  // The list opens on DOS for "DO" without an exact match; leaving it offers to add the code.
  // No restores the type as loaded and the field pick takes the type field again.
  DataFixture f;
  f.add("types", {type("DOS"), type("WP")});
  f.add("softwre", {wordProcessor()});
  onFirstRecord();
  pickField(f, 4);
  f.keys().type("do").press(key::Enter);
  f.keys().press(key::Esc);    // leave the list
  f.keys().type("N");          // Not on file. Add it?
  f.keys().press(key::Enter);  // field 4 again (WP), unchanged
  f.keys().press(key::Enter);  // the list on WP
  f.keys().press(key::Esc);    // nothing changed: no question
  ASSERT_TRUE(f.runScreen([] { maint::ESOFTWRE(maint::EditMode::Change, ""); }));
  EXPECT_TRUE(f.saw("Not on file. Add it?"));
  EXPECT_FALSE(f.sh.sound.played.empty());
  EXPECT_FALSE(f.saw("Re-Try"));
  store::closeAllTables();
  EXPECT_EQ(f.rows("softwre", {"ptype"}), std::vector<std::string>{"WP"});
}

TEST(SoftwareLookupTest, YesAddsTheTypedCodeThroughTheTypeScreen) {
  DataFixture f;
  f.add("types", {type("DOS")});
  FieldValues record = wordProcessor();
  record.push_back({"ptype", T("DOS")});
  f.add("softwre", {record});
  onFirstRecord();
  pickField(f, 4);
  f.keys().type("wp").press(key::Enter);  // not on file: the list ends at once
  f.keys().type("Y");
  f.keys().press(key::Enter).type("Words").press(key::Enter).type("A");  // the type screen
  // The field pick takes field 4 again by itself.
  f.keys().press(key::Enter);  // WP unchanged
  f.keys().press(key::Enter);  // the list stands on WP now
  acceptChanges(f);
  ASSERT_TRUE(f.runScreen([] { maint::ESOFTWRE(maint::EditMode::Change, ""); }));
  store::closeAllTables();
  EXPECT_EQ(f.rows("types", {"mtype", "tdesc"}), (std::vector<std::string>{"DOS|", "WP|Words"}));
  EXPECT_EQ(f.rows("softwre", {"ptype"}), std::vector<std::string>{"WP"});
}

TEST(SoftwareAddTest, ReTryKeepsEveryTypedValue) {
  DataFixture f;
  f.add("types", {type("WP")});
  f.add("vendor", {vendor("ACME")});
  walkNewRecord(f, {"R-1", "Writer", "Words", "wp", "2.0", "", "", "Phone", "", "99", "360K", "acme"});
  f.keys().type("R");
  walkNewRecord(f, {});
  f.keys().type("A");
  ASSERT_TRUE(f.runScreen([] { maint::ESOFTWRE(maint::EditMode::Add, ""); }));
  store::closeAllTables();
  EXPECT_EQ(f.rows("softwre", {"sys_no", "reg_no", "prodname", "desc", "ptype", "swtype", "pversion", "support",
                               "regflag", "scost", "dsksize", "vendor"}),
            std::vector<std::string>{"|R-1|Writer|Words|WP|C|2.0|Phone||99|360K|ACME"});
}

TEST(SoftwareAddTest, EscInTheSoftwareTypeListOfANewRecordStoresTheFirstLetter) {
  DataFixture f;
  f.add("types", {type("WP")});
  f.add("vendor", {vendor("ACME")});
  walkNewRecord(f, {"R-1", "Writer", "", "wp", "", "", "", "", "", "", "", "acme"}, key::Esc);
  f.keys().type("A");
  ASSERT_TRUE(f.runScreen([] { maint::ESOFTWRE(maint::EditMode::Add, ""); }));
  store::closeAllTables();
  EXPECT_EQ(f.rows("softwre", {"reg_no", "swtype"}), std::vector<std::string>{"R-1|C"});
}

TEST(SoftwareAddTest, AnEmptyListOfASystemStartsTheAddAndTheRecordCarriesTheSystem) {
  DataFixture f;
  f.add("types", {type("WP")});
  f.add("vendor", {vendor("ACME")});
  walkNewRecord(f, {"R-1", "Writer", "", "wp", "", "", "", "", "", "", "", "acme"});
  f.keys().type("A");
  f.keys().press(key::Esc);  // the browse of the system, now with one record
  ASSERT_TRUE(f.runScreen([] { maint::SOFTWRE("SYS1           "); }));
  store::closeAllTables();
  EXPECT_EQ(f.rows("softwre", {"sys_no", "reg_no"}), std::vector<std::string>{"SYS1|R-1"});
}

TEST(SoftwareAddTest, CancellingTheAddOfAnEmptySystemListLeavesTheList) {
  // Another system's software does not count: the list of SYS1 is empty and starts the Add.
  DataFixture f;
  f.add("softwre", {{{"sys_no", T("SYS2")}, {"prodname", T("Other")}}});
  f.keys().type("R-1").press(key::Esc);  // Esc on the registration number
  ASSERT_TRUE(f.runScreen([] { maint::SOFTWRE("SYS1           "); }));
  EXPECT_TRUE(f.saw("Software Information"));
  EXPECT_EQ(store::ZPROCDEPTH(), 0);
  store::closeAllTables();
  EXPECT_EQ(f.rows("softwre", {"sys_no"}), std::vector<std::string>{"SYS2"});
}

TEST(SoftwareCommentsTest, EditingOnlyTheCommentsIsAChange) {
  DataFixture f;
  FieldValues record = wordProcessor();
  record.push_back({"comments", T("")});
  f.add("softwre", {record});
  onFirstRecord();
  pickField(f, 14);
  f.keys().type("Two seats").press(key::Esc).type("A");  // the memo editor's own Accept
  acceptChanges(f);
  ASSERT_TRUE(f.runScreen([] { maint::ESOFTWRE(maint::EditMode::Change, ""); }));
  EXPECT_TRUE(f.saw("Re-Try"));
  store::closeAllTables();
  EXPECT_EQ(f.rows("softwre", {"comments"}), std::vector<std::string>{"Two seats"});
}

TEST(SoftwareCommentsTest, TheCommentsAreEditedInAWindowOverTheDimmedForm) {
  DataFixture f;
  f.add("softwre", {wordProcessor()});
  onFirstRecord();
  pickField(f, 14);
  EXPECT_FALSE(f.runScreen([] { maint::ESOFTWRE(maint::EditMode::Change, ""); }));  // waits in the memo editor
  EXPECT_EQ(f.sh.ch(5, 5), 0xC9);
  EXPECT_EQ(f.sh.ch(19, 75), 0xBC);
  EXPECT_EQ(f.text(6, 6, 12), "Site licence");
  EXPECT_EQ(f.attr(2, 29), f.sh.screen.settings.number(screen::slot::InactiveAttr));  // the form, dimmed
}

// The screen row at which a text first appears from row `from` on, or -1.
int rowOf(const DataFixture& f, const std::string& text, int from) {
  for (int r = from; r < 24; ++r)
    if (f.row(r).find(text) != std::string::npos) return r;
  return -1;
}

TEST(SoftwareBrowseTest, AfterAWriteInProgramTypeOrderTheBrowseResumesInThatOrder) {
  DataFixture f;
  f.add("softwre", {{{"prodname", T("Alpha")}, {"ptype", T("ZZ")}}, {{"prodname", T("Beta")}, {"ptype", T("AA")}}});
  f.keys().press(key::F10).press(key::Down).press(key::Enter);  // "Program Type"
  f.keys().press(key::Enter);                                   // change Alpha, still current
  pickField(f, 1);
  f.keys().type("R-7").press(key::Enter);
  acceptChanges(f);
  f.keys().press(key::Home);
  EXPECT_FALSE(f.runScreen([] { maint::SOFTWRE(); }));  // waits in the browse again
  EXPECT_NE(f.row(23).find("Search for Program Type"), std::string::npos);
  const int beta = rowOf(f, "Beta", 5);
  EXPECT_GT(beta, 0);
  EXPECT_GT(rowOf(f, "Alpha", beta + 1), beta);
  store::closeAllTables();
  EXPECT_EQ(f.rows("softwre", {"prodname", "reg_no"}), (std::vector<std::string>{"Alpha|R-7", "Beta|"}));
}

TEST(SoftwareBrowseTest, DeleteAsksAndRemovesTheRecord) {
  DataFixture f;
  f.add("softwre",
        {{{"sys_no", T("SYS1")}, {"prodname", T("Alpha")}}, {{"sys_no", T("SYS1")}, {"prodname", T("Beta")}}});
  f.keys().press(key::Del).type("Y").press(key::Esc);
  ASSERT_TRUE(f.runScreen([] { maint::SOFTWRE("SYS1           "); }));
  EXPECT_TRUE(f.saw("O.K. to delete?"));
  store::closeAllTables();
  EXPECT_EQ(f.rows("softwre", {"prodname"}), std::vector<std::string>{"Beta"});
}

}  // namespace
}  // namespace kv::test
