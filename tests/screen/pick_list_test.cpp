/*
 * Checks the pop-up pick list by queueing keys, calling ZPOP and comparing its result with the
 * screens collected at the key waits, where index 0 is the list as first drawn. The type of the
 * value passed in decides the type of the result: boolean, text or item number. Inside a form,
 * marked here by keyBar, the ending key also moves fieldNo and sets or clears the FastForward
 * slot, which can make a later list return without being shown. The yes/no question is tested on
 * the same shared state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "platform/keys.h"
#include "screen/colours.h"
#include "screen/pick_list.h"
#include "screen/runtime.h"
#include "screen/yes_no.h"

namespace kv::screen {
namespace {

using platform::ScreenBuffer;
using values::Value;

// A boolean current value makes the list answer with a boolean. With escapable false, Esc does not
// close it, so an answer has to be chosen.
PopArgs yesNo(Value current) {
  PopArgs a;
  a.items = {"Yes", "No"};
  a.top = 15;
  a.left = 5;
  a.title = "Exit?";
  a.current = std::move(current);
  a.escapable = false;
  return a;
}

// A text value is matched against the start of the items, ignoring case, and the result is the
// chosen item's first width characters: "re" at width 3 gives "Re-". A number selects by position,
// counted from 1.
PopArgs action(Value current, int width = 1) {
  PopArgs a;
  a.items = {"Accept", "Re-Try", "Cancel"};
  a.top = 15;
  a.left = 5;
  a.title = "Action";
  a.current = std::move(current);
  a.width = width;
  return a;
}

PopArgs numbered(int count) {
  PopArgs a;
  // Adding 100 and dropping the first digit pads to two digits: 7 becomes 107, then "07". This
  // holds up to 99 items.
  for (int i = 1; i <= count; ++i) a.items.emplace_back("Item " + std::to_string(100 + i).substr(1));
  a.top = 15;
  a.left = 5;
  a.current = 1;
  return a;
}

std::string rowOf(const ScreenBuffer& s, int r) { return s.rowText(r); }

struct PopRun {
  PopArgs args;
  std::vector<int> keys;
  Value result;
  std::size_t waits;  // key waits the list made
};

// A new runtime for each run keeps leftover keys and slots out of the next one. The wait count
// catches a list that closes a key too early even when its result happens to match.
void check(const PopRun& run, const char* what) {
  test::DialogRuntime h;
  for (int k : run.keys) h.terminal.press(k);
  EXPECT_EQ(ZPOP(run.args), run.result) << what;
  EXPECT_EQ(h.seen.size(), run.waits) << what;
}

TEST(PickList, QuestionsAndActionsReturnByTheTypeOfTheEntryValue) {
  using namespace key;
  // With "X" no item matches: Esc returns blanks to the width of 3, while Enter takes "Acc" from
  // the first item. With "re", Down moves on to Cancel, yet Esc returns "Re-", the item matched at
  // entry.
  const std::vector<std::pair<const char*, PopRun>> runs = {
      {"Esc ignored, N answers", {yesNo(true), {Esc, 'N'}, false, 2}},
      {"Y answers at once", {yesNo(true), {'y'}, true, 1}},
      {"false preselects No", {yesNo(false), {Enter}, false, 1}},
      {"Enter on the preselected R", {action("R"), {Enter}, "R", 1}},
      {"C chooses at once", {action("R"), {'C'}, "C", 1}},
      {"no match: Esc gives blanks", {action("X", 3), {Esc}, "   ", 1}},
      {"no match: item 1 preselected", {action("X", 3), {Enter}, "Acc", 1}},
      {"a match is restored by Esc", {action("re", 3), {Down, Esc}, "Re-", 2}},
      {"PgDn outside a form does nothing", {action("A"), {PgDn, End, Enter}, "C", 3}},
      {"Ctrl-Up finishes", {action("A"), {Down, CtrlUp}, "R", 2}},
      {"Up on the first item searches nothing", {action("A"), {Home, Up, Enter}, "A", 3}},
  };
  for (const auto& [what, run] : runs) check(run, what);

  // A numeric value returns a position: End stands on 3, Up goes to 2, and Esc gives back the 3
  // passed in.
  PopArgs three = action(3);
  three.items = {"Overwrite", "Append", "Cancel"};
  check({three, {key::Enter}, 3, 1}, "numeric preselection");
  check({three, {key::End, key::Up, key::Enter}, 2, 3}, "numeric move");
  check({three, {key::Esc}, 3, 1}, "numeric Esc");
}

TEST(PickList, DrawsTitleItemsAndHighlightInTheDialogColours) {
  test::DialogRuntime h;
  const test::DialogAttrs dialog = test::DialogAttrs::get();
  h.terminal.press(key::Enter);
  ZPOP(yesNo(true));
  ASSERT_EQ(h.seen.size(), 1u);
  const ScreenBuffer& s = h.seen[0];
  // Inner width max(5 + 2, 3 + 1) = 7: columns 5-13, rows 15-18.
  EXPECT_EQ(rowOf(s, 15).substr(5, 9),
            "\xDA\x10"
            "Exit?\x11\xBF");
  EXPECT_EQ(rowOf(s, 16).substr(5, 9), "\xB3 Yes   \xB3");
  EXPECT_EQ(rowOf(s, 17).substr(5, 9), "\xB3 No    \xB3");
  EXPECT_EQ(rowOf(s, 18).substr(5, 9), "\xC0" + std::string(7, '\xC4') + "\xD9");
  EXPECT_EQ(s.attrAt(15, 7), dialog.frameColour);
  EXPECT_EQ(s.attrAt(16, 7), dialog.highlight);
  EXPECT_EQ(s.attrAt(17, 7), dialog.normal);
  EXPECT_EQ(s.cursorShape(), platform::CursorShape::Hidden);
  // Everything is put back afterwards.
  EXPECT_EQ(h.rowTrimmed(16), "");
  EXPECT_EQ(ZCOLORS(), "3;0>1<Y");
  EXPECT_EQ(ZWINSTATIC(slot::Exploding), Value(true));
  EXPECT_EQ(h.screen.console.screen().cursorShape(), platform::CursorShape::Underline);
}

TEST(PickList, CheckMarksDisabledItemsAndTheirTone) {
  test::DialogRuntime h;
  const test::DialogAttrs dialog = test::DialogAttrs::get();
  PopArgs a;
  a.items = {PickItem("One"), PickItem("Two", false, false), PickItem("Three", true)};
  a.top = 5;
  a.left = 10;
  a.current = 1;
  // Down stops on the disabled "Two", Enter does not take it, and T skips it for "Three", which
  // also starts with T.
  h.terminal.press(key::Down).press(key::Enter).press('T');
  EXPECT_EQ(ZPOP(a), Value(3));  // "Two" is passed over, "Three" taken
  EXPECT_EQ(h.sound.played, (std::vector<platform::Tone>{{2000, 1}, {2000, 1}}));
  const ScreenBuffer& s = h.seen[0];
  EXPECT_EQ(rowOf(s, 8).substr(10, 8), "\xB3\xFBThree\xB3");
  // With the top at 5, "Two" is on row 7. A disabled item keeps its ZNOCOLOR treatment when
  // highlighted, as the screen after Down shows.
  EXPECT_EQ(s.attrAt(7, 12), ZNOCOLOR(dialog.normal));
  EXPECT_EQ(h.seen[1].attrAt(7, 12), ZNOCOLOR(dialog.highlight));
}

TEST(PickList, TypedLettersSelectUpToTheWidthAndLeftTakesOneBack) {
  PopArgs a = action("", 3);
  a.items = {"B", "BA", "BAX"};
  // Two letters leave the list open because the width is 3, and the short item is padded to "BA ".
  // A third letter fills the width and ends the list without Enter.
  check({a, {'b', 'a', key::Enter}, "BA ", 3}, "two letters, then Enter");
  check({a, {'B', 'A', key::Left, key::Enter}, "B  ", 4}, "Left goes back to the exact B");
  check({a, {'B', 'A', 'X'}, "BAX", 3}, "three letters finish");
  check({a, {'B', 'Q', key::Enter}, "B  ", 3}, "a letter matching nothing changes nothing");
}

TEST(PickList, TheFieldShowsTheHighlightedValueAndTheChoiceInTheReverseColour) {
  test::DialogRuntime h;
  const std::uint8_t reverse = attrOf(ZWINSTATIC(slot::ReverseColour).text());
  PopArgs a = action("R", 3);
  a.row = 5;
  a.col = 30;
  // The third letter fills the width and ends the list, hence three screens and no Enter.
  h.terminal.type("Can");
  EXPECT_EQ(ZPOP(a), Value("Can"));
  ASSERT_EQ(h.seen.size(), 3u);
  // The preselected item, then only the letters typed so far, then the choice.
  EXPECT_EQ(h.seen[0].rowText(5).substr(30, 4), "Re- ");
  EXPECT_EQ(h.seen[1].rowText(5).substr(30, 4), "C   ");
  EXPECT_EQ(h.seen[2].rowText(5).substr(30, 4), "Ca  ");
  EXPECT_EQ(h.seen[1].attrAt(5, 30), reverse);
  EXPECT_EQ(h.row(5).substr(30, 4), "Can ");
  EXPECT_EQ(h.attr(5, 30), reverse);
}

TEST(PickList, LongListsScrollWithArrowsOnTheLeftBorder) {
  test::DialogRuntime h;
  h.terminal.press(key::End).press(key::Home);
  for (int i = 0; i < 5; ++i) h.terminal.press(key::Down);
  h.terminal.press(key::Enter);
  EXPECT_EQ(ZPOP(numbered(25)), Value(6));
  ASSERT_EQ(h.seen.size(), 8u);
  const test::DialogAttrs dialog = test::DialogAttrs::get();

  struct View {
    std::size_t wait;
    int firstItem;
    char up, down;
    int highlightedRow;
  };
  // End puts item 25 - 5 + 1 = 21 at the top. After Home, five Downs reach item 6, one past the
  // five visible rows, so item 2 comes to the top and the highlight sits on the last row.
  const std::vector<View> views = {
      {0, 1, '\xB3', '\x1F', 16},   // five rows visible (top 15 -> rows 16-20)
      {1, 21, '\x1E', '\xB3', 20},  // End
      {2, 1, '\xB3', '\x1F', 16},   // Home
      {7, 2, '\x1E', '\x1F', 20},   // five Downs scroll by one row
  };
  for (const View& v : views) {
    const ScreenBuffer& s = h.seen[v.wait];
    for (int r = 0; r < 5; ++r)
      EXPECT_EQ(s.rowText(16 + r).substr(6, 8), " Item " + std::to_string(100 + v.firstItem + r).substr(1))
          << "wait " << v.wait << " row " << r;
    // An arrow replaces the left frame character on the first or last item row when more items lie
    // that way; otherwise the plain frame remains.
    EXPECT_EQ(s.at(16, 5).ch, static_cast<std::uint8_t>(v.up)) << "wait " << v.wait;
    EXPECT_EQ(s.at(20, 5).ch, static_cast<std::uint8_t>(v.down)) << "wait " << v.wait;
    EXPECT_EQ(s.attrAt(v.highlightedRow, 8), dialog.highlight) << "wait " << v.wait;
    EXPECT_EQ(s.at(21, 6).ch, 0xC4) << "the window ends on row 21";
  }
}

TEST(PickList, AFastForwardingFormOrAWaitingUpPassesTheListBy) {
  {
    test::DialogRuntime h;
    // Fast forward returns the preselected value without a key wait, provided the list may be
    // escaped. Answering the question below switches it off.
    ZWINSTATIC(slot::FastForward, true);
    EXPECT_EQ(ZPOP(action("R")), Value("R"));
    EXPECT_TRUE(h.seen.empty());
    // A question that must be answered is shown all the same.
    h.terminal.press('N');
    EXPECT_EQ(ZPOP(yesNo(true)), Value(false));
    EXPECT_EQ(ZWINSTATIC(slot::FastForward), Value(false));
  }
  {
    test::DialogRuntime h;
    h.terminal.press(key::Up);
    EXPECT_EQ(ZPOP(action(2)), Value(2));
    EXPECT_TRUE(h.seen.empty());
    EXPECT_EQ(h.screen.console.peekKey(), key::Up);  // left for the form
  }
  {
    // Not shown inside a form: the key before the call moves the field number.
    test::DialogRuntime h;
    h.screen.editor.keyBar = true;
    h.screen.editor.fieldNo = 5;
    h.screen.console.setLastKey(key::PgDn);
    ZWINSTATIC(slot::FastForward, true);
    EXPECT_EQ(ZPOP(action("A")), Value("A"));
    EXPECT_EQ(h.screen.editor.fieldNo, 6);
    // PgDn leaves fast forward on, unlike the answered question above.
    EXPECT_EQ(ZWINSTATIC(slot::FastForward), Value(true));
  }
}

TEST(PickList, InsideAFormTheEndingKeyMovesTheFieldNumber) {
  struct Case {
    std::vector<int> keys;
    int field, expected;
    bool fastForward, keepForm = false, escapable = true;
  };
  // PgDn goes on one field and turns fast forward on; PgUp goes from 3 to 1. Ctrl-Up steps back
  // from 3 to 2, but from field 1 it moves on to 2. With keepForm the number stays at 3.
  const std::vector<Case> cases = {
      {{key::PgDn}, 3, 4, true},
      {{key::PgUp}, 3, 1, false},
      {{key::CtrlUp}, 3, 2, false},
      {{key::CtrlUp}, 1, 2, false},
      {{key::Enter}, 3, 4, false},
      {{key::Enter}, 3, 3, false, true},
      {{key::PgDn, key::Enter}, 3, 4, false, false, false},  // PgDn ignored by a question
  };
  for (const Case& c : cases) {
    test::DialogRuntime h;
    h.screen.editor.keyBar = true;
    h.screen.editor.fieldNo = c.field;
    for (int k : c.keys) h.terminal.press(k);
    PopArgs a = action("A");
    a.keepForm = c.keepForm;
    a.escapable = c.escapable;
    EXPECT_EQ(ZPOP(a), Value("A")) << c.keys[0];
    EXPECT_EQ(h.screen.editor.fieldNo, c.expected) << c.keys[0] << " from " << c.field;
    EXPECT_EQ(ZWINSTATIC(slot::FastForward), Value(c.fastForward)) << c.keys[0];
    EXPECT_EQ(h.seen.size(), c.keys.size());
    EXPECT_TRUE(h.screen.editor.keyBar);
  }
  // A form that has not declared its field number starts it at 1.
  test::DialogRuntime h;
  h.screen.editor.keyBar = true;
  h.terminal.press(key::Enter);
  ZPOP(action("A"));
  EXPECT_EQ(h.screen.editor.fieldNo, 2);
}

TEST(YesNoQuestion, OnlyYesOrNoAnswersItAndTheFormIsLeftAsItWas) {
  // Esc, PgDn and PgUp are read but do not answer, so Enter takes the item highlighted at the
  // start; yesFirst decides which one that is.
  struct Case {
    bool yesFirst;
    std::vector<int> keys;
    bool answer;
  } cases[] = {
      {true, {key::Esc, key::PgDn, key::PgUp, key::Enter}, true},  // Yes stood highlighted
      {true, {key::Esc, 'n'}, false},
      {false, {key::Esc, key::Enter}, false},
  };
  for (const Case& c : cases) {
    test::DialogRuntime h;
    h.screen.editor.keyBar = true;  // asked in the middle of a fast-forwarding form
    h.screen.editor.fieldNo = 3;
    // A list that may be escaped would be passed by unseen here; the question must still be shown
    // and read its keys.
    ZWINSTATIC(slot::FastForward, true);
    for (int k : c.keys) h.terminal.press(k);
    EXPECT_EQ(askYesNo("O.K. to delete?", c.yesFirst), c.answer) << c.keys.size();
    EXPECT_EQ(h.seen.size(), c.keys.size()) << "every key was read by the question";
    ASSERT_FALSE(h.seen.empty());
    EXPECT_NE(h.seen.front().rowText(15).find("O.K. to delete?"), std::string::npos);
    EXPECT_EQ(h.screen.editor.fieldNo, 3);
  }
}

}  // namespace
}  // namespace kv::screen
