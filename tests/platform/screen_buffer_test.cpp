// Writing a text into the screen: every character lands in its cell with the attribute, and a
// text that runs off either edge is clipped there, whatever its length against the sixteen (or
// eight) characters the writer takes at a time.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen_buffer.h"

namespace kv::test {
namespace {

TEST(ScreenBuffer, WriteClipsAtBothEdgesAndKeepsTheCellsAround) {
  struct Case {
    int col;
    std::string text;
  } cases[] = {{0, "A"},
               {3, "exactly8"},
               {10, "seventeen letters"},
               {-5, "left of the screen"},
               {70, "past the right edge"},
               {79, "Z"},
               {80, "gone"},
               {-30, "short"},
               {0, std::string(80, 'x')},
               {5, std::string(33, '\xDB')},
               {2, "fifteen letters"},
               {64, "sixteen letters!"}};
  for (const Case& c : cases) {
    platform::ScreenBuffer b;
    b.clear(0x07);
    b.write(4, c.col, c.text, 0x1E);
    for (int col = 0; col < platform::kCols; ++col) {
      const int at = col - c.col;
      const bool written = at >= 0 && at < static_cast<int>(c.text.size());
      const platform::Cell cell = b.at(4, col);
      EXPECT_EQ(cell.ch, written ? static_cast<std::uint8_t>(c.text[static_cast<std::size_t>(at)]) : ' ')
          << c.text << " at column " << col;
      EXPECT_EQ(cell.attr, written ? 0x1E : 0x07) << c.text << " at column " << col;
    }
    EXPECT_EQ(b.rowText(3), std::string(80, ' '));
    EXPECT_EQ(b.rowText(5), std::string(80, ' '));
  }
  platform::ScreenBuffer b;
  b.write(-1, 0, "off", 0x1E);  // rows outside the screen are ignored
  b.write(platform::kRows, 0, "off", 0x1E);
  for (int r = 0; r < platform::kRows; ++r) EXPECT_EQ(b.rowText(r).find("off"), std::string::npos);
}

}  // namespace
}  // namespace kv::test
