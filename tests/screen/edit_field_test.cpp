/*
 * Drives an EditField by hand: it is built from a value, a picture and date settings, fed key
 * codes through apply, and then asked for its text, cursor, result or value. No screen or key
 * queue takes part, so these cases pin down the editing rules apart from drawing and waiting. The
 * insert flag belongs to the caller and goes into apply by reference, so a key can change it for
 * the keys that follow. Two tables cover the text and the value read back; smaller tests cover
 * impossible dates, scrolling and Ins.
 */
#include "screen/edit_field.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keys.h"
#include "values/date_format.h"

namespace kv::screen {
namespace {

using values::Date;
using values::Value;

// The fixed year keeps two-digit years resolving the same whenever the tests run. In this format
// the month is at positions 0-1, the day at 3-4 and the year at 6-7, which the cursor numbers in
// the date cases rely on.
const values::DateSettings kDates{"mm/dd/yy", 2026};

// The result of fromYmd is dereferenced unchecked, so pass real calendar dates; an impossible date
// has to be typed into a field instead.
Value date(int y, int m, int d) { return Value(*Date::fromYmd(y, m, d)); }

// A key whose result the case does not check: it checks what the keys leave behind.
void press(EditField& f, int key, bool& insert) { static_cast<void>(f.apply(key, insert)); }

// One key code per character. Keep to ASCII: where char is signed, a higher character would become
// a negative code.
std::vector<int> typed(std::string_view s) { return {s.begin(), s.end()}; }
// Vectors have no operator+ of their own; this one lets a table row put movement keys in front of
// typed text. The left side is taken by value, so the operands stay unchanged.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A row starts from a fresh field, and insert is the mode before the first key. Results of earlier
// keys go unchecked, so a row proves what its last key reported and what the whole sequence left
// behind.
struct Case {
  const char* what;
  Value value;
  const char* picture;
  std::vector<int> keys;
  bool insert;
  std::string text;  // the buffer after the keys
  int cursor;        // -1: not checked
  EditResult last;   // what the last key did
};

// The number rows show the two meanings of the point. Typing 12.5 into 0.0 clears the field,
// right-aligns 12 before the point and puts 5 at index 6, giving "   12.5 " with the cursor on 7.
// When the point comes first, 123.45 keeps its whole digits and the 9 replaces the 4, giving "
// 123.95".
TEST(EditField, KeysChangeTextAndCursor) {
  using namespace key;
  const Case cases[] = {
      {"K: first typed key clears", Value("hello"), "@K", typed("x"), false, "x    ", 1, EditResult::Handled},
      {"K: a movement first keeps the text",
       Value("hello"),
       "@K",
       {Right, 'x'},
       false,
       "hxllo",
       2,
       EditResult::Handled},
      {"insert shifts and drops the last", Value("hello"), "@K", {Right, 'x'}, true, "hxell", 2, EditResult::Handled},
      {"capitals", Value("abc"), "@K@!", {Right, 'x'}, false, "AXC", 2, EditResult::Handled},
      {"refused character keeps K armed", Value("12"), "@K 99", {'a', '7'}, false, "7 ", 1, EditResult::Handled},
      {"backspace", Value("hello"), "@K", {Right, Right, Backspace}, false, "hllo ", 1, EditResult::Handled},
      {"backspace at the start", Value("hello"), "@K", {Backspace}, false, "hello", 0, EditResult::Ignored},
      {"del", Value("hello"), "@K", {Del}, false, "ello ", 0, EditResult::Handled},
      {"ctrl-t deletes the word right",
       Value("one two  "),
       "@K",
       {ctrl('T')},
       false,
       "two      ",
       0,
       EditResult::Handled},
      {"ctrl-y deletes to the end",
       Value("hello"),
       "@K",
       {Right, Right, ctrl('Y')},
       false,
       "he   ",
       2,
       EditResult::Handled},
      {"ctrl-u undoes and re-arms K",
       Value("hello"),
       "@K",
       {'x', ctrl('U'), 'y'},
       false,
       "y    ",
       1,
       EditResult::Handled},
      {"word right", Value("one two  "), "@K", {CtrlRight}, false, "one two  ", 4, EditResult::Handled},
      {"word left", Value("one two  "), "@K", {End, CtrlLeft}, false, "one two  ", 4, EditResult::Handled},
      {"end after the text", Value("one two  "), "@K", {End}, false, "one two  ", 7, EditResult::Handled},
      {"end in a full field stays on the last", Value("abc"), "@K", {End}, false, "abc", 2, EditResult::Handled},
      {"home", Value("hello"), "@K", {End, Home}, false, "hello", 0, EditResult::Handled},
      {"typing the last position runs past the end", Value("ab"), "@K", typed("xy"), false, "xy", 2,
       EditResult::PastEnd},
      {"right pushed out of the field", Value("ab"), "@K", {Right, Right}, false, "ab", 1, EditResult::PastEnd},
      {"left at the start stays", Value("ab"), "@K", {Left}, false, "ab", 0, EditResult::Ignored},
      {"codes above 255 are ignored", Value("ab"), "@K", {CtrlUp, F2}, false, "ab", 0, EditResult::Ignored},
      {"literals are skipped", Value(std::string(14, ' ')), "@K (999) 999-9999", typed("555a12"), false,
       "(555) 12 -    ", 8, EditResult::Handled},
      {"literals skipped backwards",
       Value("(555) 123-4567"),
       "@K (999) 999-9999",
       {End, Left, Left, Left, Left},
       false,
       "(555) 123-4567",
       8,
       EditResult::Handled},
      {"number: first typed key clears, point right-aligns", Value(0.0), "99999.99", typed("12.5"), false, "   12.5 ",
       7, EditResult::Handled},
      {"number: point first keeps the digits", Value(123.45), "99999.99", typed(".9"), false, "  123.95", 7,
       EditResult::Handled},
      {"number: comma also jumps", Value(0.0), "99999.99", typed("7,2"), false, "    7.2 ", 7, EditResult::Handled},
      {"number: minus sign", Value(0.0), "99999.99", typed("-3"), false, "-3   .  ", 2, EditResult::Handled},
      {"logical Y", Value(false), "Y", typed("xy"), false, "Y", 1, EditResult::PastEnd},
      {"logical L", Value(true), "L", typed("f"), false, "F", 1, EditResult::PastEnd},
      {"date digits skip the separators", date(2025, 2, 15), "", std::vector<int>{Right, Right} + typed("30"), false,
       "02/30/25", 6, EditResult::Handled},
      {"scrolling field", Value("abcdefghij"), "@K@S5", {End}, false, "abcdefghij", 9, EditResult::Handled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditField f(c.value, c.picture, kDates);
    // apply may flip the flag, and the table is const, so the row's mode is copied.
    bool insert = c.insert;
    EditResult last = EditResult::Ignored;
    for (int k : c.keys) last = f.apply(k, insert);
    EXPECT_EQ(f.text(), c.text);
    if (c.cursor >= 0) {
      EXPECT_EQ(f.cursor(), c.cursor);
    }
    EXPECT_EQ(last, c.last);
  }
}

// Checks the value the text converts to, where the table above checks the text itself. The row
// without keys shows that capitals apply before any typing, and 02/30/25 comes back as nil instead
// of a nearby date.
TEST(EditField, TextTakenBackAsValue) {
  struct ValueCase {
    const char* what;
    Value value;
    const char* picture;
    std::vector<int> keys;
    Value expected;
  };
  const ValueCase cases[] = {
      {"capitals at focus", Value("abc"), "@K@!", {}, Value("ABC")},
      {"number with decimals", Value(0.0), "99999.99", typed("12.5"), Value(12.5)},
      {"number edited in the decimals", Value(123.45), "99999.99", typed(".99"), Value(123.99)},
      {"negative number", Value(0.0), "99999.99", typed("-3.25"), Value(-3.25)},
      {"phone keeps its literals", Value(std::string(14, ' ')), "@K (999) 999-9999", typed("5551234567"),
       Value("(555) 123-4567")},
      {"logical", Value(false), "Y", typed("y"), Value(true)},
      {"date", date(2025, 2, 15), "", {key::Right, key::Right, '2', '8'}, date(2025, 2, 28)},
      {"impossible date is nil", date(2025, 2, 15), "", {key::Right, key::Right, '3', '0'}, Value()},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditField f(c.value, c.picture, kDates);
    bool insert = false;
    for (int k : c.keys) press(f, k, insert);
    EXPECT_EQ(f.value(), c.expected);
  }
}

TEST(EditField, ImpossibleDateAndScrolling) {
  EditField d(date(2025, 2, 15), "", kDates);
  bool insert = false;
  EXPECT_FALSE(d.impossibleDate());
  // The second Right steps over the separator, from 1 to 3, so 3 and 0 replace the day and
  // 02/15/25 becomes 02/30/25.
  for (int k : {key::Right, key::Right, int('3'), int('0')}) press(d, k, insert);
  EXPECT_TRUE(d.impossibleDate());
  d.toStart();
  EXPECT_EQ(d.cursor(), 0);
  EXPECT_EQ(d.apply(key::ctrl('U'), insert), EditResult::Handled);
  EXPECT_FALSE(d.impossibleDate());

  // A blank date counts as empty, not as impossible, although it has no calendar day either.
  EditField blank(Value(Date{}), "", kDates);
  EXPECT_EQ(blank.text(), "  /  /  ");
  EXPECT_FALSE(blank.impossibleDate());

  EditField s(Value("abcdefghij"), "@K@S5", kDates);
  EXPECT_EQ(s.width(), 5);
  EXPECT_EQ(s.visible(), "abcde");
  EXPECT_EQ(s.apply(key::End, insert), EditResult::Handled);
  EXPECT_EQ(s.visible(), "fghij");
  // The text is full, so End puts the cursor on the last character, 9. The five-wide window then
  // starts at 5, and 9 - 5 = 4 is its last column.
  EXPECT_EQ(s.cursor() - s.offset(), 4);
  EXPECT_EQ(s.apply(key::Home, insert), EditResult::Handled);
  EXPECT_EQ(s.visible(), "abcde");
}

// The mode lives in the caller's variable, not in the field, which is what lets it outlast a
// single field.
TEST(EditField, InsKeySwitchesMode) {
  EditField f(Value("ab"), "@K", kDates);
  bool insert = false;
  EXPECT_EQ(f.apply(key::Ins, insert), EditResult::Handled);
  EXPECT_TRUE(insert);
  EXPECT_EQ(f.apply(key::Ins, insert), EditResult::Handled);
  EXPECT_FALSE(insert);
}

}  // namespace
}  // namespace kv::screen
