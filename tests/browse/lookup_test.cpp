// Lookups (silent and showing), nesting a lookup inside a maintenance browse, and a table
// browsed without an index.
#include <gtest/gtest.h>

#include "browse_fixture.h"
#include "store/catalogue.h"
#include "table/engine.h"

namespace kv::browse::test {
namespace {

namespace slot = screen::slot;

// Looks up a type code: "B" in the options makes a showing lookup, and empty options a silent one.
// The level can be a local that starts at 0, because a lookup ends within its call and has nothing
// to resume.
int typeLookup(const std::string& options, const std::string& code) {
  int level = 0;
  return ZBROWSE(level, "Software Type File", options, 8, 6, 3, "", Value(code), "SOFTWARE.HLP");
}

// One lookup and what it must leave. A lastKey of 0 means that the key is not checked.
struct LookupCase {
  const char* name;
  std::string options;
  std::string sought;
  bool shown;          // the list appeared
  bool exact;          // the ExactMatch settings slot
  std::string record;  // where the lookup left the pointer
  int lastKey;
};

// In key order the codes are D, DOS, DOX, UTL, WP. A silent lookup settles without a window when
// the code is there exactly or one record alone begins with it: "U" gives UTL, and "D" gives D
// although DOS follows. "DO" fits both DOS and DOX, so the list opens on DOS. A code not on file
// ends with Ins when showing and Esc when silent, which lets the caller tell the two apart.
TEST_F(BrowseTest, LookupsSettleOrShowTheList) {
  types({"WP", "D", "DOS", "DOX", "UTL"});
  const std::vector<LookupCase> cases = {
      // Showing lookups: Enter takes the highlighted record.
      {"showing, exact", "BA", "DOS", true, true, "DOS", key::Enter},
      {"showing, small letters", "BA", "dos", true, true, "DOS", key::Enter},
      {"showing, prefix", "BA", "DO", true, false, "DOS", key::Enter},
      {"showing, empty: first record", "BA", "", true, false, "D", key::Enter},
      {"showing, not on file: ends with Ins", "BA", "XYZ", false, false, "<eof>", key::Ins},
      // Silent lookups.
      {"silent, unique", "", "WP", false, true, "WP", 0},
      {"silent, unique prefix", "", "U", false, false, "UTL", 0},
      {"silent, exact although DOS follows", "", "D", false, true, "D", 0},
      {"silent, two begin with it", "", "DO", true, false, "DOS", key::Enter},
      {"silent, not on file", "", "XYZ", false, false, "<eof>", key::Esc},
  };
  for (const LookupCase& c : cases) {
    snaps.clear();
    // Both keys are queued even for cases that settle without a wait. A list that opened by
    // mistake would then take the snapshot and fail the check on shown instead of waiting for a
    // key.
    keys().press(kSnapKey).press(key::Enter);
    const int windowsBefore = f.sh.screen.windows.count();
    const std::string screenBefore = f.row(10);
    Outcome out = run("types", {"types01"}, "mtype", [&] { return typeLookup(c.options, c.sought); });
    ASSERT_TRUE(out.returned) << c.name;
    EXPECT_EQ(out.code, code::Leave) << c.name;
    EXPECT_EQ(snap().taken, c.shown) << c.name;
    EXPECT_EQ(f.sh.screen.settings.flag(slot::ExactMatch), c.exact) << c.name;
    EXPECT_EQ(out.record, c.record) << c.name;
    if (c.lastKey) {
      EXPECT_EQ(out.lastKey, c.lastKey) << c.name;
    }
    if (c.shown) {
      EXPECT_EQ(snap().state.level, 1) << c.name;
      EXPECT_EQ(screen::trim(snap().row(24)), "Highlight desired item then press Enter to select, or Escape to exit");
      EXPECT_NE(snap().row(10).find(c.record), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(f.sh.screen.windows.count(), windowsBefore) << c.name << ": no window";
    }
    EXPECT_EQ(f.row(10), screenBefore) << c.name << ": the screen is restored";
    EXPECT_FALSE(br().levels[1].taken) << c.name;
    // The unused keys of a case that showed nothing are dropped for the next case.
    while (keys().keysLeft() > 0) (void)keys().takeKey();
    // Keys the console has already taken from the terminal are dropped as well, or they would
    // answer the next case's list.
    screen::console().clearKeys();
  }
}

// No key is queued, so the lookup has to end by itself. Unlike a maintenance browse, it answers an
// empty table with Esc and not with Add.
TEST_F(BrowseTest, EmptyTableEndsAShowingLookupWithEsc) {
  Outcome out = run("types", {"types01"}, "mtype", [&] { return typeLookup("BA", "DOS"); });
  EXPECT_TRUE(out.returned);
  EXPECT_EQ(out.code, code::Leave);
  EXPECT_EQ(out.record, "<eof>");
  EXPECT_EQ(out.lastKey, key::Esc);
}

// Esc moves the pointer to end of file, even though Down had reached WP. ExactMatch stays on
// because it tells how the search for DOS went and not whether a record was chosen, so a caller
// must look at the pointer too.
TEST_F(BrowseTest, EscLeavesALookupAtEndOfFile) {
  types({"DOS", "WP"});
  keys().press(key::Down).press(key::Esc);
  Outcome out = run("types", {"types01"}, "mtype", [&] { return typeLookup("BA", "DOS"); });
  EXPECT_EQ(out.code, code::Leave);
  EXPECT_EQ(out.record, "<eof>");
  EXPECT_TRUE(f.sh.screen.settings.flag(slot::ExactMatch));
}

// The outer browse has returned but keeps level 1 while the lookup runs. That is why the lookup
// gets level 2, and why the outer window must still be there to resume.
TEST_F(BrowseTest, LookupFromAnEditScreenNestsInsideTheMaintenanceBrowse) {
  systems(3);
  types({"DOS", "WP"});
  // The maintenance browse returns on Ins; its caller opens a lookup (level 2) and then resumes.
  keys().press(key::Down).press(key::Ins);
  keys().press(kSnapKey).press(key::Enter);
  keys().press(kSnapKey).press(key::Esc);
  int level = 0;
  std::vector<int> codes;
  std::string chosen;
  BrowseState outerAfterLookup;
  run("system", {"system01"}, "sys_no", [&] {
    codes.push_back(ZBROWSE(level, "System File", "AED", 8, 6, 3, "", Value(""), "SYSTEM.HLP"));
    {
      store::OwnerScope editor("ESYSTEM");
      store::ZOF("types", {"types01"});
      recordField = "mtype";
      codes.push_back(typeLookup("BA", "WP"));
      chosen = current("mtype");
      outerAfterLookup = br().state;
      store::ZCSFILES();
    }
    // ZBROWSE takes no table name and works on the current one, so the system table has to be made
    // current again before the outer browse is resumed.
    store::ZOF("system", {"system01"});
    recordField = "sys_no";
    codes.push_back(ZBROWSE(level, "System File", "AED", 8, 6, 3, "", Value(""), "SYSTEM.HLP"));
    return 0;
  });
  EXPECT_EQ(codes, (std::vector<int>{code::Add, code::Leave, code::Leave}));
  EXPECT_EQ(chosen, "WP");
  EXPECT_EQ(outerAfterLookup.level, 0);  // the state of no browse in progress came back
  ASSERT_EQ(snaps.size(), 2u);
  // The lookup: level 2, rows 4 to 17 from column 7.
  const Snapshot& lookup = snap(0);
  EXPECT_EQ(lookup.state.level, 2);
  EXPECT_EQ(lookup.ch(4, 7), 0xC9);
  EXPECT_EQ(lookup.ch(17, 7), 0xC8);
  EXPECT_EQ(lookup.ch(3, 7), ' ');
  // The title is 18 characters, centred in the 54 between the borders: column 7 + 1 + 18 = 26.
  EXPECT_EQ(lookup.row(5).find("Software Type File"), 7 + 1 + (54 - 18) / 2);
  // The resumed outer browse: its level, its window, its record.
  const Snapshot& outer = snap(1);
  EXPECT_EQ(outer.state.level, 1);
  EXPECT_EQ(outer.ch(5, 5), 0xC9);
  EXPECT_EQ(outer.record, "SYS02");
  EXPECT_EQ(level, 1);
}

// A value counts as empty when it is nil, zero, all blanks, a blank date or false. One character
// that is not a blank is enough to make a text a search value.
TEST(EmptyInMes, EmptyValuesSelectOthersSearch) {
  EXPECT_TRUE(EMPTYINMES(Value()));
  EXPECT_TRUE(EMPTYINMES(Value(0)));
  EXPECT_TRUE(EMPTYINMES(Value("   ")));
  EXPECT_TRUE(EMPTYINMES(Value(values::Date{})));
  EXPECT_TRUE(EMPTYINMES(Value(false)));
  EXPECT_FALSE(EMPTYINMES(Value(" x")));
  EXPECT_FALSE(EMPTYINMES(Value(2)));
}

// Without an index the records stay in the order they were added, and the search goes by the key
// expression, still ignoring case.
TEST_F(BrowseTest, TableWithoutIndexSearchesSequentiallyByTheKeyExpression) {
  {
    // The engine lives in its own block, so it is gone before the fixture fills the new table.
    table::Engine e(*f.sh.os.files);
    ASSERT_TRUE(e.create("kovaht", {{"HELPTITLE", 'C', 50, 0}, {"HELPHOT", 'C', 3, 0}}));
  }
  std::vector<kv::test::FieldValues> rows;
  for (const char* t : {"Printing", "Colours", "Menus", "Reports", "Backups"})
    rows.push_back({{"helptitle", Value(t)}, {"helphot", Value("F2")}});
  f.add("kovaht", rows);
  keys().press(kSnapKey).type("rep").press(key::Enter).after(1).press(kSnapKey);
  // "zz" is not found and leaves the pointer on Reports. Del then ends the browse with its own
  // code although the options hold just "E".
  keys().type("zz").press(key::Enter).after(1).press(kSnapKey).press(key::Del);
  int level = 0;
  Outcome out = run("kovaht", {}, "helptitle",
                    [&] { return ZBROWSE(level, "Help Topics", "E", 8, 6, 3, "", Value(""), "HELP.HLP"); });
  EXPECT_EQ(out.code, code::Delete);
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(snap(0).state.activeKey, "UPPER(helptitle)");
  EXPECT_EQ(snap(0).row(10).substr(6, 8), "Printing");  // record order
  EXPECT_EQ(snap(0).row(23).substr(0, 26), "    Search for Help Title ");
  // The key is 50 wide: the field scrolls within 40 columns.
  const int col = 3 + static_cast<int>(std::string("  Search for Help Title").size());
  int width = 0;
  while (col + width < 80 && snap(0).attr(23, col + width) == snap(0).attr(23, col)) ++width;
  // The field runs from column 26 to 65, well short of the screen's edge, so the count stops at
  // the field's own end and not at 80.
  EXPECT_EQ(width, 40);
  EXPECT_EQ(snap(1).record, "Reports");
  EXPECT_EQ(snap(1).row(10).substr(6, 7), "Reports");
  EXPECT_EQ(snap(2).record, "Reports");
  EXPECT_EQ(out.record, "Reports");
}

// The help handler gets the topic in capitals although the caller passed "system.hlp". Help does
// not end the wait, so Esc is still needed to leave.
TEST_F(BrowseTest, HelpKeyGetsTheBrowseContextAndTopic) {
  systems(1);
  std::string context, topic;
  f.sh.screen.keyWait.help = [&](const std::string& c, const std::string& id) {
    context = c;
    topic = id;
  };
  keys().press(key::F1).press(key::Esc);
  int level = 0;
  run("system", {"system01"}, "sys_no",
      [&] { return ZBROWSE(level, "System File", "AED", 8, 6, 3, "", Value(""), "system.hlp"); });
  EXPECT_EQ(context, "ZBROWSE");
  EXPECT_EQ(topic, "SYSTEM.HLP");
}

}  // namespace
}  // namespace kv::browse::test
