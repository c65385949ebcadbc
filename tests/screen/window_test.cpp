/*
 * Checks the window functions by comparing whole-screen images and single cells before and after
 * each call. ZNEWWINDOW saves the cells it will cover, shadow included, in a numbered record and
 * returns that number as the handle; ZREVWINDOW puts the cells back and frees the record for
 * reuse. The other calls redraw, dim or resize a window found through its record. They take no
 * runtime argument, so a test needs a live headless runtime, whose switches for explosion, shadows
 * and colour steer the drawing.
 */
#include "screen/window.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "support/headless_runtime.h"

namespace kv::screen {
namespace {

using platform::kCols;
using platform::kRows;

// A colour runtime with the default colours and a screen full of a pattern whose every cell
// differs from its neighbours, so that any cell put back wrongly shows.
struct WindowTest : ::testing::Test {
  test::HeadlessRuntime h;
  void SetUp() override {
    ZCOLORS("3;0>1<Y");
    // The attributes run from 0x40 to 0x6F, so they never equal the shadow's 8, the frame's 3 or
    // the dimmed 19 that the tests look for.
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c)
        buffer().set(
            r, c, {static_cast<std::uint8_t>('a' + (r + c) % 26), static_cast<std::uint8_t>(0x40 + (r * 7 + c) % 48)});
  }
  // The image holds two bytes per cell, character then attribute, row by row, so the attribute of
  // row r, column c is at (r * kCols + c) * 2 + 1.
  std::string screen() const { return h.screen.console.screen().save(0, 0, kRows - 1, kCols - 1); }
  std::uint8_t ch(int r, int c) const { return h.screen.console.screen().at(r, c).ch; }
  void exploding(bool on) { ZWINSTATIC(slot::Exploding, on); }
  void shadows(bool on) { ZWINSTATIC(slot::Shadows, on); }
};

TEST(WindowBorder, EveryStyleHasItsEightCharacters) {
  // The characters run clockwise from the top-left corner: corner, top, corner, right side,
  // corner, bottom, corner, left side. Styles outside the known range, such as 9 and -1, fall back
  // to style 1.
  const struct {
    int style;
    std::string chars;
  } cases[] = {{0, "        "},
               {1, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3"},
               {2, "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA"},
               {3, "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3"},
               {4, "\xD6\xC4\xB7\xBA\xBD\xC4\xD3\xBA"},
               {5, "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB"},
               {6, "\xDC\xDC\xDC\xDE\xDF\xDF\xDF\xDD"},
               {7, "+-+|+-+|"},
               {8, "........"},
               {9, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3"},
               {-1, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3"}};
  for (const auto& c : cases) EXPECT_EQ(ZWINBORDER(c.style), c.chars) << "style " << c.style;
}

TEST_F(WindowTest, AClosedRecordIsReusedByTheNextWindow) {
  exploding(false);
  int a = ZNEWWINDOW(1, 2, 2, 6, 20);
  int b = ZNEWWINDOW(1, 4, 4, 8, 30);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  ZREVWINDOW(a);
  // Handles count from 1 and the freed record is taken first; only when none is free does the list
  // grow to 3.
  EXPECT_EQ(ZNEWWINDOW(1, 10, 10, 12, 40), 1);
  EXPECT_EQ(ZNEWWINDOW(1, 10, 10, 12, 40), 3);
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  EXPECT_EQ((ZWINCOORD(2)), (std::array<int, 4>{4, 4, 8, 30}));
}

TEST_F(WindowTest, FrameFillAndShadowDependOnTheRightEdge) {
  exploding(false);
  const struct {
    // The shadow is two columns wide but is cut off at column 79: a right edge of 78 leaves one
    // column, and 79 leaves none.
    int right, savedRight;
    int shadowFrom, shadowTo;  // right shadow columns, none when from > to
  } cases[] = {{50, 52, 51, 52}, {77, 79, 78, 79}, {78, 79, 79, 79}, {79, 79, 80, 79}};
  for (const auto& c : cases) {
    // Each case starts again from the default colours and the full pattern, since opening a window
    // changes the current colour.
    SetUp();
    const std::string before = screen();
    int handle = ZNEWWINDOW(2, 5, 40, 10, c.right);
    const WindowRecord& w = *h.screen.windows.find(handle);
    EXPECT_EQ(w.savedBottom, 11);
    EXPECT_EQ(w.savedRight, c.savedRight) << "right " << c.right;
    EXPECT_EQ(ch(5, 40), 0xC9);
    EXPECT_EQ(ch(10, c.right), 0xBC);
    EXPECT_EQ(ch(7, 45), ' ');
    EXPECT_EQ(h.attr(7, 45), 3);  // frame colour: cyan on black
    for (int col = c.right + 1; col < kCols; ++col) {
      const bool shadow = col >= c.shadowFrom && col <= c.shadowTo;
      // The side shadow starts one row below the top edge, so row 5 must be free of it while row 6
      // has it.
      EXPECT_EQ(h.attr(5, col) != 8 && h.attr(6, col) == 8, shadow) << c.right << " " << col;
      EXPECT_EQ(ch(6, col), before[(6 * kCols + col) * 2]);  // characters stay
    }
    EXPECT_EQ(h.attr(11, 40), before[(11 * kCols + 40) * 2 + 1]);
    // The bottom shadow likewise starts one column in from the left edge, at 41 and not 40.
    EXPECT_EQ(h.attr(11, 41), 8);
    EXPECT_EQ(h.attr(11, std::min(c.right + 2, 79)), 8);
    EXPECT_EQ(currentColour(), "BG+/N,GR+/B");
    ZREVWINDOW(handle);
    EXPECT_EQ(screen(), before) << "right " << c.right;
  }
}

TEST_F(WindowTest, WindowsOnTheLastRowAndWithoutShadowsComeBackExactly) {
  exploding(true);
  for (bool withShadows : {true, false}) {
    shadows(withShadows);
    const std::string before = screen();
    int handle = ZNEWWINDOW(1, 20, 60, 24, 79);
    // With shadows on, the saved area reaches row 25, one below the last screen row, and saving
    // and restoring must cope with that.
    EXPECT_EQ(h.screen.windows.find(handle)->savedBottom, withShadows ? 25 : 24);
    say(22, 62, "inside");
    ZREVWINDOW(handle);
    EXPECT_EQ(screen(), before);
  }
}

TEST_F(WindowTest, ExplodingShowsEachFrameOnceAndClosingRestoresTheScreen) {
  exploding(true);
  const std::string before = screen();
  const int presents = h.terminal.presents;
  const auto start = h.clock.nowMs();
  int handle = ZNEWWINDOW(2, 3, 5, 18, 70);
  // The counts are exact: nine frames are shown on opening and eight on closing, so a change to
  // the animation steps has to update both.
  EXPECT_EQ(h.terminal.presents - presents, 9);
  EXPECT_GT(h.clock.nowMs(), start);  // frames are paced by the clock

  // The final box covers every animation box: same screen as without the animation.
  std::string opened = screen();
  {
    // While this second runtime exists the window functions act on it, and after the block they
    // act on h again, so the braces are needed.
    test::HeadlessRuntime plain;
    ZCOLORS("3;0>1<N");
    plain.screen.console.screen().restore(0, 0, kRows - 1, kCols - 1, before);
    ZNEWWINDOW(2, 3, 5, 18, 70);
    EXPECT_EQ(plain.screen.console.screen().save(0, 0, kRows - 1, kCols - 1), opened);
  }

  say(4, 6, "drawn inside the window");
  // Whatever is drawn inside the window is lost on closing, because the saved cells are put back
  // over it.
  buffer().fill(10, 10, 12, 60, '#', 0x1F);
  const int beforeClose = h.terminal.presents;
  ZREVWINDOW(handle);
  EXPECT_EQ(h.terminal.presents - beforeClose, 8);
  EXPECT_EQ(screen(), before);
  // A closed record can still be found by its handle; only its open state changes.
  EXPECT_FALSE(h.screen.windows.find(handle)->open());
}

TEST_F(WindowTest, ClosingOddHandlesDoesNothing) {
  exploding(false);
  int handle = ZNEWWINDOW(1, 2, 2, 6, 20);
  const std::string opened = screen();
  // Only record 1 exists, so these are zero, negative, one past the end and far past the end.
  for (int odd : {0, -1, 2, 99}) ZREVWINDOW(odd);
  EXPECT_EQ(screen(), opened);
  ZREVWINDOW(handle);
  const std::string closed = screen();
  ZREVWINDOW(handle);  // already free
  EXPECT_EQ(screen(), closed);
}

TEST_F(WindowTest, ReleaseClosesTheHighestOpenWindow) {
  exploding(false);
  const std::string before = screen();
  ZNEWWINDOW(1, 2, 2, 6, 20);
  const std::string one = screen();
  ZNEWWINDOW(1, 4, 4, 8, 30);
  ZNEWWINDOW(1, 5, 5, 9, 31);
  ZREVWINDOW(3);
  // Window 3 is already closed, so the highest open one is 2, and closing it leaves the screen as
  // it was with window 1 alone.
  ZRELWINDOW();
  EXPECT_EQ(screen(), one);
  ZRELWINDOW();
  EXPECT_EQ(screen(), before);
  ZRELWINDOW();  // none open
  EXPECT_EQ(screen(), before);
}

TEST_F(WindowTest, RefreshRedrawsTheNearestOpenWindowWithoutAnimation) {
  exploding(true);
  ZNEWWINDOW(2, 2, 2, 8, 30);
  int second = ZNEWWINDOW(1, 12, 40, 16, 60);
  ZREVWINDOW(second);
  say(4, 4, "scribble");
  const int presents = h.terminal.presents;
  // The search goes down from the given handle to the first open window. Redrawing blanks the
  // interior, which is why the scribble disappears, and the explosion switch must still read true
  // afterwards.
  ZREFWINDOW(second);  // free: window 1 is redrawn
  EXPECT_EQ(h.terminal.presents, presents);
  EXPECT_EQ(h.rowTrimmed(4).substr(2, 3), "\xBA  ");
  EXPECT_EQ(ZWINSTATIC(slot::Exploding), values::Value(true));

  ZREVWINDOW(1);
  const std::string none = screen();
  ZREFWINDOW(2);
  EXPECT_EQ(screen(), none);
}

TEST_F(WindowTest, DimmingOnColourFlattensTheWindowAndRemovesTheShadow) {
  exploding(false);
  const std::string before = screen();
  int handle = ZNEWWINDOW(2, 5, 10, 12, 50);
  say(7, 12, "text");
  // Dimming on a colour display rewrites only the attributes inside the frame, so the border and
  // the text keep their characters.
  ZFWINDOW(handle);
  for (int r = 5; r <= 12; ++r)
    for (int c = 10; c <= 50; ++c) ASSERT_EQ(h.attr(r, c), 19) << r << "," << c;
  EXPECT_EQ(ch(5, 10), 0xC9);
  EXPECT_EQ(h.row(7).substr(12, 4), "text");
  for (int r = 6; r <= 13; ++r)  // the shadow's cells show the background again
    for (int c : {51, 52}) EXPECT_EQ(h.attr(r, c), before[(r * kCols + c) * 2 + 1]);
  EXPECT_EQ(h.attr(13, 20), before[(13 * kCols + 20) * 2 + 1]);
  // The saved background must survive the dimming, or closing could not restore the screen.
  ZREVWINDOW(handle);
  EXPECT_EQ(screen(), before);
}

TEST_F(WindowTest, DimmingOnMonochromeTurnsDoubleLinesSingle) {
  ZWINSTATIC(slot::ColourDisplay, false);
  ZCOLORS("3;0>1<N");
  shadows(false);
  int handle = ZNEWWINDOW(2, 5, 10, 9, 30);
  say(7, 12, "\xCD\xBA text \xC9");  // frame characters inside the text are converted too
  // On monochrome it is the other way round: the characters change and the attributes stay.
  const std::uint8_t textAttr = h.attr(7, 14);
  ZFWINDOW(handle);
  EXPECT_EQ(h.row(5).substr(10, 3), "\xDA\xC4\xC4");
  EXPECT_EQ(ch(5, 30), 0xBF);
  EXPECT_EQ(ch(7, 30), 0xB3);
  EXPECT_EQ(ch(9, 30), 0xD9);
  EXPECT_EQ(h.row(9).substr(10, 3), "\xC0\xC4\xC4");
  EXPECT_EQ(ch(7, 10), 0xB3);
  EXPECT_EQ(h.row(7).substr(12, 9), "\xC4\xB3 text \xDA");
  EXPECT_EQ(h.attr(7, 14), textAttr);
}

TEST_F(WindowTest, FixColourSkipsNonDimmableAndFreeRecords) {
  exploding(false);
  shadows(false);
  int first = ZNEWWINDOW(1, 1, 1, 4, 20);
  int fixed = ZNEWWINDOW(1, 6, 1, 9, 20, false);
  int gone = ZNEWWINDOW(1, 11, 1, 14, 20);
  ZREVWINDOW(gone);
  // Without an argument the search starts at the last record: 3 is free, 2 was opened as not
  // dimmable, so window 1 is dimmed.
  ZFIXCOLOR();
  EXPECT_EQ(h.attr(2, 5), 19);
  EXPECT_EQ(h.attr(7, 5), 3);

  int third = ZNEWWINDOW(1, 11, 1, 14, 20);
  // The new window took record 3, above the starting point of 2, so it keeps its colour.
  ZFIXCOLOR(fixed);  // starts at the non-dimmable one and goes down
  EXPECT_EQ(h.attr(12, 5), 3);
  ZFIXCOLOR(99);  // beyond the last record: the highest
  EXPECT_EQ(h.attr(12, 5), 19);
  EXPECT_EQ(h.attr(7, 5), 3);
  (void)first;
  (void)third;
}

TEST_F(WindowTest, ResizeByTheBottomRightCornerMakesTheWindowTallerAndKeepsItsContents) {
  ZCOLORS("3;0>1<Y");
  const std::string before = screen();
  int handle = ZNEWWINDOW(1, 5, 10, 15, 50);
  say(6, 11, "hello");
  say(14, 11, "last line");
  // The arrows before the first Enter move the cursor toward the lower right to choose that
  // corner. The two Downs after it take the bottom edge from 15 to 17.
  h.terminal.press(key::Down).press(key::Down).press(key::Down).press(key::Right).press(key::Right);
  h.terminal.press(key::Enter).press(key::Down).press(key::Down).press(key::Esc).press(key::Esc);
  // Further calls use the returned handle, which belongs to the window at its new size.
  int moved = ZWINRESIZE(handle);

  EXPECT_EQ((ZWINCOORD(moved)), (std::array<int, 4>{5, 10, 17, 50}));
  EXPECT_EQ(h.row(6).substr(11, 5), "hello");
  EXPECT_EQ(h.row(14).substr(11, 9), "last line");
  // Row 16 is new interior, and its 39 cells are columns 11 to 49, between the side borders.
  EXPECT_EQ(h.row(16).substr(11, 39), std::string(39, ' '));
  EXPECT_EQ(h.attr(16, 11), 11);  // padding in the normal attribute
  EXPECT_EQ(ch(17, 10), 0xC0);
  EXPECT_EQ(ch(17, 50), 0xD9);
  EXPECT_EQ(h.attr(18, 30), 8);  // the new window's shadow
  EXPECT_EQ(ZWINSTATIC(slot::Exploding), values::Value(true));
  // No key may be left over, so both Esc presses were needed to finish the resize.
  EXPECT_EQ(h.terminal.keysLeft(), 0u);

  ZREVWINDOW(moved);
  EXPECT_EQ(screen(), before);  // the new window saved the original background
}

TEST_F(WindowTest, ResizeMovesTheNearerEdgeAndShowsTheHintOnTheMessageLine) {
  exploding(false);
  int handle = ZNEWWINDOW(1, 5, 10, 15, 50);
  // The saved area starts at row 5, column 10 and is 43 columns wide: 41 for the window and 2 for
  // the shadow. Row 10, column 20 of it is therefore screen row 15, column 30, and the last 1
  // selects the attribute.
  const std::uint8_t before15 = h.screen.windows.find(handle)->saved[(10 * 43 + 20) * 2 + 1];
  h.terminal.press(key::Enter).press(key::Up);
  // The script runs out while the resize waits for its next key, and the exception leaves the
  // half-finished picture on the screen for the checks below.
  EXPECT_THROW(ZWINRESIZE(handle), platform::ScriptEnded);
  // Enter at the centre: the bottom-right corner; Up moved the bottom edge.
  EXPECT_EQ(ch(14, 10), 0xC0);
  EXPECT_NE(h.row(23).find("Use arrows to move corner to desired position"), std::string::npos);
  EXPECT_EQ(h.attr(15, 30), before15);  // the old bottom edge shows the background again
}

TEST_F(WindowTest, CursorMoverKeepsTheCursorAboveTheMessageLine) {
  const struct {
    // With false the mover reads a single key, and only Esc returns false. The cursor stays within
    // rows 0 to 22 and columns 0 to 79, and an unknown key leaves it in place.
    int row, col, key;
    bool result;
    int toRow, toCol;
  } cases[] = {{22, 79, key::Down, true, 22, 79}, {22, 79, key::Right, true, 22, 79}, {0, 0, key::Up, true, 0, 0},
               {0, 0, key::Left, true, 0, 0},     {10, 10, key::Down, true, 11, 10},  {10, 10, 'x', true, 10, 10},
               {10, 10, key::Esc, false, 10, 10}, {10, 10, key::Enter, true, 10, 10}};
  for (const auto& c : cases) {
    setCursor(c.row, c.col);
    h.terminal.press(c.key);
    EXPECT_EQ(ZNEWPOS(false), c.result) << c.key;
    EXPECT_EQ(buffer().cursorRow(), c.toRow) << c.key;
    EXPECT_EQ(buffer().cursorCol(), c.toCol) << c.key;
  }
  setCursor(5, 5);
  // Up gives row 4, the two Lefts give column 3, and the q between them is ignored without ending
  // the loop.
  h.terminal.press(key::Up).press(key::Left).press('q').press(key::Left).press(key::Esc);
  EXPECT_FALSE(ZNEWPOS(true));  // free move: until Esc or Enter
  EXPECT_EQ(buffer().cursorRow(), 4);
  EXPECT_EQ(buffer().cursorCol(), 3);
}

TEST(ScreenImages, AttributeAndFrameRewritesStopAtTheLength) {
  std::string image("\xC9\x01\xCD\x02\xBAx\x03", 7);
  // The length counts bytes, so 4 covers two cells and only the attributes at offsets 1 and 3
  // change.
  ZPREWINC(image, 0x70, 4);
  EXPECT_EQ(image, std::string("\xC9\x70\xCD\x70\xBAx\x03", 7));
  ZPREWINM(image, 4);
  EXPECT_EQ(image, std::string("\xDA\x70\xC4\x70\xBAx\x03", 7));
  // A length beyond the image stops at its end. The character at offset 4 is now converted, while
  // the x at offset 5 is in an attribute position and stays.
  ZPREWINM(image, 100);
  EXPECT_EQ(image, std::string("\xDA\x70\xC4\x70\xB3x\x03", 7));
}

TEST_F(WindowTest, ColourAttributeOnlyOnColour) {
  ZCOLATTRIB(0x1F, 2, 3, 4, 5);
  EXPECT_EQ(h.attr(3, 4), 0x1F);
  const char c = ch(3, 4);
  // Only the attribute was written; the pattern's character for row 3, column 4 is still 'a' + 7.
  EXPECT_EQ(c, 'a' + 7);
  ZWINSTATIC(slot::ColourDisplay, false);
  // With the colour switch off the call does nothing, so the cell keeps 0x1F.
  ZCOLATTRIB(0x70, 2, 3, 4, 5);
  EXPECT_EQ(h.attr(3, 4), 0x1F);
}

}  // namespace
}  // namespace kv::screen
