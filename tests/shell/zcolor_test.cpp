// "Set Screen Colors": the palette's moves, what is saved in KOVA.CNF and found again at the next
// start, the recolouring of what lies beneath, the offered-code form and the monochrome form.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "shell/start_up.h"
#include "shell/zcolor.h"
#include "support/shell_fixture.h"

namespace kv::shell {
namespace {

using test::ShellFixture;
namespace slot = screen::slot;

const std::string kOwner = "Owner Name Kept As It Is";

struct ColourFixture : ShellFixture {
  explicit ColourFixture(bool colour = true) : ShellFixture(colour) {
    writeConfigFor(kOwner);
    screen.settings.set(slot::AppId, values::Value("KOVA"));
    screen.settings.set(slot::ColourDisplay, colour);
    screen.settings.set(slot::Owner, values::Value(screen::padRight(kOwner, 30)));
    screen::ZCOLORS("3;0>1<Y");
  }
  // Plays the keys into the utility and returns the code it chose.
  std::string choose(std::initializer_list<int> script) {
    for (int k : script) keys.press(k);
    return colourUtility();
  }
};

TEST(ColourUtility, ChosenColoursAreSavedAndFoundAgainAtTheNextStart) {
  ColourFixture f;
  // Item 1 (graphics): one sample right, so frames become red; leave the palette and the list.
  EXPECT_EQ(f.choose({key::Enter, key::Right, key::Enter, key::Esc}), "4;0>1<Y");
  const std::string cnf = f.readFile("KOVA.CNF");
  EXPECT_EQ(cnf, screen::padRight(kOwner, 30) + "4;0>1<Y\x1A");
  EXPECT_EQ(f.screen.colour.colourCode, "4;0>1<Y");
  EXPECT_EQ(f.screen.settings.number(slot::FrameAttr), 4);
  EXPECT_FALSE(f.exists("KOVA.CNF.NEW"));

  screen::ZCOLORS("3;0>1<Y");
  f.writeFile("system.dbf");  // no file creation at start
  EXPECT_FALSE(f.run());      // start again until the script runs dry
  EXPECT_EQ(f.screen.colour.colourCode, "4;0>1<Y");
  EXPECT_EQ(f.screen.settings.number(slot::FrameAttr), 4);
}

TEST(ColourUtility, ThePaletteCursorStaysOnThePaletteAndGraphicsMovesTheSharedBackground) {
  ColourFixture f;
  std::initializer_list<int> keys = {
      key::Down,  key::Enter,                                                              // item 2, data fields
      key::Up,    key::Up,    key::Left,  key::Left,  key::Left,  key::Left,  key::Enter,  // black on black
      key::Enter,                                                                          // item 2 again
      key::Down,  key::Down,  key::Down,  key::Down,  key::Down,  key::Down,  key::Down,  key::Down,
      key::Down,  key::Right, key::Right, key::Right, key::Right, key::Right, key::Right, key::Right,
      key::Right, key::Right, key::Right, key::Right, key::Right, key::Right, key::Right, key::Right,
      key::Right, key::Right, key::Right, key::Enter,  // bright white on white, no further
      key::Up,    key::Enter, key::Up,    key::Esc,    // graphics: up one row is the data background
      key::Esc};
  const std::string code = f.choose(keys);
  EXPECT_EQ(code, std::string("3?6>1<Y"));
}

TEST(ColourUtility, WindowsBeneathAreRecolouredAndOtherAttributesKept) {
  ColourFixture f;
  const int oldNormal = f.screen.settings.number(slot::NormalAttr);
  screen::sayAttr(3, 60, "old", static_cast<std::uint8_t>(oldNormal));
  screen::sayAttr(3, 70, "odd", 0x5A);  // an attribute of no colour role
  const int window = screen::ZNEWWINDOW(1, 2, 58, 6, 78);
  f.choose({key::Down, key::Enter, key::Right, key::Enter, key::Esc});  // data text bright red
  EXPECT_EQ(f.screen.colour.colourCode, "3<0>1<Y");
  screen::ZREVWINDOW(window);  // what the window covered comes back in the new colours
  EXPECT_EQ(f.attr(3, 60), 12);
  EXPECT_EQ(f.attr(3, 70), 0x5A);
}

TEST(ColourUtility, AShortConfigurationIsRewrittenWhole) {
  ColourFixture f;
  f.writeConfig("Short");
  f.choose({key::Esc});
  EXPECT_EQ(f.readFile("KOVA.CNF"), screen::padRight("Short", 30) + "3;0>1<Y\x1A");
  f.writeConfig(screen::padRight("Longer owner", 30) + "12\x1A");
  f.choose({key::Esc});
  EXPECT_EQ(f.readFile("KOVA.CNF"), screen::padRight("Longer owner", 30) + "3;0>1<Y\x1A");
}

TEST(ColourUtility, WithAnOfferedCodeItReturnsTheChoiceAndChangesNothing) {
  ColourFixture f;
  const std::string cnf = f.readFile("KOVA.CNF");
  const std::string image = f.screen.console.screen().save(0, 0, 24, 79);
  f.keys.press(key::Enter).press(key::Right).press(key::Enter).press(key::Esc);
  EXPECT_EQ(ZCOLOR("107700N"), "207700N");
  EXPECT_EQ(f.screen.colour.colourCode, "3;0>1<Y");
  EXPECT_EQ(f.readFile("KOVA.CNF"), cnf);
  EXPECT_EQ(f.screen.console.screen().save(0, 0, 24, 79), image);
  EXPECT_EQ(f.screen.settings.text(slot::HelpContext), "");
}

TEST(ColourUtility, MonochromeChangesOnlyTheExplodingWindowsSwitch) {
  ColourFixture f(false);
  f.writeConfig(screen::padRight(kOwner, 30) + "3;0>1<Y");
  f.keys.type("N").press(key::Enter);
  EXPECT_EQ(colourUtility(), "007707N");
  EXPECT_EQ(f.readFile("KOVA.CNF"), screen::padRight(kOwner, 30) + "3;0>1<N\x1A");
  EXPECT_FALSE(f.screen.settings.flag(slot::Exploding));
}

}  // namespace
}  // namespace kv::shell
