/*
 * Checks how a colour code becomes the numbered slots read through ZWINSTATIC, and how cells
 * already drawn follow a change of code. ZCOLORS stores a code, sets the slots and returns the
 * previous code, which can be passed back to restore them. Recolouring needs a fixed order:
 * rememberAttributes, then ZCOLORS, then ZUPWIN or recolourScreenAndWindows to map old attributes
 * to new. Image strings hold two bytes a cell, the character and then its attribute.
 */
#include "screen/colours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "support/headless_runtime.h"

namespace kv::screen {
namespace {

using values::Value;

struct SlotValue {
  int slot;
  Value value;
};

// Values as readable text, so a failure shows what the slot held.
std::string shown(const Value& v) {
  // The quotes keep the text 7 distinct from the number 7 when expectSlots compares these strings.
  if (v.isText()) return '"' + v.text() + '"';
  if (v.isNumber()) return std::to_string(v.number());
  if (v.isLogical()) return v.logical() ? ".T." : ".F.";
  return "other";
}

void expectSlots(const std::vector<SlotValue>& expected) {
  for (const auto& e : expected) EXPECT_EQ(shown(ZWINSTATIC(e.slot)), shown(e.value)) << "slot " << e.slot;
}

std::vector<Value> allSlots() {
  std::vector<Value> v;
  for (int s = 1; s <= Settings::kSlots; ++s) v.push_back(ZWINSTATIC(s));
  return v;
}

TEST(Colours, DefaultCodeOnColourSetsEveryDerivedSlotAndReturnsThePreviousCode) {
  test::HeadlessRuntime h;
  ZCOLORS("107700N");
  EXPECT_EQ(ZWINSTATIC(slot::Exploding), Value(false));
  // Each digit is the character minus '0', so ; is 11, > is 14 and < is 12. In order they give the
  // frame, normal text, normal background, highlight text, highlight background and heading; Y
  // turns exploding on. An attribute is background * 16 + foreground: the highlight is 1 * 16 + 14
  // = 30, its frame 1 * 16 + 3 = 19.
  EXPECT_EQ(ZCOLORS("3;0>1<Y"), "107700N");
  expectSlots({{2, true},
               {3, "BG/N"},
               {4, "BG+/N,GR+/B"},
               {6, 19},
               {8, "R+/N"},
               {9, "BG+/N*"},
               {10, 11},
               {11, 30},
               {12, 3},
               {13, 19},
               {14, 12},
               {39, "GR+/B,BG+/N"},
               {40, "BG/B"}});
  EXPECT_EQ(currentColour(), "BG+/N,GR+/B");
  EXPECT_EQ(standardAttr(), 11);
  EXPECT_EQ(enhancedAttr(), 30);
  EXPECT_EQ(attrOf(ZWINSTATIC(slot::FlashColour).text()), 0x80 | 11);  // blinking
  EXPECT_EQ(ZCOLORS(), "3;0>1<Y");                                     // no argument: only reads
}

TEST(Colours, MonochromeAppliesTheFixedSetAndKeepsThePreviousExplodingFlag) {
  test::HeadlessRuntime h(false);
  ZWINSTATIC(slot::ColourDisplay, false);
  // Here the slots are a fixed set, not decoded from the stored code: its digits 7 and 0 would
  // make the highlight 7, yet slot 11 holds 7 * 16 = 112, black on white.
  ZCOLORS("3;0>1<Y");
  EXPECT_EQ(ZCOLORS(), "0?0707Y");
  expectSlots({{2, true},
               {3, "W/N"},
               {4, "W+/N,N/W"},
               {5, false},
               {6, 7},
               {8, "W/N"},
               {9, "W*/N"},
               {10, 15},
               {11, 112},
               {12, 7},
               {13, 7},
               {14, 7},
               {39, "N/W,W/N"},
               {40, "N/W"}});
  // The argument's own flag is not used: the code that was current decides.
  h.screen.colour.colourCode = "123456N";
  ZCOLORS("3;0>1<Y");
  EXPECT_EQ(ZCOLORS(), "0?0707N");
  EXPECT_EQ(ZWINSTATIC(slot::Exploding), Value(false));
}

TEST(Colours, PasswordHidesTypedTextAndTheReturnedCodeRestoresEverySlot) {
  test::HeadlessRuntime h;
  ZCOLORS("3;0>1<Y");
  const std::vector<Value> before = allSlots();
  // Copies each background digit over its text digit: ; becomes 0 and > becomes 1, so typed text
  // takes the colour behind it. The frame and heading digits stay.
  const std::string old = ZCOLORS("password");
  EXPECT_EQ(old, "3;0>1<Y");
  EXPECT_EQ(ZCOLORS(), "30011<Y");
  EXPECT_EQ(ZWINSTATIC(slot::StandardColour), Value("N/N,B/B"));
  EXPECT_EQ(standardAttr(), 0);
  EXPECT_EQ(enhancedAttr(), 0x11);
  ZCOLORS(old);
  EXPECT_EQ(allSlots(), before);
  EXPECT_EQ(ZCOLORS(), old);
}

TEST(Colours, PasswordOnMonochromeSwapsOnlyTheTwoColourStrings) {
  test::HeadlessRuntime h(false);
  ZWINSTATIC(slot::ColourDisplay, false);
  ZCOLORS("x");
  // Kept to show that slot 10 holds its attribute even while the colour string in slot 4 turns to
  // N/N.
  const int normal = ZWINSTATIC(slot::NormalAttr).number();
  EXPECT_EQ(ZCOLORS("Enter PASSWORD"), "0?0707Y");
  EXPECT_EQ(ZCOLORS(), "007707Y");
  expectSlots({{4, "N/N,W/W"}, {39, "W/W,N/N"}, {3, "W/N"}, {10, normal}, {2, true}});
}

TEST(Colours, EmptyCodeIsAllBlackWithoutExploding) {
  test::HeadlessRuntime h;
  // An empty text is a code to set, unlike a call with no argument. Missing digits count as 0 and
  // a missing flag as off.
  ZCOLORS("");
  expectSlots({{2, false},
               {3, "N/N"},
               {4, "N/N,N/N"},
               {6, 0},
               {9, "N/N*"},
               {10, 0},
               {11, 0},
               {12, 0},
               {13, 0},
               {14, 0},
               {40, "N/N"}});
  EXPECT_EQ(ZCOLORS(), "");
}

TEST(Colours, DigitsAreClampedToZeroToFifteen) {
  struct Case {
    std::string code;
    int position, digit;
  } cases[] = {{"0", 1, 0},  {"9", 1, 9},  {":", 1, 10}, {"?", 1, 15},
               {"@", 1, 15}, {"z", 1, 15}, {" ", 1, 0},  {"12", 3, 0}};
  // ':' is 58 - 48 = 10, while '@' (16) and 'z' (74) come down to 15 and a blank (-16) goes up to
  // 0. Positions count from 1, and one past the end gives 0.
  for (const auto& c : cases) EXPECT_EQ(colourDigit(c.code, c.position), c.digit) << c.code;
  test::HeadlessRuntime h;
  ZCOLORS("z /?!Oy");  // 15, 0, 0, 15, 0, 15; "y" is not "Y"
  expectSlots({{4, "N/N,W+/N"}, {8, "W+/N"}, {10, 0}, {12, 15}, {11, 15}, {2, false}});
}

TEST(Colours, GreyedAttributeOnlyOnColour) {
  test::HeadlessRuntime h;
  // The background half stays and the foreground becomes 8, so 0x1E gives 0x10 + 8.
  EXPECT_EQ(ZNOCOLOR(0x1E), 0x18);
  EXPECT_EQ(ZNOCOLOR(0x70), 0x78);
  ZWINSTATIC(slot::ColourDisplay, false);
  EXPECT_EQ(ZNOCOLOR(0x1E), 0x1E);
}

TEST(Colours, MergeGivesLineCharactersTheLineAttributeOnColourOnly) {
  test::HeadlessRuntime h;
  const std::string text = "a\xB0\xC4\xDF\xE0z";  // 176, 196 and 223 are line characters
  std::string image;
  ZMURGEC(true, text, image, 0x1F, 0x13);
  EXPECT_EQ(image, std::string("a\x1F\xB0\x13\xC4\x13\xDF\x13\xE0\x1Fz\x1F"));
  // Four bytes longer than six cells need, to show that the tail is left alone.
  std::string mono(16, 'x');
  ZMURGEC(false, text, mono, 0x07, 0x70);
  EXPECT_EQ(mono, std::string("a\x07\xB0\x07\xC4\x07\xDF\x07\xE0\x07z\x07xxxx"));
}

TEST(Colours, RecolouringTakesTheFirstMatchingRoleAndKeepsOtherCells) {
  test::HeadlessRuntime h;
  ZCOLORS("3;0>1<Y");  // normal 11, heading 12, highlight 30, frame 3, hl-frame 19, inactive 19
  rememberAttributes();
  ZCOLORS("107700N");  // normal 0x70, heading 0x70, highlight 0x07, frame 0x71, hl-frame 1, 1
  // The literal is split because b to f are hex digits and would otherwise join the escape before
  // them.
  const std::string image(
      "a\x0B"
      "b\x0C"
      "c\x1E"
      "d\x03"
      "e\x13"
      "f\x4F",
      12);
  EXPECT_EQ(ZUPWIN(image), std::string("a\x70"
                                       "b\x70"
                                       "c\x07"
                                       "d\x71"
                                       "e\x01"
                                       "f\x4F",
                                       12));

  // Two roles with the same old attribute: the earlier role decides.
  h.screen.colour.previous = {5, 5, 5, 5, 5, 5};
  ZWINSTATIC(slot::NormalAttr, 0x21);
  ZWINSTATIC(slot::HeadingAttr, 0x22);
  EXPECT_EQ(ZUPWIN(std::string("x\x05", 2)), std::string("x\x21", 2));

  // Attributes above 127 compare as unsigned, and only cells up to the length are touched.
  std::string high("p\xF0q\xF0", 4);
  // Pairs are {old, new}. The length 2 counts bytes, here one cell, so q keeps its 0xF0 although
  // the first pair matches it.
  const int pairs[6][2] = {{0xF0, 0x0F}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}};
  SSWITCH(high, pairs, 2);
  EXPECT_EQ(high, std::string("p\x0Fq\xF0", 4));
}

TEST(Colours, RecolouringReachesTheScreenAndEverySavedBackground) {
  test::HeadlessRuntime h;
  ZWINSTATIC(slot::Exploding, false);
  ZCOLORS("3;0>1<N");
  clearScreen();  // attribute 11, the normal one
  sayAttr(2, 2, "keep", 0x4F);
  int handle = ZNEWWINDOW(1, 1, 1, 5, 20);
  // Must come before the next ZCOLORS replaces the slots; without the old values the frame's 3
  // could not be matched to its new 0x71.
  rememberAttributes();
  ZCOLORS("107700N");
  recolourScreenAndWindows();
  EXPECT_EQ(h.attr(10, 40), 0x70);  // was normal
  EXPECT_EQ(h.attr(1, 1), 0x71);    // the window frame was drawn in the frame attribute
  ZREVWINDOW(handle);
  EXPECT_EQ(h.attr(1, 1), 0x70);  // the background under the window was recoloured too
  EXPECT_EQ(h.attr(2, 2), 0x4F);  // no role: kept
}

TEST(Colours, PaletteGridHasOneSamplePerColourPair) {
  std::string image(8 * 48 * 2, '.');
  ZCCOMBOS(image);
  // Samples stand three columns apart with attribute row * 16 + col / 3: row 2, column 15 gives
  // 0x25.
  auto cell = [&](int row, int col) { return image.substr((row * 48 + col) * 2, 2); };
  // The explicit length keeps the zero attribute, which would otherwise end the text.
  EXPECT_EQ(cell(0, 0), std::string("\xFE\x00", 2));
  EXPECT_EQ(cell(2, 15), std::string("\xFE\x25", 2));
  EXPECT_EQ(cell(7, 45), std::string("\xFE\x7F", 2));
  EXPECT_EQ(cell(2, 16), "..");  // between samples: left alone
  EXPECT_EQ(cell(7, 47), "..");
  std::string small;
  ZCCOMBOS(small);
  EXPECT_EQ(small.size(), 8u * 48 * 2);
}

TEST(Colours, NamesOfTheColourNumbers) {
  EXPECT_EQ(colourName(0), "Black");
  EXPECT_EQ(colourName(9), "Brght Blue");
  EXPECT_EQ(colourName(14), "Yellow");
  EXPECT_EQ(colourName(15), "Bright White");
}

}  // namespace
}  // namespace kv::screen
