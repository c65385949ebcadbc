/*
 * Runs the whole field editor on a headless runtime and checks returned values, screen cells,
 * tones and the shared field number. Keys are queued before a call, because ZGET and ZEDITNO take
 * them until the field or marker is left. If the queue runs dry during a wait, ScriptEnded is
 * thrown, and some tests use this to look at the screen in the middle of an edit. Field numbers
 * move when the key bar has been turned on with ZBKEY(true), so form tests do that first. Skip
 * mode, help context and insert mode are also shared state that carries from one field to the
 * next.
 */
#include "screen/field_editor.h"
#include "screen/edit_copies.h"
#include "screen/editor_settings.h"
#include "screen/field_number.h"
#include "screen/form_keys.h"
#include "screen/key_names.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/settings.h"
#include "support/headless_runtime.h"

namespace kv::screen {
namespace {

using platform::CursorShape;
using platform::Tone;
using values::Date;
using values::Value;

// The low four bits are the foreground and the high four the background: GR+ is 6 + 8 = 0xE and B
// is 1, which gives 0x1E. These must agree with the colour strings set in SetUp.
constexpr std::uint8_t kStandard = 0x0B;  // BG+/N
constexpr std::uint8_t kEnhanced = 0x1E;  // GR+/B
constexpr std::uint8_t kMessage = 0x0C;   // R+/N
constexpr std::uint8_t kReverse = 0x1E;   // GR+/B

class FieldEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    ZWINSTATIC(slot::StandardColour, "BG+/N,GR+/B");
    ZWINSTATIC(slot::MessageColour, "R+/N");
    ZWINSTATIC(slot::ReverseColour, "GR+/B,BG+/N");
    setColour("BG+/N,GR+/B");
  }
  // GoogleTest builds a new fixture for each test, so queued keys do not leak into the next one.
  // As a member it exists before SetUp writes its slots.
  test::HeadlessRuntime h;

  // Appends to the same queue as type, so the order of the calls is the order in which the editor
  // receives the keys.
  void keys(std::initializer_list<int> ks) {
    for (int k : ks) h.terminal.press(k);
  }
  void type(std::string_view s) { h.terminal.type(s); }
};

// Blocks in ZGET until a key leaves the field, so queue that key first. An empty validation
// function means that nothing is checked.
Value get(int row, int col, Value value, std::string picture = {}, std::function<bool(const Value&)> validation = {},
          std::string message = {}) {
  GetArgs args;
  args.row = row;
  args.col = col;
  args.value = std::move(value);
  args.message = std::move(message);
  args.picture = std::move(picture);
  args.validation = std::move(validation);
  return ZGET(args);
}

// Both results keep the five characters of the original: x alone is padded with blanks, while
// after Right the x overwrites index 1.
TEST_F(FieldEditorTest, FirstTypedKeyReplacesTextAMovementKeepsIt) {
  type("x");
  keys({key::Enter});
  EXPECT_EQ(get(5, 10, Value("hello")), Value("x    "));
  keys({key::Right});
  type("x");
  keys({key::Enter});
  EXPECT_EQ(get(5, 10, Value("hello")), Value("hxllo"));
  // Once left, the field shows its value in the standard half of its colour.
  EXPECT_EQ(h.row(5).substr(10, 5), "hxllo");
  EXPECT_EQ(h.attr(5, 10), kStandard);
}

// An untouched field gives back the original "abc" although the picture asks for capitals, so
// passing through a form does not alter a record. After typing, the edited text is returned with
// its padding.
TEST_F(FieldEditorTest, CapitalsLeftUnchangedReturnTheValueAsPassed) {
  keys({key::Enter});
  EXPECT_EQ(get(5, 10, Value("abc"), "@!"), Value("abc"));
  type("x");
  keys({key::Enter});
  EXPECT_EQ(get(5, 10, Value("abc"), "@!"), Value("X  "));
}

// No key is queued, so the first wait throws and leaves the field painted as it looks during
// editing. The block cursor comes from insert mode; the message line test below shows the
// underline without it.
TEST_F(FieldEditorTest, FieldIsDrawnEnhancedWhileEdited) {
  rt().keyWait.insertMode = true;
  EXPECT_THROW(get(5, 10, Value("abc")), platform::ScriptEnded);
  EXPECT_EQ(h.row(5).substr(10, 3), "abc");
  EXPECT_EQ(h.attr(5, 10), kEnhanced);
  EXPECT_EQ(h.screen.console.screen().cursorRow(), 5);
  EXPECT_EQ(h.screen.console.screen().cursorCol(), 10);
  EXPECT_EQ(h.screen.console.screen().cursorShape(), CursorShape::Block);
}

// Both fields' keys are queued up front. Inserting x at index 1 makes axbc, which is cut to the
// field's three characters; the second field gets the same treatment without another Ins.
TEST_F(FieldEditorTest, InsertModeStaysForTheFollowingFields) {
  keys({key::Ins, key::Right});
  type("x");
  keys({key::Enter, key::Right});
  type("y");
  keys({key::Enter});
  EXPECT_EQ(get(5, 10, Value("abc")), Value("axb"));
  EXPECT_TRUE(rt().keyWait.insertMode);
  EXPECT_EQ(get(6, 10, Value("abc")), Value("ayb"));
}

TEST_F(FieldEditorTest, FieldNumberFollowsTheLastKey) {
  struct Case {
    int start, key, expected;
    bool skip;
  };
  const Case cases[] = {
      {3, key::Down, 4, false}, {3, key::Enter, 4, false}, {3, key::Up, 2, false},  {1, key::Up, 1, false},
      {5, key::PgUp, 1, false}, {3, key::Esc, 3, false},   {3, key::PgDn, 4, true},
  };
  ZBKEY(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Skip mode would make ZGET return without taking the queued key, so it is cleared for every
    // row.
    ZWINSTATIC(slot::FastForward, false);
    setFieldNumber(c.start);
    keys({c.key});
    get(5, 10, Value("abc"));
    EXPECT_EQ(fieldNumber(), c.expected);
    // The slot equals the new number even after a step back: the first Up row expects 2 right
    // after a row that left 4.
    EXPECT_EQ(ZWINSTATIC(slot::FurthestField), Value(c.expected));
    EXPECT_EQ(ZWINSTATIC(slot::FastForward), Value(c.skip));
  }
  // Without the key bar the number is the screen's business.
  ZBKEY(false);
  setFieldNumber(3);
  keys({key::Down});
  get(5, 10, Value("abc"));
  EXPECT_EQ(fieldNumber(), 3);
}

// The key bar is off here, so Enter does not advance the number: the 1 is the value given when
// ZGET declares it.
TEST_F(FieldEditorTest, UndeclaredFieldNumberStartsAtOne) {
  forgetFieldNumber();
  EXPECT_FALSE(fieldNumberDeclared());
  keys({key::Enter});
  get(5, 10, Value("abc"));
  EXPECT_TRUE(fieldNumberDeclared());
  EXPECT_EQ(fieldNumber(), 1);
}

// Esc discards the typing both in the result and on the screen, and the validation is not run.
TEST_F(FieldEditorTest, EscReturnsTheValueAtCallAndKeepsTheFieldNumber) {
  ZBKEY(true);
  setFieldNumber(3);
  int validations = 0;
  type("xyz");
  keys({key::Esc});
  Value v = get(5, 10, Value("hello"), "", [&](const Value&) { return ++validations, true; });
  EXPECT_EQ(v, Value("hello"));
  EXPECT_EQ(fieldNumber(), 3);
  EXPECT_EQ(validations, 0);
  EXPECT_EQ(h.row(5).substr(10, 5), "hello");
}

// A form of ten fields in sequential entry, as record editors run one.
struct Form {
  // Field n is kept in values[n - 1] but counted in validated[n], hence the extra element there.
  std::array<Value, 10> values;
  std::array<int, 11> validated{};
  // Accepts everything unless a test puts its own rule in before run.
  std::function<bool(int, const Value&)> check = [](int, const Value&) { return true; };

  Form() { values.fill(Value(std::string(10, ' '))); }
  // ZGET moves the field number and so drives this loop, which ends when the number leaves 1 to
  // 10. With the key bar off the number would stand still, and the same field would be offered
  // until the keys ran out.
  void run() {
    ZBKEY(true);
    setFieldNumber(1);
    while (fieldNumber() >= 1 && fieldNumber() <= 10) {
      // Copied because the field number changes during the call, while the result and the count
      // belong to the field being edited.
      const int n = fieldNumber();
      values[n - 1] = get(n, 20, values[n - 1], "", [this, n](const Value& v) {
        ++validated[n];
        return check(n, v);
      });
    }
  }
};

// Two Enters leave fields 1 and 2 and PgDn leaves field 3. Fields 4 to 10 then pass without keys
// but with their validation, and the number ends one past the last field.
TEST_F(FieldEditorTest, PgDnRunsTheRemainingValidationsWithoutStopping) {
  Form form;
  keys({key::Enter, key::Enter, key::PgDn});
  form.run();
  EXPECT_EQ(fieldNumber(), 11);
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(form.validated[n], 1) << "field " << n;
}

// Field 6 is still blank when skipping reaches it, so its check fails and it waits for keys. The
// second PgDn validates it again, hence the count of 2, and resumes skipping for 7 to 10.
TEST_F(FieldEditorTest, SkippingStopsAtTheFirstFailingValidation) {
  Form form;
  form.check = [](int n, const Value& v) { return n != 6 || v.text().starts_with("ok"); };
  keys({key::Enter, key::Enter, key::PgDn});
  type("ok");  // typed into field 6, where the skipping stopped
  keys({key::PgDn});
  form.run();
  EXPECT_EQ(fieldNumber(), 11);
  EXPECT_EQ(form.values[5], Value("ok        "));
  EXPECT_EQ(form.validated[5], 1);
  EXPECT_EQ(form.validated[6], 2);
  for (int n = 7; n <= 10; ++n) EXPECT_EQ(form.validated[n], 1) << "field " << n;
}

// Typing y fills the two characters and leaves the field without Enter, which is why the first two
// calls queue no leaving key.
TEST_F(FieldEditorTest, FullFieldMovesOnWithATone) {
  ZBKEY(true);
  setFieldNumber(1);
  type("xy");
  EXPECT_EQ(get(5, 10, Value("ab")), Value("xy"));
  EXPECT_EQ(fieldNumber(), 2);
  EXPECT_EQ(h.sound.played, (std::vector<Tone>{{600, 1}}));

  // The beep switch silences it; confirm mode waits for Enter and beeps at each extra key.
  h.sound.played.clear();
  rt().dialog.fieldBeep = false;
  type("xy");
  EXPECT_EQ(get(5, 10, Value("ab")), Value("xy"));
  EXPECT_TRUE(h.sound.played.empty());

  rt().dialog.fieldBeep = true;
  rt().editor.confirm = true;
  type("xyz");
  keys({key::Enter});
  // The z finds the field full and does not replace the y. Enter is then still needed, and the
  // check on remaining keys shows that it was taken.
  EXPECT_EQ(get(5, 10, Value("ab")), Value("xy"));
  EXPECT_EQ(h.sound.played, (std::vector<Tone>{{600, 1}, {600, 1}}));
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
}

TEST_F(FieldEditorTest, MessageLineFieldStandsAfterTheMessage) {
  const std::string message = "Enter Report Title or Esc to cancel";
  EXPECT_THROW(get(ZMSGLINE(), 0, Value(std::string(30, ' ')), "", {}, message), platform::ScriptEnded);
  // The column passed is 0, but the message decides the place: it has 35 characters in columns 2
  // to 36, column 37 stays blank and the field starts at 38.
  EXPECT_EQ(h.row(23).substr(0, 37), "  " + message);
  EXPECT_EQ(h.attr(23, 2), kMessage);
  EXPECT_EQ(h.screen.console.screen().cursorCol(), 38);
  EXPECT_EQ(h.attr(23, 38), kEnhanced);
  EXPECT_EQ(h.screen.console.screen().cursorShape(), CursorShape::Underline);
}

TEST_F(FieldEditorTest, MessageIsShownAndClearedAfterward) {
  bool seen = false;
  // The action runs while the field is being edited, which is the moment to look at the message.
  // It does not end the field, so Enter follows.
  SETKEY(key::F2, [&](const std::string&, int, const std::string&) { seen = h.rowTrimmed(23) == "  Enter Name"; });
  keys({key::F2, key::Enter});
  get(5, 10, Value("abc"), "", {}, "Enter Name");
  EXPECT_TRUE(seen);
  EXPECT_EQ(h.rowTrimmed(23), "");
}

// The first F1 and Enter go to ZGET, the second F1 and Esc to ZEDITNO. The field's id reaches the
// help handler in capitals, and ZEDITNO supplies an id of its own.
TEST_F(FieldEditorTest, HelpKeyGetsTheFieldsHelpId) {
  std::vector<std::string> asked;
  rt().keyWait.help = [&](const std::string&, const std::string& id) { asked.push_back(id); };
  keys({key::F1, key::Enter, key::F1, key::Esc});
  GetArgs args;
  args.row = 5;
  args.col = 10;
  args.value = Value("abc");
  args.helpId = "sysno.hlp";
  ZGET(args);
  ZEDITNO({5}, {2});
  EXPECT_EQ(asked, (std::vector<std::string>{"SYSNO.HLP", "ZEDITNO.LIB"}));
}

TEST_F(FieldEditorTest, ImpossibleDateCannotBeLeft) {
  const Value feb15(*Date::fromYmd(2025, 2, 15));
  // Enter and Esc send the cursor back to the start; Ctrl-U frees the field.
  keys({key::Right, key::Right});
  type("30");
  // Enter and Esc are both refused while the text reads 02/30/25. Ctrl-U brings back 02/15/25, and
  // the last Enter can leave.
  keys({key::Enter, key::Esc, key::ctrl('U'), key::Enter});
  EXPECT_EQ(get(5, 10, feb15), feb15);
  EXPECT_EQ(h.terminal.keysLeft(), 0u);

  // Correcting it works too: after Enter the cursor is on the month again.
  keys({key::Right, key::Right});
  type("30");
  keys({key::Enter});
  // Overwrites the month, so 02/30/25 becomes 03/30/25 and the day typed earlier is valid.
  type("03");
  keys({key::Enter});
  EXPECT_EQ(get(5, 10, feb15), Value(*Date::fromYmd(2025, 3, 30)));
}

TEST_F(FieldEditorTest, TemplatesAndTypes) {
  struct Case {
    const char* what;
    Value value;
    const char* picture;
    const char* typed;
    // Empty where the last typed character fills the field and leaves it by itself; otherwise the
    // row has to supply Enter.
    std::vector<int> after;
    Value expected;
    // Can differ from the edit buffer: 12.5 is redrawn from the number as "   12.50" once the
    // field is left.
    const char* shown;  // the field's text once left
  };
  const Case cases[] = {
      {"number with decimal jump", Value(0.0), "99999.99", "12.5", {key::Enter}, Value(12.5), "   12.50"},
      {"point goes to the decimals, the last one fills the field",
       Value(123.45),
       "99999.99",
       ".99",
       {},
       Value(123.99),
       "  123.99"},
      {"phone literals are skipped",
       Value(std::string(14, ' ')),
       "(999) 999-9999",
       "555a1234567",
       {},
       Value("(555) 123-4567"),
       "(555) 123-4567"},
      {"logical Y", Value(false), "Y", "xy", {}, Value(true), "Y"},
      {"logical unchanged", Value(true), "Y", "x", {key::Enter}, Value(true), "Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    type(c.typed);
    for (int k : c.after) h.terminal.press(k);
    EXPECT_EQ(get(5, 10, c.value, c.picture), c.expected);
    EXPECT_EQ(h.row(5).substr(10, std::string_view(c.shown).size()), c.shown);
    // A key left over would be taken by the next row and make that one fail instead.
    EXPECT_EQ(h.terminal.keysLeft(), 0u);
  }
}

TEST_F(FieldEditorTest, ScrollingFieldShowsItsWidth) {
  keys({key::Enter});
  get(5, 10, Value("abcdefghijklmnop"), "@S5");
  // Five of the sixteen characters are drawn; trimming the whole row also proves that nothing
  // stands to their right.
  EXPECT_EQ(h.rowTrimmed(5), std::string(10, ' ') + "abcde");
}

TEST_F(FieldEditorTest, RejectedValueIsEditedAgain) {
  // The first-start name prompt: an empty name is refused and the field offered again.
  int calls = 0;
  // The comma operator counts the call and then returns the verdict. The first Enter is refused on
  // blanks, the second accepted with Acme, all within one ZGET.
  auto named = [&](const Value& v) { return ++calls, !trim(v.text()).empty(); };
  keys({key::Enter});
  type("Acme");
  keys({key::Enter});
  Value v =
      get(13, 27, Value(std::string(30, ' ')), "", named, "Enter Name to be PERMANENTLY imbedded in all report titles");
  EXPECT_EQ(v, Value("Acme" + std::string(26, ' ')));
  EXPECT_EQ(calls, 2);
}

// The first Enter offers the typed text, which is refused. The second offers "good" again without
// any typing, so the editor itself must have put it back.
TEST_F(FieldEditorTest, RejectionRestoresTheValueAtCall) {
  int calls = 0;
  type("bad");
  keys({key::Enter, key::Enter});
  Value v = get(5, 10, Value("good"), "", [&](const Value& v) {
    ++calls;
    return v == Value("good");
  });
  EXPECT_EQ(v, Value("good"));
  EXPECT_EQ(calls, 2);
}

// The validation would refuse any value, yet the field is left and the typing is kept, unlike with
// Esc.
TEST_F(FieldEditorTest, UpAndPgUpLeaveWithoutValidation) {
  for (int k : {key::Up, key::PgUp}) {
    int calls = 0;
    type("x");
    h.terminal.press(k);
    EXPECT_EQ(get(5, 10, Value("ab"), "", [&](const Value&) { return ++calls, false; }), Value("x "));
    EXPECT_EQ(calls, 0);
  }
}

TEST_F(FieldEditorTest, BrowseContext) {
  // This context switches on the browse rules tested below. The calls counter runs on through the
  // whole test, so its expected values are totals.
  ZWINSTATIC(slot::HelpContext, "ZBROWSE");
  ZBKEY(true);
  setFieldNumber(4);
  int calls = 0;
  auto count = [&](const Value&) { return ++calls, true; };

  // Up and Down drop the typing and skip the validation.
  type("zz");
  keys({key::Down});
  // The typing is gone, but the picture's capitals remain in the result, unlike an untouched field
  // left with Enter outside a browse.
  EXPECT_EQ(get(5, 10, Value("abc"), "@!", count), Value("ABC"));
  EXPECT_EQ(calls, 0);

  // A browse key ends the field and is left for the key wait.
  type("zz");
  keys({key::Right});
  EXPECT_EQ(get(5, 10, Value("abc"), "", count), Value("zz "));
  EXPECT_EQ(rt().editor.browseEndKey, key::Right);
  EXPECT_EQ(rt().keyWait.exitRequest, key::Right);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fieldNumber(), 4);  // a browse does not move the form

  // A hot key whose action asked to end the wait ends the field, without validation.
  SETKEY(key::F2, [](const std::string&, int, const std::string&) { rt().keyWait.exitRequest = key::F2; });
  type("q");
  keys({key::F2});
  EXPECT_EQ(get(5, 10, Value("abc"), "", count), Value("q  "));
  EXPECT_EQ(calls, 1);

  // Outside the browse the same key is ignored.
  ZWINSTATIC(slot::HelpContext, "KOVA");
  type("q");
  keys({key::F2, key::Enter});
  EXPECT_EQ(get(5, 10, Value("abc"), "", count), Value("q  "));
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
}

// No key is queued, so a wait would throw ScriptEnded; returning normally proves that the field
// was passed without one. The number still moves from 2 to 3.
TEST_F(FieldEditorTest, SkipModeRedrawsInTheFieldColour) {
  ZBKEY(true);
  ZWINSTATIC(slot::FastForward, true);
  setFieldNumber(2);
  GetArgs args;
  args.row = 5;
  args.col = 10;
  args.value = Value("abc");
  args.colour = "W/R";
  Value v = ZGET(args);
  EXPECT_EQ(v, Value("abc"));
  EXPECT_EQ(fieldNumber(), 3);
  EXPECT_EQ(h.row(5).substr(10, 3), "abc");
  EXPECT_EQ(h.attr(5, 10), 0x47);  // W/R
}

// Rows and columns are paired by index and the result counts from 1, with 0 for Esc. Moves wrap at
// both ends, and a start outside the list, such as 0 or 7 for three fields, begins at 1.
TEST_F(FieldEditorTest, EditNoMovesTheMarkerAndWraps) {
  const std::vector<int> rows{5, 7, 9}, cols{2, 2, 2};
  struct Case {
    int start;
    std::vector<int> keys;
    int expected;
  };
  const Case cases[] = {
      {1, {key::Up, key::Enter}, 3},
      {3, {key::Down, key::Enter}, 1},
      {2, {key::Right, key::Enter}, 3},
      {2, {key::Left, key::Enter}, 1},
      {1, {key::End, key::Enter}, 3},
      {3, {key::Home, key::Enter}, 1},
      {2, {key::Down, key::Esc}, 0},
      {0, {key::Enter}, 1},
      {7, {key::Enter}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    setFieldNumber(c.start);
    for (int k : c.keys) h.terminal.press(k);
    EXPECT_EQ(ZEDITNO(rows, cols), c.expected);
  }
  // The marker stands at the current field while it waits and is taken away afterwards.
  say(7, 2, "abc");
  setFieldNumber(2);
  EXPECT_THROW(ZEDITNO(rows, cols), platform::ScriptEnded);
  // The marker covers two cells and leaves the c. The literal is split because c is a hex digit
  // and would otherwise be read as part of the escape.
  EXPECT_EQ(h.row(7).substr(2, 3),
            "\xCD\xCD"
            "c");
  EXPECT_EQ(h.row(23), centred("UpAr/DnAr=Previous/Next, Home/End=First/Last, Ent=Select, Esc=Exit", 80));
  EXPECT_EQ(h.attr(23, 10), kMessage);
  say(7, 2, "abc");  // the interrupted wait above could not put the cells back
  h.terminal.press(key::Enter);
  EXPECT_EQ(ZEDITNO(rows, cols), 2);
  EXPECT_EQ(h.row(7).substr(2, 3), "abc");
  EXPECT_EQ(h.rowTrimmed(23), "");
}

// ZBKEY returns the state before the call. Every call here resets the furthest field, even one
// that just asks, while skip mode ends when the bar is switched on again.
TEST_F(FieldEditorTest, KeyBar) {
  ZWINSTATIC(slot::FurthestField, 7);
  EXPECT_FALSE(ZBKEY(true));
  EXPECT_EQ(h.row(24), centred("\x18=Previous Item \x19=Next Item  PgUp=Top/Previous Screen  PgDn=Next Page ", 80));
  EXPECT_EQ(h.attr(24, 0), kReverse);
  EXPECT_EQ(ZWINSTATIC(slot::FurthestField), Value(0));

  ZWINSTATIC(slot::FastForward, true);
  ZWINSTATIC(slot::FurthestField, 7);
  EXPECT_TRUE(ZBKEY());  // reporting only: skip mode stays
  EXPECT_EQ(ZWINSTATIC(slot::FastForward), Value(true));
  EXPECT_EQ(ZWINSTATIC(slot::FurthestField), Value(0));

  EXPECT_TRUE(ZBKEY(true, "Own text"));
  EXPECT_EQ(h.row(24), centred("Own text", 80));
  EXPECT_EQ(ZWINSTATIC(slot::FastForward), Value(false));

  EXPECT_TRUE(ZBKEY(false));
  EXPECT_EQ(h.rowTrimmed(24), "");
  EXPECT_FALSE(ZBKEY());
}

TEST_F(FieldEditorTest, SetGetStepsOverAPositionWithoutField) {
  struct Case {
    int start, lastKey, expected;
  };
  ZBKEY(true);
  // The order of the rows matters, because ZSETGET remembers that it stopped at 1. Otherwise a
  // form without a field at 1 would stay there, as no new key is read. PgUp steps back by one
  // here, where ZGET jumps to 1.
  const Case steps[] = {
      {3, key::Enter, 4}, {3, key::Up, 2}, {3, key::PgUp, 2}, {1, key::Up, 1},  // stops at 1 ...
      {1, key::Up, 2},  // ... and the next call moves on whatever the key
      {2, key::Up, 1},
  };
  for (const Case& c : steps) {
    SCOPED_TRACE(c.start);
    setFieldNumber(c.start);
    h.screen.console.setLastKey(c.lastKey);
    ZSETGET();
    EXPECT_EQ(fieldNumber(), c.expected);
  }
  ZBKEY(false);
  setFieldNumber(3);
  // The last key is still Up from the table, yet with the key bar off the number stays at 3.
  ZSETGET();
  EXPECT_EQ(fieldNumber(), 3);
}

// F1 has a code of its own, 28; from F2 on the code is 1 - n, so F10 is -9 and F40 is -39. Unknown
// codes give an empty name and unknown names give 0, including F02 with its leading zero.
TEST(KeyNames, BothWays) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {{"Ins", 22}, {"Esc", 27}, {"Del", 7},   {"Ent", 13}, {"Home", 1}, {"End", 6},  {"PgUp", 18},
                        {"PgDn", 3}, {"UpAr", 5}, {"DnAr", 24}, {"F1", 28},  {"F2", -1},  {"F10", -9}, {"F40", -39}};
  for (const Case& c : cases) {
    EXPECT_EQ(ZIKEYTOC(c.code), c.name);
    EXPECT_EQ(ZCKEYTOI(c.name), c.code);
  }
  for (int code : {0, 2, -40, 300}) EXPECT_EQ(ZIKEYTOC(code), "") << code;
  for (const char* name : {"", "F", "F41", "F0", "F02", "Enter", "Fx"}) EXPECT_EQ(ZCKEYTOI(name), 0) << name;
}

// Both functions return the earlier setting, so a caller can save it and put it back. Called
// without a new value they just report.
TEST_F(FieldEditorTest, SwitchesAndSettings) {
  EXPECT_FALSE(ZKEYON(true));
  EXPECT_TRUE(ZKEYON());
  EXPECT_TRUE(ZKEYON(false));

  EXPECT_EQ(ZSET(kCursorShapeEntry), Value(0));
  EXPECT_EQ(ZSET(kCursorShapeEntry, Value(2)), Value(0));
  EXPECT_EQ(rt().keyWait.idleCursor, CursorShape::Block);
  EXPECT_EQ(cursorShape(), CursorShape::Block);           // shown at once
  EXPECT_EQ(ZSET(kCursorShapeEntry, Value()), Value(2));  // nil only reads

  EXPECT_EQ(ZSET(3), Value());
  EXPECT_EQ(ZSET(3, Value(12)), Value());
  EXPECT_EQ(ZSET(3), Value(12));
}

// Names match regardless of case, but values must be equal exactly. Each difference is undone
// before the next check, so a result has a single cause.
TEST_F(FieldEditorTest, ChangedComparesCopiesWithTheRecord) {
  RecordView record{{{"SYS_NO", Value("00001")}, {"COST", Value(12.5)}}, false};
  EditCopies copies;
  copies.set("sys_no", Value("00001"));
  copies.set("COST", Value(12.5));
  EXPECT_FALSE(ZCHANGED(copies, record));
  ASSERT_NE(copies.find("Sys_No"), nullptr);

  copies.set("COST", Value(12.51));
  EXPECT_TRUE(ZCHANGED(copies, record));
  copies.set("COST", Value(12.5));
  copies.set("SYS_NO", Value("00001 "));  // exact comparison
  EXPECT_TRUE(ZCHANGED(copies, record));
  copies.set("SYS_NO", Value("00001"));

  copies.set("OTHER", Value("x"));  // a copy without a field is not compared
  EXPECT_FALSE(ZCHANGED(copies, record));

  // The memo flag counts as a change when the record also has a memo field; either one alone does
  // not.
  rt().editor.memoFlag = true;
  EXPECT_FALSE(ZCHANGED(copies, record));  // no memo field
  record.hasMemo = true;
  EXPECT_TRUE(ZCHANGED(copies, record));
  rt().editor.memoFlag = false;
  EXPECT_FALSE(ZCHANGED(copies, record));
}

}  // namespace
}  // namespace kv::screen
