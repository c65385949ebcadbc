#include <gtest/gtest.h>

#include "platform/keys.h"
#include "screen/colours.h"
#include "screen/settings.h"
#include "shell/menu_engine.h"
#include "support/shell_fixture.h"

namespace kv::shell {
namespace {

using test::ShellFixture;
namespace slot = screen::slot;

constexpr int kReverse = 14 + 16 * 1;  // GR+/B, the highlighted item
constexpr int kInactive = 19;          // a dimmed window

// A started program: the configuration is there, and keys arrive once the menu shows.
struct Started : ShellFixture {
  Started() { writeConfigFor("ACME Widgets"); }
  platform::HeadlessTerminal& later() { return keys.after(100); }
};

bool pullDownOneOpen(const ShellFixture& f) { return f.ch(1, 0) == 0xC9 && f.text(2, 1, 12) == " System File"; }

TEST(Menu, BarOpensTheFirstPullDownByItself) {
  Started f;
  EXPECT_FALSE(f.run());
  EXPECT_TRUE(pullDownOneOpen(f));
  EXPECT_EQ(f.text(0, 0, 26), " Data Entry of Information");
  EXPECT_EQ(f.attr(0, 1), kReverse);  // the bar item names the pull-down
  EXPECT_EQ(f.attr(2, 1), kReverse);
  EXPECT_EQ(f.row(23).find("Add/Change/Delete System Records"), 24u);  // centred
}

TEST(Menu, EscWaitingAtTheStartIsDroppedAndTheBarWaits) {
  Started f;
  f.keys.press(key::Esc).press(key::Esc);
  EXPECT_FALSE(f.run());  // did not leave the program
  EXPECT_FALSE(pullDownOneOpen(f));
  EXPECT_EQ(f.attr(0, 1), kReverse);
}

TEST(Menu, LeftAndRightMoveBetweenPullDownsWithWrap) {
  {
    Started f;
    f.later().press(key::Left);  // from the first pull-down to the last bar item
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.text(2, 55, 18), " View/Print Manual");
    EXPECT_EQ(f.attr(0, 58), kReverse);
    EXPECT_FALSE(pullDownOneOpen(f));
  }
  {
    Started f;
    f.later().press(key::Left).after(100).press(key::Right);  // and back, wrapping to the first
    EXPECT_FALSE(f.run());
    EXPECT_TRUE(pullDownOneOpen(f));
    EXPECT_NE(f.text(2, 55, 18), " View/Print Manual");
    EXPECT_TRUE(f.sound.played.empty());
  }
}

TEST(Menu, DeeperBoxIgnoresLeftRightAndEscReturnsToItsParent) {
  auto open = [](Started& f) {
    f.later().press(key::Right).after(100).press(key::Down).press(key::Enter);
    f.keys.after(100).press(key::Right).press(key::Left);
  };
  {
    Started f;
    open(f);
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.text(3, 36, 25), "\xC9\xCD\xCD\x10Software Reports\x11\xCD\xCD\xCD\xBB");
    EXPECT_EQ(f.attr(3, 39), 3);  // the title in the frame colour
    EXPECT_EQ(f.text(4, 37, 20), " Sorted by System ID");
    EXPECT_EQ(f.attr(4, 37), kReverse);
    EXPECT_TRUE(f.sound.played.empty());
  }
  {
    Started f;
    open(f);
    f.keys.press(key::Esc);
    EXPECT_FALSE(f.run());
    EXPECT_NE(f.text(4, 37, 20), " Sorted by System ID");
    EXPECT_EQ(f.text(3, 28, 17), " Software Reports");
    EXPECT_EQ(f.attr(3, 28), kReverse);
    EXPECT_EQ(f.ch(1, 27), 0xC9);  // the Reporting pull-down is still open
  }
}

TEST(Menu, HotLetterChoosesAtOnceAndAnUnknownLetterBeeps) {
  {
    Started f;
    // "System File": an empty table goes straight to a new system, which Esc abandons.
    f.later().type("s");
    f.keys.after(100).press(key::Esc);
    int dimmedWhileShown = 0;
    f.terminal.onPresent = [&](const platform::ScreenBuffer& buf) {
      for (int r = 0; r < 25; ++r)
        if (buf.rowText(r).find("System Information") != std::string::npos && buf.at(2, 1).attr == kInactive)
          ++dimmedWhileShown;
    };
    EXPECT_FALSE(f.run());
    EXPECT_TRUE(f.terminal.saw("System Information"));
    EXPECT_GT(dimmedWhileShown, 0);
    EXPECT_EQ(f.attr(2, 1), kReverse);  // back on the item that ran
    EXPECT_EQ(f.attr(2, 5), kReverse);
  }
  {
    Started f;
    f.later().type("x");
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.sound.played, (std::vector<platform::Tone>{{2000, 1}}));
    EXPECT_TRUE(pullDownOneOpen(f));
  }
}

TEST(Menu, RemembersTheItemAfterAnActionAndAfterEsc) {
  {
    Started f;
    f.later().press(key::Down).press(key::Enter);  // runs "Software Records"
    f.keys.after(100).press(key::Esc);             // abandons the new record of the empty table
    EXPECT_FALSE(f.run());
    EXPECT_TRUE(f.terminal.saw("Software Information"));
    EXPECT_EQ(f.attr(3, 1), kReverse);
    EXPECT_NE(f.row(23).find("Add/Change/Delete Software Records"), std::string::npos);
  }
  {
    Started f;
    f.later().press(key::Up).press(key::Esc);  // wraps to the last item, then leaves
    f.keys.after(100).press(key::Down);        // the bar opens the pull-down again
    EXPECT_FALSE(f.run());
    EXPECT_TRUE(pullDownOneOpen(f));
    EXPECT_EQ(f.attr(4, 1), kReverse);
    EXPECT_EQ(f.attr(2, 1), 11);
  }
}

TEST(Menu, ImageColoursDisabledAndMarkedItems) {
  ShellFixture f;
  screen::ZCOLORS("3;0>1<Y");
  screen::ZWINSTATIC(slot::MenuBorder, 2);
  ZMENUTYPE("O");  // boxes everywhere: the title shows at any depth
  ZMENUNEW(7, 5, 10, "Lines");
  auto none = [] {};
  ZMENULOAD(7, 6, 11, false, "First", "one", "F", none, "E", "");
  ZMENULOAD(7, 7, 11, false,
            "A\xC4\xC4"
            "B",
            "two", "B", none, "E", "");
  ZMENULOAD(7, 8, 11, false, "Off", "three", "O", none, "E", "");
  ZMENULOAD(7, 9, 11, true, "Marked", "four", "Z", none, "E", "");
  ZZGETMENU(7)[2].enabled = false;
  ZMENUINIT();
  f.keys.press(key::Down).press(key::Down).press(key::Enter).type("o");
  EXPECT_THROW(ZMENGET(7), platform::ScriptEnded);

  EXPECT_EQ(f.text(5, 10, 11), "\xC9\xCD\x10Lines\x11\xCD\xBB");
  // Text in the normal attribute, line-drawing characters in the frame attribute, the hot
  // letter in the normal background with the highlight foreground.
  const int normal = 11, frame = 3, hot = 14;
  EXPECT_EQ(f.attr(7, 12), normal);
  EXPECT_EQ(f.attr(7, 13), frame);
  EXPECT_EQ(f.attr(7, 14), frame);
  EXPECT_EQ(f.attr(7, 15), hot);
  EXPECT_EQ(f.attr(6, 12), hot);
  EXPECT_EQ(f.attr(9, 12), hot);  // a letter not in the prompt marks the first letter
  EXPECT_EQ(f.ch(9, 11), 0xFB);   // check mark
  // The disabled item is highlighted greyed, and neither Enter nor its letter choose it.
  EXPECT_EQ(f.attr(8, 12), screen::ZNOCOLOR(30));
  EXPECT_EQ(f.sound.played, (std::vector<platform::Tone>{{2000, 1}, {2000, 1}}));
  EXPECT_FALSE(ZCANPICK(1, 3));
  EXPECT_TRUE(ZCANPICK(1, 2));
}

}  // namespace
}  // namespace kv::shell
