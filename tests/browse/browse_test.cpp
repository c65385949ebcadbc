// The maintenance browse: window layout and colours, leave codes, moves and pages, the limit,
// sideways scrolling, levels.
#include <gtest/gtest.h>

#include "browse_fixture.h"
#include "screen/editor_settings.h"
#include "screen/window.h"

namespace kv::browse::test {
namespace {

namespace slot = screen::slot;

// Runs or resumes the system table's browse with the arguments that most of these tests share. The
// level goes in by reference: a call with 0 takes a free level and writes its number there, and a
// later call with that number resumes the same window, so a test that loops must keep passing one
// variable. A nil noadd lets an empty table start Add.
int systemBrowse(int& level, const Value& noadd = {}) {
  return ZBROWSE(level, "System File", "AED", 8, 6, 3, "", Value(""), "SYSTEM.HLP", noadd);
}

// The snapshot key is typed before Esc because the window is gone once the call returns. What is
// checked on s is the open browse; what is checked on out, br() and f is what the call left
// behind.
TEST_F(BrowseTest, LevelOneWindowRowByRow) {
  systems(3);
  keys().press(kSnapKey).press(key::Esc);
  int level = 0;
  Outcome out = run("system", {"system01"}, "sys_no", [&] { return systemBrowse(level); });
  ASSERT_TRUE(out.returned);
  const Snapshot& s = snap();
  ASSERT_TRUE(s.taken);
  EXPECT_EQ(s.state.level, 1);
  // Level 1: rows 5 to 18 from column 5; three columns fit (15, 15, 40): right border at 78.
  EXPECT_EQ(s.row(4).substr(5, 1), " ");
  // The text inside the borders is 15 + 1 + 15 + 1 + 40 = 72 wide, so with both borders the window
  // takes 74 columns, 5 to 78. The screen holds code page 437 bytes, hence the hex escapes for the
  // line characters.
  EXPECT_EQ(s.row(5).substr(5, 74), "\xC9" + std::string(72, '\xCD') + "\xBB");
  EXPECT_EQ(s.row(6).substr(5, 74), "\xBA" + screen::centred("System File", 72) + "\xBA");
  const std::string eq15(15, '\xCD'), eq40(40, '\xCD'), ln15(15, '\xC4'), ln40(40, '\xC4');
  EXPECT_EQ(s.row(7).substr(5, 74), "\xCC" + eq15 + "\xD1" + eq15 + "\xD1" + eq40 + "\xB9");
  // Page rows start below this heading and its rule: page row r is screen row 9 + r, so eight
  // records fill rows 10 to 17 and the bottom border stands on 18.
  EXPECT_EQ(s.row(8).substr(5, 74), "\xBA" + screen::centred("System Number", 15) + "\xB3" +
                                        screen::centred("Serial Number", 15) + "\xB3" +
                                        screen::centred("Description", 40) + "\xBA");
  EXPECT_EQ(s.row(9).substr(5, 74), "\xC7" + ln15 + "\xC5" + ln15 + "\xC5" + ln40 + "\xB6");
  EXPECT_EQ(s.row(10).substr(5, 74), "\xBA" + screen::padRight("SYS01", 15) + "\xB3" + screen::padRight("SER01", 15) +
                                         "\xB3" + screen::padRight("Desk SYS01", 40) + "\xBA");
  EXPECT_EQ(s.row(12).substr(6, 5), "SYS03");
  // With three records, page row 4 is the first empty one. It still carries the column lines, so a
  // short page keeps the same frame as a full one.
  EXPECT_EQ(s.row(13).substr(5, 74),
            "\xBA" + std::string(15, ' ') + "\xB3" + std::string(15, ' ') + "\xB3" + std::string(40, ' ') + "\xBA");
  EXPECT_EQ(s.row(18).substr(5, 74), "\xC8" + eq15 + "\xCF" + eq15 + "\xCF" + eq40 + "\xBC");
  EXPECT_EQ(s.row(19).substr(6, 10), std::string(10, ' '));

  // Attributes: title and headings in HeadingAttr, lines in FrameAttr, records in NormalAttr and
  // FrameAttr, the highlighted record in HighlightAttr and HighlightFrameAttr, empty rows in the
  // frame colour.
  EXPECT_EQ(s.attr(6, 40), attrSlot(slot::HeadingAttr));
  EXPECT_EQ(s.attr(6, 5), attrSlot(slot::FrameAttr));
  EXPECT_EQ(s.attr(8, 8), attrSlot(slot::HeadingAttr));
  // Column 21 is the first line between columns: the border is at 5 and the 15 characters of the
  // first column fill 6 to 20. The checks at 6 and 21 therefore tell the colour of the data from
  // that of the lines.
  EXPECT_EQ(s.attr(8, 21), attrSlot(slot::FrameAttr));
  EXPECT_EQ(s.attr(7, 10), attrSlot(slot::FrameAttr));
  EXPECT_EQ(s.attr(10, 6), attrSlot(slot::HighlightAttr));
  EXPECT_EQ(s.attr(10, 21), attrSlot(slot::HighlightFrameAttr));
  EXPECT_EQ(s.attr(11, 6), attrSlot(slot::NormalAttr));
  EXPECT_EQ(s.attr(11, 21), attrSlot(slot::FrameAttr));
  // This colour is kept in the settings as text and has to go through attrOf, unlike the slots
  // above, which already hold attribute numbers.
  const std::uint8_t frameColour = screen::attrOf(f.sh.screen.settings.text(slot::FrameColour));
  EXPECT_EQ(s.attr(13, 6), frameColour);
  EXPECT_EQ(s.attr(13, 21), frameColour);

  // The key bar, the search field's prompt and the help context.
  EXPECT_EQ(screen::trim(s.row(24)), "Ins=Add,Del=Delete,Enter=Select,PgUp/PgDn for more,Home=top,End=bottom,Esc=Exit");
  EXPECT_EQ(s.row(23).substr(0, 29), "    Search for System Number ");
  EXPECT_EQ(s.helpContext, "ZBROWSE");

  // Esc: code 0, window closed, level freed, the context restored, Home as the last key.
  EXPECT_EQ(out.code, code::Leave);
  EXPECT_EQ(out.lastKey, key::Home);
  EXPECT_FALSE(br().levels[1].taken);
  EXPECT_EQ(f.row(10).substr(5, 10), std::string(10, ' '));
  EXPECT_EQ(f.sh.screen.settings.text(slot::HelpContext), "");
  EXPECT_FALSE(screen::ZKEYON());
}

// The order of the letters in the options does not matter: "EA" still gives Ins before Enter. "E"
// alone replaces the whole bar with the selection message.
TEST_F(BrowseTest, KeyBarTextsByOptions) {
  const std::string tail = "PgUp/PgDn for more,Home=top,End=bottom,Esc=Exit";
  const std::string select = "Highlight desired item then press Enter to select, or Escape to exit";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"E", select}, {"A", "Ins=Add," + tail}, {"D", "Del=Delete," + tail}, {"EA", "Ins=Add,Enter=Select," + tail}};
  systems(1);
  for (const auto& [options, text] : cases) {
    snaps.clear();
    keys().press(kSnapKey).press(key::Esc);
    // Starting again from 0 makes each case a new browse, not a resumed one.
    int level = 0;
    std::string opts = options;
    run("system", {"system01"}, "sys_no", [&] { return ZBROWSE(level, "S", opts, 8, 6, 3, "", Value(""), "H"); });
    EXPECT_EQ(screen::trim(snap().row(24)), text) << options;
  }
}

// All keys are queued before the first call, and each call takes them up to the one that ends it.
// The first reads Down and Enter, the second Del, the third Ins, the fourth the snapshot key and
// Esc.
TEST_F(BrowseTest, LeaveCodesKeepTheWindowAndResume) {
  systems(3);
  // Enter selects (2) and dims, Del (3), Ins (1): the window stays and the level is kept; each
  // call resumes it; Esc ends it.
  keys().press(key::Down).press(key::Enter).press(key::Del).press(key::Ins).press(kSnapKey).press(key::Esc);
  int level = 0;
  std::vector<int> codes;
  std::vector<std::string> at;
  run("system", {"system01"}, "sys_no", [&] {
    // This is the loop a maintenance screen runs around the browse: act on the code, then call
    // again with the same level until Leave. The start value -1 is there to enter the loop and is
    // not a leave code.
    for (int c = -1; c != code::Leave;) {
      c = systemBrowse(level);
      codes.push_back(c);
      at.push_back(current("sys_no"));
      if (c == code::Change) {
        EXPECT_TRUE(br().levels[1].taken);
        // Down moved the highlight to page row 2, which is screen row 11. The dimmed bar stays
        // visible there while the caller works on the record.
        EXPECT_EQ(f.attr(11, 6), f.sh.screen.settings.number(slot::InactiveAttr)) << "dimmed";
      }
    }
    return 0;
  });
  EXPECT_EQ(codes, (std::vector<int>{code::Change, code::Delete, code::Add, code::Leave}));
  EXPECT_EQ(at[0], "SYS02");
  EXPECT_EQ(at[1], "SYS02");  // a resumed browse repaints from the current record
  // Leave frees the level's entry but does not set the caller's variable back to 0.
  EXPECT_EQ(level, 1);
  EXPECT_EQ(snap().state.level, 1);
  // SYS02 was on page row 2 when Enter was pressed. The resumed page starts with it, so a record
  // can change its row between two calls.
  EXPECT_EQ(snap().row(10).substr(6, 5), "SYS02");
}

// The first call returns Add without reading a key, which leaves the one queued Esc to the wait
// that stands for the form. The second call finds the table still empty and returns Leave; another
// Add would keep the caller's loop going for ever.
TEST_F(BrowseTest, EmptyTableStartsAddAndEndsAfterACancelledAdd) {
  int level = 0;
  std::vector<int> codes;
  keys().press(key::Esc);  // the cancelled Add: the caller's form ends with Esc
  run("vendor", {"vendor01"}, "vendor", [&] {
    codes.push_back(ZBROWSE(level, "Vendor Table", "AED", 8, 6, 3, "", Value(""), "VENDOR.HLP"));
    screen::ZWAIT();  // the form reads Esc
    codes.push_back(ZBROWSE(level, "Vendor Table", "AED", 8, 6, 3, "", Value(""), "VENDOR.HLP"));
    return 0;
  });
  EXPECT_EQ(codes, (std::vector<int>{code::Add, code::Leave}));
  EXPECT_FALSE(br().levels[1].taken);
}

// A noadd value that is not nil turns off the automatic Add. The highlight bar then stands on an
// empty page row 1, and Enter does not end the browse because there is no record to select, so the
// Esc after it is needed.
TEST_F(BrowseTest, EmptyTableWithNoAddShowsTheEmptyBrowse) {
  keys().press(kSnapKey).press(key::Enter).press(key::Esc);  // Enter on nothing only beeps
  int level = 0;
  Outcome out = run("vendor", {"vendor01"}, "vendor", [&] {
    return ZBROWSE(level, "Vendor Table", "AED", 8, 6, 3, "", Value(""), "VENDOR.HLP", Value("X"));
  });
  EXPECT_EQ(out.code, code::Leave);
  EXPECT_TRUE(snap().taken);
  EXPECT_EQ(snap().attr(10, 6), attrSlot(slot::HighlightAttr));
  EXPECT_GE(f.sh.sound.played.size(), 1u);
}

// The limit decides what counts as empty: the table has records for NET-1 and NET-3, but none for
// NET-2. No key is queued, so Add has to come back without a wait, and the pointer stays at end of
// file, where the failed seek put it.
TEST_F(BrowseTest, LimitedBrowseWithoutRecordsStartsAdd) {
  software({{"NET-1", "Word"}, {"NET-3", "Excel"}});
  int level = 0;
  Outcome out = run(
      "softwre", {"softwre0"}, "sys_no",
      [&] { return ZBROWSE(level, "Software Records File", "AED", 8, 6, 3, "NET-2", Value(""), "SOFTWARE.HLP"); },
      "NET-2");
  EXPECT_EQ(out.code, code::Add);
  EXPECT_EQ(out.record, "<eof>");
}

// One run of keys and the page it must lead to. Page rows count from 1 to 8.
struct PageCase {
  const char* name;
  std::vector<int> keys;
  bool delaySecond;  // the second PgDn arrives after the first is done, not typed ahead
  std::string highlightedRecord;
  int highlightedRow;  // page row
  std::string firstRow;
};

// PgDn first goes to the last row of the page and turns the page only from there; PgUp does the
// same with the first row. From SYS03 one PgDn gives SYS08 on row 8, and the next shows SYS09 to
// SYS16 with SYS16 highlighted. End puts SYS30 alone on row 1, so each Up brings one earlier
// record onto that row: two give SYS28.
TEST_F(BrowseTest, PagesDownAndUp) {
  systems(30);
  const std::vector<PageCase> cases = {
      {"row 3, PgDn", {key::Down, key::Down, key::PgDn}, false, "SYS08", 8, "SYS01"},
      {"PgDn twice, typed ahead", {key::Down, key::Down, key::PgDn, key::PgDn}, false, "SYS16", 8, "SYS09"},
      {"PgDn twice, one by one", {key::Down, key::Down, key::PgDn, key::PgDn}, true, "SYS16", 8, "SYS09"},
      {"PgDn from row 1", {key::PgDn}, false, "SYS08", 8, "SYS01"},
      {"PgUp to row 1", {key::PgDn, key::PgDn, key::PgUp}, true, "SYS09", 1, "SYS09"},
      {"PgUp back a page", {key::PgDn, key::PgDn, key::PgUp, key::PgUp}, true, "SYS01", 1, "SYS01"},
      {"PgUp back a page, typed ahead", {key::PgDn, key::PgDn, key::PgUp, key::PgUp}, false, "SYS01", 1, "SYS01"},
      {"End then Up", {key::End, key::Up, key::Up}, false, "SYS28", 1, "SYS28"},
      {"Down past the end", {key::End, key::Down, key::Down}, false, "SYS30", 1, "SYS30"},
      {"Up past the top", {key::Down, key::Up, key::Up, key::Up}, false, "SYS01", 1, "SYS01"},
      {"Home", {key::PgDn, key::PgDn, key::Home}, true, "SYS01", 1, "SYS01"},
  };
  for (const PageCase& c : cases) {
    snaps.clear();
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      // The pause is put before a key that repeats the one before it, so in the delayed cases the
      // repeated PgDn, PgUp and Down keys all arrive singly. Typed-ahead and delayed runs of the
      // same keys must end on the same page.
      if (c.delaySecond && i > 0 && c.keys[i] == c.keys[i - 1]) keys().after(1);
      keys().press(c.keys[i]);
    }
    // The pause lets the browse finish the moves before the snapshot key arrives; otherwise the
    // picture could show a page still being worked on.
    keys().after(1).press(kSnapKey).press(key::Esc);
    int level = 0;
    run("system", {"system01"}, "sys_no", [&] { return systemBrowse(level); });
    const Snapshot& s = snap();
    ASSERT_TRUE(s.taken) << c.name;
    // The table's pointer, the state's row number and the painted page are checked separately, as
    // a move has to keep the three in step.
    EXPECT_EQ(s.record, c.highlightedRecord) << c.name;
    EXPECT_EQ(s.state.highlighted, c.highlightedRow) << c.name;
    EXPECT_EQ(s.row(10).substr(6, 5), c.firstRow) << c.name;
    EXPECT_EQ(s.row(9 + c.highlightedRow).substr(6, 5), c.highlightedRecord) << c.name;
    EXPECT_EQ(s.attr(9 + c.highlightedRow, 6), attrSlot(slot::HighlightAttr)) << c.name;
    // No other page row may keep the highlight colour, which would happen if a move painted the
    // new bar without restoring the old row.
    for (int r = 1; r <= 8; ++r) {
      if (r == c.highlightedRow) continue;
      EXPECT_NE(s.attr(9 + r, 6), attrSlot(slot::HighlightAttr)) << c.name << " row " << r;
    }
  }
}

// The twelve B records have an A group before them and a C record after them in key order, so a
// move that left the range would show a foreign product instead of stopping at the end of the
// file.
TEST_F(BrowseTest, LimitKeepsTheBrowseInsideItsRange) {
  software({{"A", "One"}, {"A", "Two"}, {"C", "Last"}});
  std::vector<std::pair<std::string, std::string>> b;
  for (int i = 1; i <= 12; ++i) b.push_back({"B", "Prod " + std::string(i < 10 ? "0" : "") + std::to_string(i)});
  software(b);
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::string record;
    std::string firstRow;  // product name on page row 1
    // Page rows that hold a record: 8 of the 12 on the first page, but 1 after End, which puts the
    // last record on row 1.
    int filled;
  };
  const std::vector<Case> cases = {
      {"End shows the last record alone", {key::End}, "Prod 12", "Prod 12", 1},
      {"Down past the range", {key::End, key::Down, key::Down}, "Prod 12", "Prod 12", 1},
      {"Up past the range", {key::Up, key::Up}, "Prod 01", "Prod 01", 8},
      {"Home", {key::End, key::Home}, "Prod 01", "Prod 01", 8},
  };
  recordField = "prodname";
  for (const Case& c : cases) {
    snaps.clear();
    for (int k : c.keys) keys().press(k);
    keys().after(1).press(kSnapKey).press(key::Esc);
    int level = 0;
    Outcome out = run(
        "softwre", {"softwre0"}, "prodname",
        [&] {
          recordField = "prodname";
          // The limit is given in small letters while the records hold "B", so the match must
          // ignore case. The pointer already stands on the first B record through the seek that
          // run makes before this call.
          return ZBROWSE(level, "Software Records File", "AED", 8, 6, 3, "b", Value(""), "SOFTWARE.HLP");
        },
        "B");
    const Snapshot& s = snap();
    ASSERT_TRUE(s.taken) << c.name;
    EXPECT_EQ(s.record, c.record) << c.name;
    EXPECT_EQ(s.state.filled, c.filled) << c.name;
    EXPECT_NE(s.row(10).find(c.firstRow), std::string::npos) << c.name << ": " << s.row(10);
    EXPECT_EQ(s.attr(10, 6), attrSlot(slot::HighlightAttr)) << c.name;
    // The row below a lone record must be blank, as rows of the page shown before End would
    // otherwise remain.
    if (c.filled == 1) {
      EXPECT_EQ(s.row(11).substr(6, 15), std::string(15, ' ')) << c.name;
    }
  }
}

// The window is as wide as the columns that fit, so each sideways move can change its right
// border. The snapshots follow the keys: 0 and 1 after Right, 2 after Ctrl-Right, 3 after
// Ctrl-Left, 4 after Left at column 1, and 5 in the browse resumed after Del.
TEST_F(BrowseTest, SideScrollRebuildsTheWindowAtItsNewWidth) {
  systems(2);
  // Right: columns 2.. (Serial Number first); Right again: 3..; Ctrl-Right: the last column that
  // was visible comes first; Ctrl-Left: back to column 1. Left at column 1 does nothing.
  keys().press(key::Right).after(1).press(kSnapKey);
  keys().press(key::Right).after(1).press(kSnapKey);
  keys().press(key::CtrlRight).after(1).press(kSnapKey);
  keys().press(key::CtrlLeft).after(1).press(kSnapKey);
  keys().press(key::Left).after(1).press(kSnapKey);
  keys().press(key::Del).press(kSnapKey).press(key::Esc);
  int level = 0;
  std::vector<int> codes;
  run("system", {"system01"}, "sys_no", [&] {
    for (int c = -1; c != code::Leave;) codes.push_back(c = systemBrowse(level));
    return 0;
  });
  ASSERT_EQ(snaps.size(), 6u);
  EXPECT_EQ(snap(0).state.firstColumn, 2);
  EXPECT_EQ(snap(0).row(8).substr(6, 15), screen::centred("Serial Number", 15));
  EXPECT_EQ(snap(0).row(10).substr(6, 5), "SER01");
  EXPECT_EQ(snap(1).state.firstColumn, 3);
  EXPECT_EQ(snap(1).row(8).substr(6, 40), screen::centred("Description", 40));
  // Columns 3 (40) and 4 (30) fit from column 5: the window ends at 5 + 1 + 40 + 1 + 30 = 77.
  EXPECT_EQ(snap(1).state.lastColumn, 4);
  EXPECT_EQ(snap(1).ch(5, 77), 0xBB);
  // The border stood at 78 in the first layout, so a blank here shows that the narrower window
  // left nothing of the wider one behind.
  EXPECT_EQ(snap(1).ch(5, 78), ' ');
  // Column 4 was the last one visible in the snapshot before, so Ctrl-Right makes it the first.
  EXPECT_EQ(snap(2).state.firstColumn, 4);
  EXPECT_EQ(snap(3).state.firstColumn, 1);
  EXPECT_EQ(snap(4).state.firstColumn, 1);
  EXPECT_EQ(snap(3).ch(5, 78), 0xBB);
  // The level keeps the first column it returned with.
  EXPECT_EQ(codes.front(), code::Delete);
  EXPECT_EQ(snap(5).state.firstColumn, 1);
  // Exploding is a setting shared with other windows, so it must be on when the browse has ended,
  // whatever the rebuilds did with it.
  EXPECT_TRUE(f.sh.screen.settings.flag(slot::Exploding));
}

// The test above leaves with column 1 first, which a fresh browse would show as well. Leaving with
// column 2 tells a kept column from one that was reset.
TEST_F(BrowseTest, ResumedBrowseStartsAtTheColumnItLeftWith) {
  systems(2);
  keys().press(key::Right).after(1).press(key::Del).press(kSnapKey).press(key::Esc);
  int level = 0;
  run("system", {"system01"}, "sys_no", [&] {
    for (int c = -1; c != code::Leave;) c = systemBrowse(level);
    return 0;
  });
  ASSERT_TRUE(snap().taken);
  EXPECT_EQ(snap().state.firstColumn, 2);
  EXPECT_EQ(snap().row(8).substr(6, 15), screen::centred("Serial Number", 15));
}

// The search ignores case, and the record it finds becomes page row 1. A search that fails beeps
// and leaves the pointer on SYS12 instead of at end of file, so the browse still has a current
// record.
TEST_F(BrowseTest, SearchFieldSeeksAndBeepsWhenNotFound) {
  systems(20);
  keys().type("sys12").press(key::Enter).after(1).press(kSnapKey);
  keys().type("ZZZ").press(key::Enter).after(1).press(kSnapKey).press(key::Esc);
  int level = 0;
  run("system", {"system01"}, "sys_no", [&] { return systemBrowse(level); });
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snap(0).record, "SYS12");
  EXPECT_EQ(snap(0).state.highlighted, 1);
  EXPECT_EQ(snap(0).row(10).substr(6, 5), "SYS12");
  EXPECT_EQ(snap(1).record, "SYS12");
  EXPECT_FALSE(f.sh.sound.played.empty());
}

// The prompt names the product, yet the active key is the system number alone. Typing "net-2"
// therefore finds the first NET-2 record in index order, Alpha, although Zeta was added before it.
TEST_F(BrowseTest, SoftwareWithoutLimitSearchesBySystemNumber) {
  software({{"NET-1", "Word"}, {"NET-2", "Zeta"}, {"NET-2", "Alpha"}, {"LAB-3", "Excel"}});
  keys().press(kSnapKey).type("net-2").press(key::Enter).after(1).press(kSnapKey).press(key::Esc);
  int level = 0;
  recordField = "prodname";
  run("softwre", {"softwre0"}, "prodname",
      [&] { return ZBROWSE(level, "Software Records File", "AED", 8, 6, 3, "", Value(""), "SOFTWARE.HLP"); });
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snap(0).state.activeKey, "UPPER(sys_no)");
  // The field stands after the prompt and is as wide as the system number.
  const std::string prompt = "  Search for Product Name";
  // The prompt is 25 characters long and starts at column 2; one blank follows it, so the field
  // begins at 3 + 25 = 28. Its width is then measured by counting the cells that share its
  // attribute.
  const int col = 3 + static_cast<int>(prompt.size());
  const std::uint8_t fieldAttr = snap(0).attr(23, col);
  int width = 0;
  while (col + width < 80 && snap(0).attr(23, col + width) == fieldAttr) ++width;
  EXPECT_EQ(width, 15);
  // The cell before has another attribute, which proves that 28 is the field's first column and
  // not one inside it.
  EXPECT_NE(snap(0).attr(23, col - 1), fieldAttr);
  EXPECT_EQ(snap(1).record, "Alpha");
}

// Choosing another key also changes the order of the records, while the current record stays
// current and becomes page row 1. Leaving the list with Esc changes nothing, so both snapshots
// must look the same.
TEST_F(BrowseTest, F10SwitchesTheKeyAndTheOrder) {
  std::vector<kv::test::FieldValues> rows = {
      {{"sys_no", Value("NET-1")}, {"prodname", Value("Alpha")}, {"ptype", Value("WP")}},
      {{"sys_no", Value("NET-1")}, {"prodname", Value("Beta")}, {"ptype", Value("DB")}},
      {{"sys_no", Value("NET-2")}, {"prodname", Value("Gamma")}, {"ptype", Value("AC")}},
  };
  f.add("softwre", rows);
  // F10, then "Program Type" from the list; F10 again and Esc on the list keeps it.
  keys().press(key::F10).press(key::Down).press(key::Enter).after(1).press(kSnapKey);
  keys().press(key::F10).press(key::Esc).after(1).press(kSnapKey).press(key::Esc);
  int level = 0;
  recordField = "prodname";
  run("softwre", {"softwre0"}, "prodname",
      [&] { return ZBROWSE(level, "Software Records File", "AED", 8, 6, 3, "", Value(""), "SOFTWARE.HLP"); });
  EXPECT_TRUE(f.saw("Select Key"));
  ASSERT_EQ(snaps.size(), 2u);
  for (const Snapshot& s : snaps) {
    EXPECT_EQ(s.state.keyNumber, 2);
    EXPECT_EQ(s.row(23).substr(0, 27), "    Search for Program Type");
    // Repainted from the current record in program-type order: Beta (DB) now stands above Alpha.
    EXPECT_NE(s.row(10).find("Alpha"), std::string::npos);
    // The order is by system number first and program type within it: Beta (DB) and Alpha (WP) of
    // NET-1, then Gamma of NET-2. By type alone Gamma (AC) would come before Alpha.
    EXPECT_NE(s.row(11).find("Gamma"), std::string::npos);
    EXPECT_EQ(s.state.highlighted, 1);
    // The key bar must be back after the list closes, with its first entry as the first text on
    // the row.
    EXPECT_EQ(s.row(24).find("Ins=Add,"), s.row(24).find_first_not_of(' '));
  }
}

// The limit is 5 + 10 = 15 characters, the full width of the system number, so nothing of the key
// is left to search for and a message takes the search row. Enter still selects.
TEST_F(BrowseTest, LimitAsWideAsTheKeyLeavesNoSearchField) {
  systems(3);
  keys().press(kSnapKey).press(key::Enter);
  int level = 0;
  Outcome out = run(
      "system", {"system01"}, "sys_no",
      [&] {
        return ZBROWSE(level, "System File", "AED", 8, 6, 3, "sys02" + std::string(10, ' '), Value(""), "SYSTEM.HLP");
      },
      "SYS02");
  ASSERT_TRUE(snap().taken);
  EXPECT_TRUE(snap().state.noSearchField);
  EXPECT_EQ(snap().row(23),
            screen::padRight("Highlight desired record, then press the enter key to select, escape to exit", 80));
  EXPECT_EQ(out.code, code::Change);
  EXPECT_EQ(out.record, "SYS02");
}

// Levels count from 1. A refused browse returns Leave, which ends a caller's loop, and leaves the
// level at 0 because none was taken.
TEST_F(BrowseTest, AllLevelsTakenRefusesTheBrowse) {
  systems(1);
  for (int l = 1; l <= BrowseRuntime::kLevels; ++l) br().levels[static_cast<std::size_t>(l)].taken = true;
  int level = 0;
  const int windows = f.sh.screen.windows.count();
  Outcome out = run("system", {"system01"}, "sys_no", [&] { return systemBrowse(level); });
  EXPECT_TRUE(out.returned);
  EXPECT_EQ(out.code, code::Leave);
  EXPECT_EQ(level, 0);
  EXPECT_TRUE(f.saw("All 20 browse windows are in use"));
  // The message may have used new window handles, so each handle beyond the earlier count is
  // checked to be closed again.
  for (int h = windows + 1; h <= f.sh.screen.windows.count(); ++h) EXPECT_FALSE(f.sh.screen.windows.find(h)->open());
}

// Marking levels 1 to 19 leaves 20 as the one free level. The border's row goes up by one with
// each level, from 5 at level 1 and 4 at level 2, and stops at 0, while the column goes right by
// two.
TEST_F(BrowseTest, LevelTwentyIsTheLastOne) {
  systems(1);
  for (int l = 1; l < BrowseRuntime::kLevels; ++l) br().levels[static_cast<std::size_t>(l)].taken = true;
  keys().press(kSnapKey).press(key::Esc);
  int level = 0;
  run("system", {"system01"}, "sys_no", [&] { return systemBrowse(level); });
  EXPECT_EQ(level, 20);
  // From level 6 on the window stands at row 4 (top T 4 - 4 = 0) and column 3 + 2 x 20.
  EXPECT_EQ(snap().state.top, 4);
  EXPECT_EQ(snap().state.left, 43);
  EXPECT_EQ(snap().ch(0, 43), 0xC9);
}

// The exit request set by the hot key's action ends the browse's wait, and the caller gets code 4
// instead of the code for Enter.
TEST_F(BrowseTest, HotKeyEndsTheBrowseWithCodeFour) {
  systems(2);
  types({"DOS", "WP"});
  // A hot-key action that ends the wait (as one whose own browse field was ended by a browse key).
  screen::SETKEY(key::F8,
                 [](const std::string&, int, const std::string&) { screen::rt().keyWait.exitRequest = key::Enter; });
  // A maintenance browse keeps its window and level for the caller to resume.
  keys().press(key::F8);
  int level = 0;
  Outcome out = run("system", {"system01"}, "sys_no", [&] { return systemBrowse(level); });
  EXPECT_EQ(out.code, code::HotKey);
  EXPECT_TRUE(br().levels[1].taken);
  // The flag is cleared by the time the browse returns; left on, it would look like a new hot key
  // to whatever reads it next.
  EXPECT_FALSE(f.sh.screen.settings.flag(slot::HotKeyRan));
  // The kept level is freed by hand because this test does not resume it. The lookup can then take
  // level 1, the level checked below.
  br().levels[1] = BrowseLevel{};
  // A lookup is never resumed: it closes its window, restores the screen and frees its level.
  const std::string before = f.row(10);
  keys().press(key::F8);
  out = run("types", {"types01"}, "mtype", [&] {
    int lookupLevel = 0;
    return ZBROWSE(lookupLevel, "Software Type File", "BA", 8, 6, 3, "", Value("DOS"), "SOFTWARE.HLP");
  });
  EXPECT_EQ(out.code, code::HotKey);
  EXPECT_FALSE(br().levels[1].taken);
  EXPECT_EQ(f.row(10), before);
}

}  // namespace
}  // namespace kv::browse::test
