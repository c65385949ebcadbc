#include <gtest/gtest.h>

#include "platform/keys.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/settings.h"
#include "shell/main_screen.h"
#include "shell/menu_engine.h"
#include "shell/menu_tree.h"
#include "support/shell_fixture.h"

namespace kv::shell {
namespace {

using test::ShellFixture;
namespace slot = screen::slot;

constexpr int kStatus = 3 + 16 * 1;    // BG/B
constexpr int kReverse = 14 + 16 * 1;  // GR+/B

TEST(MainScreen, AfterStartUp) {
  ShellFixture f;
  f.writeConfigFor("Thirteen Char");
  EXPECT_FALSE(f.run());  // the first pull-down waits
  // Status line over the separator.
  EXPECT_EQ(f.ch(22, 0), 0xC4);
  EXPECT_EQ(f.text(22, 1, 9), "[F1] Help");
  EXPECT_EQ(f.text(22, 11, 11), "[F2] Topics");
  EXPECT_EQ(f.text(22, 49, 12), "[F6] Options");
  EXPECT_EQ(f.text(22, 62, 15), "[F10] Alt Index");
  EXPECT_EQ(f.ch(22, 79), 0xC4);
  for (int col : {0, 1, 11, 49, 62, 79}) EXPECT_EQ(f.attr(22, col), kStatus) << col;
  // The owner on the bottom border of the title box: 13 characters from column 33.
  EXPECT_EQ(f.text(4, 33, 13), "Thirteen Char");
  EXPECT_EQ(f.ch(4, 46), 0xC4);
  EXPECT_EQ(f.attr(4, 33), kStatus);
  // Title and notice centred at 39 - half their length, in the reverse colour.
  EXPECT_EQ(f.text(2, 36, 7), "Kovasto");
  EXPECT_EQ(f.attr(2, 36), kReverse);
  const std::string notice = "Copyright (c) 2026 Kovasto Software";
  // The pull-down covers its first ten characters (it starts at column 22).
  EXPECT_EQ(f.text(3, 32, notice.size() - 10), notice.substr(10));
  EXPECT_EQ(f.ch(1, 79), 0xBF);
  EXPECT_EQ(f.attr(1, 79), kStatus);
  // Background shading in the frame attribute; blank rows below in the normal attribute.
  EXPECT_EQ(f.ch(12, 70), 0xB1);
  EXPECT_EQ(f.attr(12, 70), 3);
  EXPECT_EQ(f.ch(24, 40), ' ');
  EXPECT_EQ(f.attr(24, 40), 11);
}

TEST(MainScreen, BoxSizeAndSeparatorRow) {
  struct Case {
    bool down;
    std::string owner;
    int messageRow;
    int boxTop, boxBottom, lineRow;
  };
  const Case cases[] = {
      {false, "", 23, 0, 2, 22},
      {true, "", 23, 1, 3, 22},
      {false, "Owner", 22, 0, 3, 21},
      {true, "Owner", 23, 1, 4, 22},
  };
  for (const Case& c : cases) {
    ShellFixture f;
    screen::ZCOLORS("3;0>1<Y");
    screen::ZMSGLINE(c.messageRow);
    ZSCREEN("  Title  ", "1999", c.owner, c.down);
    EXPECT_EQ(f.ch(c.boxTop, 0), 0xDA);
    EXPECT_EQ(f.ch(c.boxBottom, 79), 0xD9);
    EXPECT_EQ(f.ch(c.boxBottom + 1, 5), 0xB1);
    EXPECT_EQ(f.text(c.boxTop + 1, 37, 5), "Title");  // trimmed, then centred
    EXPECT_EQ(f.ch(c.lineRow, 40), 0xC4);
    if (!c.owner.empty()) {
      EXPECT_EQ(f.text(c.boxTop + 2, 27, 24), "Copyright (c) 1999 Owner");
    }
  }
}

TEST(StatusLine, OwnerRowFollowsTheMenuStyle) {
  struct Case {
    std::string style;
    std::string owner;
    int row, col;
  };
  const Case cases[] = {
      {"P", "Thirteen Char", 4, 33},
      {"O", "Thirteen Char", 3, 33},
      {"P", "Sixteen Chars ab   ", 4, 32},  // trailing blanks do not count
      {"P", std::string(30, 'W'), 4, 25},
  };
  for (const Case& c : cases) {
    ShellFixture f;
    screen::ZCOLORS("3;0>1<Y");
    screen::ZWINSTATIC(slot::Owner, c.owner);
    ZMENUTYPE(c.style);
    EXPECT_EQ(AD_STAR(), 1);
    const std::string shown = screen::trimRight(c.owner);
    EXPECT_EQ(f.text(c.row, c.col, shown.size()), shown) << c.owner;
    EXPECT_EQ(f.ch(c.row, c.col - 1), ' ') << c.owner;
  }
}

}  // namespace
}  // namespace kv::shell
