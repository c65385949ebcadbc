/*
 * Checks the 256-character grid dialog on a simulated runtime: keys are queued first, ZGETGRAPH
 * then takes them, and the returned code, the key left on the console and the remembered character
 * are compared. The index into seen is the number of keys already read.
 */
#include <gtest/gtest.h>

#include <string>

#include "dialog_fixture.h"
#include "platform/keys.h"
#include "screen/graph_picker.h"
#include "screen/runtime.h"

namespace kv::screen {
namespace {

TEST(CharacterGrid, ListHoldsEveryCodeWithCode0Last) {
  std::string cells(512, '\x1F');
  // Cell i is a pair of bytes at 2 * i, the character i + 1 and its attribute; cell 255 wraps to
  // code 0. The 0x1F filling must survive in the attribute bytes.
  ZASCIILIST(cells);
  EXPECT_EQ(cells[0], '\x01');
  EXPECT_EQ(cells[1], '\x1F');
  EXPECT_EQ(static_cast<unsigned char>(cells[2 * 219]), 220);
  EXPECT_EQ(cells[510], '\0');
  EXPECT_EQ(cells[511], '\x1F');
}

TEST(CharacterGrid, ArrowsWrapWithinRowsAndColumnsAndTheChoiceIsTyped) {
  struct Case {
    int start, key, expected;
  };
  // Rows hold 64 codes. 200 Down is 264, less 256 gives 8; code 0 ends the last row, so Right from
  // it goes to that row's first code, 193.
  const Case cases[] = {
      {64, key::Right, 1}, {1, key::Left, 64},   {5, key::Up, 197},    {200, key::Down, 8},  {70, key::Right, 71},
      {70, key::Up, 6},    {70, key::Down, 134}, {0, key::Right, 193}, {255, key::Down, 63}, {220, key::Left, 219},
  };
  for (const Case& c : cases) {
    test::DialogRuntime h;
    h.screen.dialog.graphChar = c.start;
    h.terminal.press(c.key).press(key::Enter);
    EXPECT_EQ(ZGETGRAPH(), c.expected) << c.start << " key " << c.key;
    EXPECT_EQ(h.screen.console.peekKey(), c.expected) << c.start;
    EXPECT_EQ(h.screen.dialog.graphChar, c.expected);
  }
}

TEST(CharacterGrid, ShowsTheGridWithTheCurrentCellBlinkingAndEscTypesNothing) {
  test::DialogRuntime h;
  EXPECT_EQ(h.screen.dialog.graphChar, 220);
  h.terminal.press(key::Right).press(key::Esc);
  // Esc still returns and remembers the moved cell, 220 + 1; what it withholds is the typed key.
  EXPECT_EQ(ZGETGRAPH(), 221);
  EXPECT_EQ(h.screen.console.peekKey(), 0);
  ASSERT_EQ(h.seen.size(), 2u);
  const platform::ScreenBuffer& s = h.seen[0];
  // 220 is grid row 4, column 28: screen row 19, column 33.
  EXPECT_EQ(s.at(19, 33).ch, 220);
  EXPECT_EQ(s.at(19, 33).attr & 0x80, 0x80);
  EXPECT_EQ(h.seen[1].at(19, 33).attr & 0x80, 0);
  EXPECT_EQ(h.seen[1].at(19, 34).attr & 0x80, 0x80);
  EXPECT_EQ(s.at(16, 6).ch, 1);
  EXPECT_EQ(s.at(16, 69).ch, 64);
  EXPECT_EQ(s.at(19, 69).ch, 0);
  EXPECT_EQ(s.at(16, 7).attr, ZWINSTATIC(slot::NormalAttr).number());
  EXPECT_EQ(s.at(15, 5).ch, 0xDA);
  EXPECT_EQ(s.at(20, 70).ch, 0xD9);
  EXPECT_EQ(h.rowTrimmed(16), "");  // closed
  EXPECT_EQ(ZWINSTATIC(slot::Exploding), values::Value(true));

  // Without the grid the remembered character is typed again.
  EXPECT_EQ(ZGETGRAPH(false), 221);
  EXPECT_EQ(h.screen.console.peekKey(), 221);
  EXPECT_EQ(h.seen.size(), 2u);
}

}  // namespace
}  // namespace kv::screen
