/*
 * Checks the memo editor by feeding keys to a TextArea and comparing its text, cursor and drawn
 * rows with expected values. Text is split into hard lines, which wrap into rows; line() and
 * column() describe the cursor by row, while hardLine() and offset() place it in the unwrapped
 * text. Most tests call apply() directly, the random test compares the editor with a simple list
 * of lines, and the last ones drive run() through a scripted handler that decides about the keys
 * apply() turns down.
 */
#include "screen/text_area.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "support/headless_runtime.h"

namespace kv::screen {
namespace {

// The fields are top, left, bottom, right and line length, with inclusive edges, so the default
// area is 22 rows by 80 columns.
TextAreaGeometry geometry(int lineLength, int bottom = 21, int right = 79) { return {0, 0, bottom, right, lineLength}; }

// An ASSERT returns only from this helper, so after a refused key the remaining keys are dropped
// but the calling test carries on with its own checks.
void press(TextArea& a, const std::vector<int>& keys) {
  for (int k : keys) ASSERT_TRUE(a.apply(k)) << "key " << k;
}

TEST(TextArea, TakesMemoLineEndsAndGivesBackCrLf) {
  struct Case {
    std::string in, out;
  };
  // The byte 0x8D before a line feed marks a soft line end, which turns into one blank unless a
  // blank already stands there. The 0x1A literal is split in two because the d of "dle" would
  // otherwise be read as another hex digit.
  const Case cases[] = {
      {"", ""},
      {"one\r\ntwo", "one\r\ntwo"},
      {"one\r\n", "one\r\n"},
      {"\r\n\r\n", "\r\n\r\n"},
      {"one\ntwo", "one\r\ntwo"},
      {"one\rtwo", "one\rtwo"},  // a lone CR is a character
      {"one\x8D\ntwo", "one two"},
      {"one \x8D\ntwo", "one two"},
      {"mid\x1A"
       "dle",
       "mid\x1A"
       "dle"},
  };
  for (const Case& c : cases) {
    TextArea a(c.in, geometry(10), true);
    EXPECT_EQ(a.text(), c.out) << c.in;
    // Rewriting the line ends while loading must not count as an edit.
    EXPECT_FALSE(a.changed()) << c.in;
  }
}

TEST(TextArea, WrapsAtTheLineLengthAfterTheLastBlankThatFits) {
  test::HeadlessRuntime h;
  struct Case {
    std::string text;
    int lineLength;
    std::vector<std::string> rows;
  };
  // With length 10, "the quick " fills the row exactly and "brown fox" starts the next one. A word
  // longer than the row, as in the second case, is cut at the width instead.
  const Case cases[] = {
      {"the quick brown fox", 10, {"the quick", "brown fox"}},
      {"abcdefghijklmnop", 5, {"abcde", "fghij", "klmno", "p"}},
      {"abc def", 3, {"abc", "def"}},  // the blank just past the width ends the row
      {"one two\r\nsix", 4, {"one", "two", "six"}},
  };
  for (const Case& c : cases) {
    TextArea a(c.text, geometry(c.lineLength, 5, 19), true);
    a.draw(7);
    for (std::size_t r = 0; r < c.rows.size(); ++r)
      EXPECT_EQ(h.rowTrimmed(static_cast<int>(r)), c.rows[r]) << c.text << " row " << r;
    // The cases share one screen, so this also proves that draw() clears old rows: the third case
    // has two rows where the second left four.
    EXPECT_EQ(h.rowTrimmed(static_cast<int>(c.rows.size())), "") << c.text;
  }
}

TEST(TextArea, TypingReflowsTheLineAndTheCursorFollowsTheWrappedWord) {
  TextArea a("", geometry(10), true);
  a.type("the quick brown");
  EXPECT_EQ(a.text(), "the quick brown");
  EXPECT_EQ(a.line(), 2);
  EXPECT_EQ(a.column(), 5);
  // Home goes to the start of the wrapped row, which is offset 10 of the hard line, so Backspace
  // removes the blank at offset 9. The joined "quickbrown" is 10 long and moves down whole,
  // leaving the cursor at column 5 inside it.
  press(a, {key::Home, key::Backspace});  // the rows are one hard line: the blank goes
  EXPECT_EQ(a.text(), "the quickbrown");
  EXPECT_EQ(a.line(), 2);  // "the " / "quick|brown"
  EXPECT_EQ(a.column(), 5);
}

TEST(TextArea, EditingKeys) {
  struct Case {
    const char* name;
    std::string text;
    bool insert;
    std::vector<int> keys;
    std::string expected;
    int line, column;
  };
  // Lines count from 1 and columns from 0. Tab stops are four columns apart, so a tab at column 2
  // adds two blanks and the c then ends at column 5. Adding area::Literal to a code stores the
  // character itself, so 13 does not split the line.
  const Case cases[] = {
      {"enter splits", "abcd", true, {key::Right, key::Right, key::Enter}, "ab\r\ncd", 2, 0},
      {"enter in overwrite splits too", "abcd", false, {key::Right, key::Enter}, "a\r\nbcd", 2, 0},
      {"backspace joins", "ab\r\ncd", true, {key::Down, key::Home, key::Backspace}, "abcd", 1, 2},
      {"del joins", "ab\r\ncd", true, {key::End, key::Del}, "abcd", 1, 2},
      {"overwrite", "abc", false, {'X', 'Y'}, "XYc", 1, 2},
      {"overwrite past the end appends", "ab", false, {key::End, 'c'}, "abc", 1, 3},
      {"insert", "abc", true, {key::Right, 'X'}, "aXbc", 1, 2},
      {"ctrl-t deletes the word right", "one two three", true, {key::ctrl('t')}, "two three", 1, 0},
      {"ctrl-y deletes the line", "one\r\ntwo\r\nthree", true, {key::Down, key::ctrl('y')}, "one\r\nthree", 2, 0},
      {"tab to the next stop", "ab", true, {key::End, key::Tab, 'c'}, "ab  c", 1, 5},
      {"typed cp437 bytes", "", true, {0x82, 0xB3}, "\x82\xB3", 1, 2},
      {"a literal control character", "", true, {area::Literal + 13, area::Literal + 8}, "\r\x08", 1, 2},
  };
  for (const Case& c : cases) {
    TextArea a(c.text, geometry(40), true);
    a.setInsert(c.insert);
    press(a, c.keys);
    EXPECT_EQ(a.text(), c.expected) << c.name;
    EXPECT_EQ(a.line(), c.line) << c.name;
    EXPECT_EQ(a.column(), c.column) << c.name;
    EXPECT_TRUE(a.changed()) << c.name;
  }
}

TEST(TextArea, MovementKeepsTheColumnAcrossShortRowsAndReachesBothEnds) {
  // A bottom edge of 1 leaves two visible rows, which makes a page two rows long.
  TextArea a("a long first line\r\nab\r\nanother long line\r\nend", geometry(40, 1), true);
  press(a, {key::End, key::Down});
  EXPECT_EQ(a.line(), 2);
  EXPECT_EQ(a.column(), 2);
  // The column wanted is still 17 from the first End, although the short row "ab" held the cursor
  // at 2.
  press(a, {key::Down});
  EXPECT_EQ(a.line(), 3);
  EXPECT_EQ(a.column(), 17);
  press(a, {key::CtrlPgDn});
  EXPECT_EQ(a.line(), 4);
  EXPECT_EQ(a.column(), 3);
  press(a, {key::PgUp});  // two rows up
  EXPECT_EQ(a.line(), 2);
  press(a, {key::CtrlHome});
  EXPECT_EQ(a.line(), 1);
  EXPECT_EQ(a.column(), 0);
  press(a, {key::CtrlRight, key::CtrlRight});
  EXPECT_EQ(a.column(), 7);
  press(a, {key::CtrlLeft});
  EXPECT_EQ(a.column(), 2);
  // Up on the first row cannot move but still counts as handled, because press() fails on any
  // refused key.
  press(a, {key::Up, key::Left, key::Right, key::PgDn});
  EXPECT_EQ(a.line(), 3);
  EXPECT_FALSE(a.changed());
}

TEST(TextArea, ReadOnlyMovesButNeverChanges) {
  TextArea a("one\r\ntwo", geometry(40), false);
  // Editing keys are swallowed rather than refused in a read-only area, so press() succeeds and
  // they never reach the handler.
  press(a, {'x', key::Enter, key::Backspace, key::Del, key::Tab, key::ctrl('t'), key::ctrl('y'), area::Literal + 'q',
            key::Down, key::End});
  a.type("typed\r\n");
  EXPECT_EQ(a.text(), "one\r\ntwo");
  EXPECT_FALSE(a.changed());
  EXPECT_EQ(a.line(), 2);
  EXPECT_EQ(a.column(), 3);
}

TEST(TextArea, KeysItDoesNotHandleGoToTheHandler) {
  TextArea a("x", geometry(40), true);
  for (int k :
       {key::Esc, key::ctrl('w'), key::ctrl('k'), key::Ins, key::alt('w'), key::alt('x'), key::F7, key::ctrl('u'), 0})
    EXPECT_FALSE(a.apply(k)) << k;
  EXPECT_FALSE(a.changed());
}

TEST(TextArea, ScrollsToKeepTheCursorInsideTheArea) {
  test::HeadlessRuntime h;
  // Three rows are visible, so with the cursor on the sixth line the view starts at the fourth.
  // The cursor stands after the "6", at screen column 10 + 1 = 11.
  TextArea a("1\r\n2\r\n3\r\n4\r\n5\r\n6", {2, 10, 4, 14, 4}, true);
  a.apply(key::CtrlPgDn);
  a.draw(7);
  EXPECT_EQ(h.row(2).substr(10, 5), "4    ");
  EXPECT_EQ(h.row(4).substr(10, 5), "6    ");
  EXPECT_EQ(h.screen.console.screen().cursorRow(), 4);
  EXPECT_EQ(h.screen.console.screen().cursorCol(), 11);

  // With wrapping off the view scrolls sideways. End puts the cursor at column 13 of a five-column
  // area, so the first visible column is 13 - 4 = 9.
  TextArea wide("0123456789abc", {0, 0, 0, 4, 4}, true);
  wide.setWordWrap(false);
  wide.apply(key::End);
  wide.draw(7);
  EXPECT_EQ(h.row(0).substr(0, 5), "9abc ");
  EXPECT_EQ(h.screen.console.screen().cursorCol(), 4);
}

// The hard lines of a text with CR LF line ends.
std::vector<std::string> hardLines(const std::string& text) {
  // Starting with one empty line gives even an empty text a line to index, and a final CR LF
  // yields an empty last line.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      lines.emplace_back();
      ++i;
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

// Random typing, moving, deleting across line ends and wrap switches in areas smaller than the
// text, with line lengths below, at and above the area's width: after every key the cursor is
// inside the area on the character it stands on, and typing and deleting change the text exactly
// as they would a plain list of lines.
TEST(TextArea, RandomEditingKeepsTheCursorInsideAndLosesNothing) {
  test::HeadlessRuntime h;
  // The width is right - left + 1, so the second and third areas are both 10 wide with line
  // lengths of 9 and 10. The last area has a single row, which forces a scroll on every change of
  // row.
  const TextAreaGeometry geometries[] = {{1, 0, 21, 79, 80}, {2, 3, 4, 12, 9}, {2, 3, 4, 12, 10},
                                         {0, 0, 2, 9, 3},    {0, 0, 2, 9, 20}, {5, 5, 5, 20, 5}};
  const int keys[] = {
      'a',           'b',       ' ',           ' ',           key::Enter,    key::Backspace, key::Del,
      key::Tab,      key::Left, key::Right,    key::Up,       key::Down,     key::Home,      key::End,
      key::PgUp,     key::PgDn, key::CtrlHome, key::CtrlPgDn, key::CtrlLeft, key::CtrlRight, key::ctrl('t'),
      key::ctrl('y')};
  // The fixed seed repeats the same key sequence in every run, so the step number in a failure
  // message can be reproduced.
  std::mt19937 random(7);
  for (const TextAreaGeometry& g : geometries) {
    for (const bool insert : {true, false}) {
      TextArea a("", g, true);
      a.setInsert(insert);
      for (int step = 0; step < 1500; ++step) {
        const int k = random() % 3 == 0 ? "abcdefgh "[random() % 9] : keys[random() % std::size(keys)];
        std::vector<std::string> lines = hardLines(a.text());
        // Both values are taken before the key is applied and count from 0, so they index the
        // model directly.
        const int para = a.hardLine(), pos = a.offset();
        std::string& s = lines[static_cast<std::size_t>(para)];
        bool known = true;
        // The model takes any code from 32 up as a typed character, so a key added to the list
        // above needs a lower code or a branch ahead of this one.
        if (k >= 32) {
          if (insert || pos >= static_cast<int>(s.size())) s.insert(s.begin() + pos, static_cast<char>(k));
          else s[static_cast<std::size_t>(pos)] = static_cast<char>(k);
        } else if (k == key::Enter) {
          // substr() copies the tail before the insertion, which can move the vector's elements
          // and leave s dangling. That is why the next statement indexes lines again.
          lines.insert(lines.begin() + para + 1, s.substr(static_cast<std::size_t>(pos)));
          lines[static_cast<std::size_t>(para)].resize(static_cast<std::size_t>(pos));
        } else if (k == key::Del && pos < static_cast<int>(s.size())) {
          s.erase(static_cast<std::size_t>(pos), 1);
        } else if (k == key::Del && para + 1 < static_cast<int>(lines.size())) {
          s += lines[static_cast<std::size_t>(para) + 1];
          lines.erase(lines.begin() + para + 1);
        } else if (k == key::Backspace && pos > 0) {
          s.erase(static_cast<std::size_t>(pos) - 1, 1);
        } else if (k == key::Backspace && para > 0) {
          lines[static_cast<std::size_t>(para) - 1] += s;
          lines.erase(lines.begin() + para);
        } else {
          // Moves, tabs and the word and line deletions are not modelled, so for them only the
          // cursor checks below apply.
          known = k == key::Del || k == key::Backspace;  // at the text's edges nothing changes
        }
        // The wrap switch takes the place of the key already applied to the model, so the texts
        // cannot be compared in this step.
        if (random() % 50 == 0) {
          a.setWordWrap(!a.wordWrap());
          known = false;
        } else {
          a.apply(k);
        }
        const std::vector<std::string> now = hardLines(a.text());
        if (known) {
          ASSERT_EQ(now, lines) << "step " << step << " key " << k;
        }
        // Drawing scrolls the view and places the screen cursor, so it has to come before the
        // position is read.
        a.draw(7);
        const platform::ScreenBuffer& screen = h.screen.console.screen();
        const int row = screen.cursorRow(), col = screen.cursorCol();
        ASSERT_TRUE(row >= g.top && row <= g.bottom && col >= g.left && col <= g.right)
            << "step " << step << " cursor " << row << "," << col;
        const std::string& line = now[static_cast<std::size_t>(a.hardLine())];
        ASSERT_LE(a.offset(), static_cast<int>(line.size()));
        // Past the last character of its line the cursor must stand on a blank.
        const char under =
            a.offset() < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(a.offset())] : ' ';
        ASSERT_EQ(static_cast<char>(screen.at(row, col).ch), under) << "step " << step;
      }
    }
  }
}

// A handler that records its calls and answers from a script.
struct Recorder {
  std::deque<int> keys;
  std::vector<int> modes;
  std::deque<int> answers;  // for the key modes
  std::string typed;
  TextAreaHooks hooks() {
    TextAreaHooks h;
    // The hooks capture this, so the recorder has to outlive the run that uses them.
    h.handler = [this](int mode, int, int) {
      modes.push_back(mode);
      if (mode == area::KeyUnchanged || mode == area::KeyChanged) {
        // Only the key modes use up an answer. A script needs one for each key the editor refuses,
        // and the last one must end the run, since reading from an empty queue is undefined.
        int a = answers.front();
        answers.pop_front();
        return a;
      }
      return 0;
    };
    h.readKey = [this] {
      int k = keys.front();
      keys.pop_front();
      return k;
    };
    // The typed text is handed over once; later calls get an empty string.
    h.takeTyped = [this] { return std::exchange(typed, {}); };
    return h;
  }
};

TEST(TextArea, RunFollowsTheHandlersResultCodes) {
  test::HeadlessRuntime h;
  Recorder r;
  // Seven keys need only six answers, because the typed letter is handled by the editor itself.
  r.keys = {key::Esc, key::Ins, 'a', key::alt('w'), key::ctrl('w'), key::Esc, key::Esc};
  r.answers = {area::Ignore, area::ToggleInsert, area::ToggleWrap, area::Default, area::Ignore, area::Save};
  TextArea a("bc", geometry(40), true);
  EXPECT_EQ(a.run(r.hooks(), 7), area::Save);
  EXPECT_EQ(a.text(), "abc");  // Ins turned insert mode on before the typing
  EXPECT_TRUE(a.insert());
  EXPECT_FALSE(a.wordWrap());
  // An Idle call comes before each key, and the two in a row surround the letter, which causes no
  // key call. From then on the mode is KeyChanged. The Default answer to ctrl-w does not end this
  // run; only Save does.
  const std::vector<int> modes = {
      area::Start,      area::Idle, area::KeyUnchanged, area::Idle, area::KeyUnchanged, area::Idle, area::Idle,
      area::KeyChanged, area::Idle, area::KeyChanged,   area::Idle, area::KeyChanged,   area::Idle, area::KeyChanged};
  EXPECT_EQ(r.modes, modes);
}

TEST(TextArea, AbandonGivesBackTheTextTheRunStartedWith) {
  test::HeadlessRuntime h;
  Recorder r;
  r.keys = {'x', key::Enter, key::Esc};
  // The letter and Enter change the text without asking the handler, so the single answer belongs
  // to Esc.
  r.answers = {area::Abandon};
  TextArea a("keep", geometry(40), true);
  EXPECT_EQ(a.run(r.hooks(), 7), area::Abandon);
  EXPECT_EQ(a.text(), "keep");
}

TEST(TextArea, TypedTextComesInAtTheCursorBeforeTheNextKey) {
  struct Case {
    bool insert;
    std::string text, typed, expected;
  };
  // Tabs advance to the next multiple of four: in "a\tb" the tab goes from column 1 to 4, and in
  // overwrite mode its three blanks replace "bcd" before the b replaces the e. The 0x1B byte is
  // stored as text instead of acting as Esc.
  const Case cases[] = {
      {true, "", "one\r\ntwo\tx\x1B", "one\r\ntwo x\x1B"},
      {false, "", "one\r\ntwo\tx\x1B", "one\r\ntwo x\x1B"},  // a tab at the line's end stays
      {false, "abcdefgh", "a\tb", "a   bfgh"},               // overwrite types over the text
      {true, "abc", "a\tb", "a   babc"},
  };
  for (const Case& c : cases) {
    test::HeadlessRuntime h;
    Recorder r;
    r.typed = c.typed;
    r.keys = {key::ctrl('w')};
    r.answers = {area::Save};
    TextArea a(c.text, geometry(40), true);
    a.setInsert(c.insert);
    EXPECT_EQ(a.run(r.hooks(), 7), area::Save);
    EXPECT_EQ(a.text(), c.expected) << c.insert << " " << c.typed;
  }
}

}  // namespace
}  // namespace kv::screen
