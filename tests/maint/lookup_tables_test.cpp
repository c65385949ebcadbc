// The code-table screens: the vendor form's code checks and ways out, the type forms' add with
// a code given by an entry form, the refusal to delete a type code still in use, and the drawn
// forms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "maint/type_codes.h"
#include "maint/vendor.h"
#include "platform/keys.h"
#include "screen/field_number.h"
#include "screen/form_keys.h"
#include "screen/settings.h"
#include "store/file_access.h"
#include "support/data_fixture.h"
#include "support/form_golden.h"
#include "table/engine.h"

namespace kv::test {
namespace {

using values::Value;

// The default of 0 leaves the phone unset for tests that don't look at it. The result is a plain
// list of field and value pairs, so a caller can append more fields to it, as the drawn-form test
// does with city, state and ZIP.
FieldValues vendor(const std::string& code, const std::string& name, double phone = 0) {
  return {{"vendor", Value(code)}, {"vendname", Value(name)}, {"vphone", Value(phone)}};
}

// Opens the table at the top level with its index, on the record whose key begins with key.
table::WorkArea* openAt(const std::string& table, const std::string& index, const std::string& key) {
  // Only the one index is opened with the table, and the seek below goes by it. The record found
  // stays the current one, and a screen run in Change mode then edits it, so this must come before
  // the screen.
  store::ZOF(table, {index});
  table::WorkArea* a = store::area(table);
  EXPECT_TRUE(a);
  if (a) {
    // A missed key only records a failure and the area is still returned. Only an unopened table
    // gives null, which the callers stop on with ASSERT_TRUE.
    EXPECT_TRUE(a->seek(key) && a->found()) << key;
  }
  return a;
}

// The table as another station reads it, after this station has closed its tables (in
// single-user mode they are open exclusively).
std::vector<std::string> rowsOf(DataFixture& f, const std::string& table, const std::vector<std::string>& fields) {
  // This closes the tables a screen or openAt left open, so call it after the last screen run and
  // don't use an earlier work area pointer afterwards. Each row is its fields joined by a bar,
  // e.g. "ACME|Acme Inc", and deleted records are left out.
  store::closeAllTables();
  return f.rows(table, fields);
}

// Codes are compared without regard to letter case, so "acme" collides with ACME, but an accepted
// code is stored as typed ("Dell"). Every case starts from the same two vendors in a fresh
// fixture, so no case depends on another.
TEST(VendorScreen, CodeMustBeGivenAndNotOnFileInAnyLetterCase) {
  struct Case {
    const char* what;
    maint::EditMode mode;
    std::function<void(platform::HeadlessTerminal&)> keys;
    // The whole table is expected, not just the changed row. An added vendor comes last, not in
    // code order: Dell stands after IBM.
    std::vector<std::string> rows;
    std::string message;  // "" when none
    // This is independent of the message: the edit that tries "ibm" is refused first, goes on with
    // its old code ACME and still reaches the question.
    bool asked;           // whether the "Action" question came
  } cases[] = {
      {"a code differing only in case is refused",
       maint::EditMode::Add,
       [](auto& k) { k.type("acme").press(key::Enter).press(key::Esc); },
       {"ACME|Acme Inc", "IBM|Big Blue"},
       "acme is already on file. Please Re-enter",
       false},
      {"a code already on file left with PgDn is refused",
       maint::EditMode::Add,
       [](auto& k) { k.type("ibm").press(key::PgDn).press(key::Esc); },
       {"ACME|Acme Inc", "IBM|Big Blue"},
       "ibm is already on file. Please Re-enter",
       false},
      {"an empty code is refused",
       maint::EditMode::Add,
       [](auto& k) { k.press(key::Enter).press(key::Esc); },
       {"ACME|Acme Inc", "IBM|Big Blue"},
       "Must enter something for Vendor Name",
       false},
      {"a new code is added",
       maint::EditMode::Add,
       [](auto& k) { k.type("Dell").press(key::Enter).type("Dell Inc").press(key::PgDn).press('A'); },
       {"ACME|Acme Inc", "IBM|Big Blue", "Dell|Dell Inc"},
       "",
       true},
      {"an edit keeping its code is accepted",
       maint::EditMode::Change,
       [](auto& k) { k.press(key::Enter).type("Acme Corp").press(key::PgDn).press('A'); },
       {"ACME|Acme Corp", "IBM|Big Blue"},
       "",
       true},
      {"an edit taking another vendor's code is refused and the code restored",
       maint::EditMode::Change,
       [](auto& k) { k.type("ibm").press(key::Enter).press(key::Enter).type("Other").press(key::PgDn).press('A'); },
       {"ACME|Other", "IBM|Big Blue"},
       "ibm is already on file. Please Re-enter",
       true},
      {"Esc on the code cancels an add",
       maint::EditMode::Add,
       [](auto& k) { k.type("Dell").press(key::Esc); },
       {"ACME|Acme Inc", "IBM|Big Blue"},
       "",
       false},
      {"Esc on the code cancels an edit",
       maint::EditMode::Change,
       [](auto& k) { k.press(key::Down).type("Changed").press(key::Up).press(key::Esc); },
       {"ACME|Acme Inc", "IBM|Big Blue"},
       "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFixture f;
    f.add("vendor", {vendor("ACME", "Acme Inc"), vendor("IBM", "Big Blue")});
    ASSERT_TRUE(openAt("vendor", "vendor01", "ACME"));
    // The keys are queued before the screen starts, and the screen then reads them one by one. A
    // case must therefore hold every key needed to get out of the form.
    c.keys(f.keys());
    bool ran = false;
    // True means the screen returned by itself; it is false when the keys ran out while the screen
    // still waited for input. Row 23, where the prompts stand, is printed to show where it got
    // stuck.
    ASSERT_TRUE(f.runScreen([&] { ran = maint::EVENDOR(c.mode); })) << f.row(23);
    // The form returns true for a cancelled add or edit as well, so the result doesn't tell
    // whether anything was stored; the rows below do.
    EXPECT_TRUE(ran);
    EXPECT_EQ(rowsOf(f, "vendor", {"vendor", "vendname"}), c.rows);
    if (!c.message.empty()) {
      EXPECT_TRUE(f.saw(c.message));
    }
    EXPECT_EQ(f.saw("Accept"), c.asked);
  }
}

TEST(VendorScreen, FormIsDrawnAsItsGoldenWithThePhoneThroughItsPicture) {
  DataFixture f;
  // The phone is stored as a plain number, and the picture turns 5551234567 into "(555) 123-4567"
  // in the drawing below.
  FieldValues acme = vendor("ACME", "Acme Inc", 5551234567);
  acme.insert(acme.end(), {{"vcity", Value("Springfield")}, {"vstate", Value("IL")}, {"vzip", Value("62701")}});
  f.add("vendor", {acme});
  ASSERT_TRUE(openAt("vendor", "vendor01", "ACME"));
  // No keys are queued, so the form stops at its first field and its drawing stays on the screen
  // to be compared.
  EXPECT_FALSE(f.runScreen([] { maint::EVENDOR(maint::EditMode::Change); }));  // waits in the code field
  // The area runs from row 4 to 15 and column 10 to 70, both ends included, which is exactly the
  // frame: 12 lines of 61 characters.
  EXPECT_EQ(drawnForm(f, 4, 10, 15, 70), R"(
╔═══════════════════════════════════════════════════════════╗
║                 Vendor Table Maintenance                  ║
╟───────────────────────────────────────────────────────────╢
║ Vendor Code... ACME                                       ║
║ Full Name..... Acme Inc                                   ║
╟───────────────────────────────────────────────────────────╢
║ Address.......                                            ║
║                                                           ║
║ City/ST/ZIP... Springfield                IL  62701       ║
╟───────────────────────────────────────────────────────────╢
║ Phone......... (555) 123-4567                             ║
╚═══════════════════════════════════════════════════════════╝
)");
  EXPECT_NE(f.row(23).find("  Enter a Vendor code or press enter for a list"), std::string::npos);
  const screen::Settings& s = f.sh.screen.settings;
  // Row 7, column 12 is the first letter of the "Vendor Code" label, row 8, column 27 the first
  // letter of the name's value, and row 6, column 10 the left end of the line under the title.
  // Moving the form means moving these positions too.
  EXPECT_EQ(f.attr(7, 12), screen::attrOf(s.text(screen::slot::MessageColour)));
  EXPECT_EQ(f.attr(8, 27), screen::attrOf(s.text(screen::slot::StandardColour)));
  EXPECT_EQ(f.attr(6, 10), screen::attrOf(s.text(screen::slot::FrameColour)));
  EXPECT_TRUE(f.saw("PgDn=Next Page")) << "the key bar is shown in an edit";
}

// The code "WP" is handed in and already stands in the code field, so the first Enter in a case
// just accepts it. In the Re-Try case "dos" fills the field and moves on, so the next Enter leaves
// the description empty and 'A' stores "dos|".
TEST(TypeScreens, AddWithAGivenCodeLeavesTheCallersFormAlone) {
  struct Case {
    const char* what;
    std::function<void(platform::HeadlessTerminal&)> keys;
    std::vector<std::string> rows;
  } cases[] = {
      {"Accept adds the code",
       [](auto& k) { k.press(key::Enter).type("Word processing").press(key::Enter).press('A'); },
       {"WP|Word processing"}},
      {"Cancel adds nothing", [](auto& k) { k.press(key::Enter).press(key::Enter).press('C'); }, {}},
      {"Esc on the code adds nothing", [](auto& k) { k.press(key::Esc); }, {}},
      {"Re-Try goes back to the code",
       [](auto& k) {
         // A full code field is left by itself.
         k.press(key::Enter).press(key::Enter).press('R').type("dos").press(key::Enter).press('A');
       },
       {"dos|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFixture f;
    // The key bar switch and the field number are shared screen state that the type form uses as
    // well. Both are set to known values here and must read the same after the form has ended, or
    // the calling entry form would go on in the wrong field.
    screen::ZBKEY(true);
    screen::setFieldNumber(4);  // the entry form's own type field
    c.keys(f.keys());
    bool ran = false;
    ASSERT_TRUE(f.runScreen([&] { ran = maint::ETYPES(maint::EditMode::Add, std::string("WP")); })) << f.row(23);
    // As with the vendor form, true comes back after Cancel and Esc too.
    EXPECT_TRUE(ran);
    EXPECT_EQ(rowsOf(f, "types", {"mtype", "tdesc"}), c.rows);
    EXPECT_EQ(screen::fieldNumber(), 4);
    EXPECT_TRUE(screen::ZBKEY());
  }
}

// An add walks the fields with the key bar; a change picks them with the marker on the window's
// left border. The hardware form differs from the software one only in its title.
TEST(TypeScreens, FormsAreDrawnAsTheirGoldens) {
  struct Case {
    const char* what;
    std::function<bool()> screen;
    const char* golden;  // nullptr: the software change's form under its own title
  } cases[] = {
      {"software add", [] { return maint::ETYPES(maint::EditMode::Add, std::string("WP")); }, R"(
 ┌───────────────────────────────────────────────────────────┐
 │           Software Type Code Table Maintenance            │
 ├───────────────────────────────────────────────────────────┤
 │ Type Code......  WP                                       │
 │                                                           │
 │ Description....                                           │
 │                                                           │
 └───────────────────────────────────────────────────────────┘
)"},
      {"software change", [] { return maint::ETYPES(maint::EditMode::Change); }, R"(
 ┌───────────────────────────────────────────────────────────┐
 │           Software Type Code Table Maintenance            │
 ├───────────────────────────────────────────────────────────┤
══ Type Code......  WP                                       │
 │                                                           │
 │ Description....  Words                                    │
 │                                                           │
 └───────────────────────────────────────────────────────────┘
)"},
      {"hardware change", [] { return maint::EHTYPE(maint::EditMode::Change); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFixture f;
    f.add("types", {{{"mtype", Value("WP")}, {"tdesc", Value("Words")}}});
    f.add("htype", {{{"htype", Value("WP")}, {"tdesc", Value("Words")}}});
    // The case's text steers the test: its beginning picks the table and index, and its ending
    // "add" further down decides whether the key bar is expected. Rewording a case can therefore
    // change what it checks.
    const bool hardware = std::string(c.what).starts_with("hardware");
    ASSERT_TRUE(openAt(hardware ? "htype" : "types", hardware ? "htype01" : "types01", "WP"));
    EXPECT_FALSE(f.runScreen([&] { c.screen(); }));
    if (c.golden) {
      // The area starts at column 9, one left of the frame, because the change marker covers
      // columns 9 and 10. In an add column 9 is blank, hence the leading space in the goldens.
      EXPECT_EQ(drawnForm(f, 6, 9, 13, 70), c.golden);
    } else {
      // Only the title is compared: 36 characters from column 22 of row 7.
      EXPECT_EQ(f.text(7, 22, 36), "Hardware Type Code Table Maintenance");
    }
    const bool adding = std::string(c.what).ends_with("add");
    EXPECT_EQ(f.saw("PgDn=Next Page"), adding) << "the key bar only for an add";
    if (adding) {
      EXPECT_NE(f.row(23).find("  Enter type of hardware or software"), std::string::npos);
    }
  }
}

TEST(TypeScreens, EditPicksFieldsAndEndsWithoutQuestionWhenUnchanged) {
  DataFixture f;
  f.add("types", {{{"mtype", Value("WP")}, {"tdesc", Value("Words")}}});
  ASSERT_TRUE(openAt("types", "types01", "WP"));
  // Unchanged: Esc in the pick leaves without the question. Changed: the question comes.
  f.keys().press(key::Esc);
  ASSERT_TRUE(f.runScreen([] { maint::ETYPES(maint::EditMode::Change); }));
  // This has to be checked before the second run, which does bring up the question.
  EXPECT_FALSE(f.saw("Accept"));
  // Down moves the marker to the description and Enter opens it. The typed text replaces "Words",
  // Enter returns to the pick, Esc leaves it, and 'A' answers the question that now comes. The
  // table is still open on WP from before the first run.
  f.keys().press(key::Down).press(key::Enter).type("Word processing").press(key::Enter).press(key::Esc).press('A');
  ASSERT_TRUE(f.runScreen([] { maint::ETYPES(maint::EditMode::Change); }));
  EXPECT_EQ(rowsOf(f, "types", {"mtype", "tdesc"}), (std::vector<std::string>{"WP|Word processing"}));
}

// The dispatchers run the browse: these need the record browser.

TEST(LookupBrowses, TypeCodeInUseByALiveRecordCannotBeDeleted) {
  struct Case {
    const char* what;
    std::function<void()> dispatcher;
    const char* table;
    const char* code;
    const char* users;
    // The field of the users' table that holds the type code; its name differs between the two
    // tables (ptype, dtype).
    const char* usersCode;
    bool userDeleted;
    bool deleted;
    const char* message;  // the first line of message 6 in its box
  } cases[] = {
      {"a live software record (in small letters)", maint::TYPES, "types", "mtype", "softwre", "ptype", false, false,
       "You have records in the Software Records"},
      {"a deleted software record only", maint::TYPES, "types", "mtype", "softwre", "ptype", true, true, ""},
      {"a live hardware record", maint::HTYPE, "htype", "htype", "hardwre", "dtype", false, false,
       "You have records in the Hardware Records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFixture f;
    f.add(c.table, {{{c.code, Value("WP")}, {"tdesc", Value("Words")}}});
    // The user holds "wp" while the type is "WP", so the search for users must ignore letter case
    // to find it.
    f.add(c.users, {{{"sys_no", Value("S1")}, {c.usersCode, Value("wp")}}});
    if (c.userDeleted) {
      // The user record is marked deleted through another station before the browse starts. The
      // block closes that station again, so that it doesn't hold the table when the browse needs
      // it.
      OtherStation other(f);
      table::WorkArea* a = other.open(c.users);
      ASSERT_TRUE(a && a->goTop() && a->markDeleted());
    }
    f.keys().press(key::Del);
    // A refused delete never asks, so Enter is queued only where the delete is expected to go
    // through.
    if (c.deleted) f.keys().press(key::Enter);  // "O.K. to delete?" Yes
    f.keys().press(key::Esc);
    ASSERT_TRUE(f.runScreen(c.dispatcher)) << f.row(23);
    // The table name is made a string so that the texts are compared and not two pointers.
    const std::string kind = c.table == std::string("types") ? "Software" : "Hardware";
    EXPECT_TRUE(f.saw(kind + " Type File")) << "the browse title";
    EXPECT_TRUE(f.saw("Searching for records in " + kind + " Records File. Please wait..."));
    EXPECT_EQ(rowsOf(f, c.table, {c.code}).size(), c.deleted ? 0u : 1u);
    if (*c.message) {
      EXPECT_TRUE(f.saw(c.message));
    }
    // A user deleted beforehand isn't counted among the rows, so 0 is expected there and 1 for a
    // live user.
    EXPECT_EQ(rowsOf(f, c.users, {c.usersCode}).size(), c.userDeleted ? 0u : 1u) << "the users stay as they were";
  }
}

TEST(LookupBrowses, VendorBrowseAddsChangesAndDeletes) {
  DataFixture f;
  f.add("vendor", {vendor("IBM", "Big Blue")});
  // All three steps run in one browse, with their keys queued up front. This one adds ACME beside
  // IBM.
  f.keys().press(key::Ins).type("ACME").press(key::Enter).type("Acme Inc").press(key::PgDn).press('A');
  // Home goes to the first vendor by code, which is the new ACME. The first Enter opens its form
  // and the second passes the code unchanged.
  f.keys().press(key::Home).press(key::Enter).press(key::Enter).type("Acme Corp").press(key::PgDn).press('A');
  // End goes to IBM, Enter confirms its deletion and Esc leaves the browse, so only the renamed
  // ACME remains.
  f.keys().press(key::End).press(key::Del).press(key::Enter).press(key::Esc);
  ASSERT_TRUE(f.runScreen(maint::VENDOR)) << f.row(23);
  EXPECT_TRUE(f.saw("Vendor Table"));
  EXPECT_EQ(rowsOf(f, "vendor", {"vendor", "vendname"}), (std::vector<std::string>{"ACME|Acme Corp"}));
  EXPECT_FALSE(store::area("vendor")) << "the browse closes what it opened";
}

}  // namespace
}  // namespace kv::test
