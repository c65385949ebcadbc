/*
 * Checks the screen buffer's clipping and the console's key queue and timed reads, with a headless
 * terminal and a manual clock so that no test waits in real time.
 */
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keys.h"

namespace kv::platform {

TEST(ScreenBuffer, SaveAndRestoreClipToTheScreen) {
  ScreenBuffer buf;
  buf.write(24, 78, "ab", 0x1E);
  std::string image = buf.save(24, 78, 25, 81);  // runs off the bottom and the right
  // Only row 24, columns 78 and 79 survive, two bytes each. The literal is split because \x1E
  // would otherwise take the b as another hex digit.
  EXPECT_EQ(image, std::string("a\x1E"
                               "b\x1E",
                               4));
  buf.clear(7);
  buf.restore(24, 78, 25, 81, image);
  EXPECT_EQ(buf.at(24, 78).ch, 'a');
  EXPECT_EQ(buf.at(24, 79).attr, 0x1E);
}

TEST(Console, PutKeysComeFirstAndTheBufferHasALimit) {
  ManualClock clock;
  HeadlessTerminal term(clock);
  Console con(term, clock);
  term.press('x');
  con.setTypeAhead(2);
  EXPECT_TRUE(con.putKey(key::Right));
  EXPECT_TRUE(con.putKey(key::Left));
  // The waiting x does not count towards the limit of two.
  EXPECT_FALSE(con.putKey(key::Up));
  EXPECT_EQ(con.peekKey(), key::Right);
  EXPECT_EQ(con.readKey(-1), key::Right);
  EXPECT_EQ(con.readKey(-1), key::Left);
  EXPECT_EQ(con.readKey(-1), 'x');
  EXPECT_EQ(con.lastKey(), 'x');
}

TEST(Console, ATimedReadAdvancesTheManualClockInsteadOfSleeping) {
  ManualClock clock(2026, 12, 21, 23, 59, 58);
  HeadlessTerminal term(clock);
  Console con(term, clock);
  term.after(5000).press('k');
  EXPECT_EQ(clock.dayOfWeek(), 2);  // 2026-12-21 is a Monday
  EXPECT_EQ(con.readKey(2000), std::nullopt);
  // The two seconds waited end exactly at midnight.
  EXPECT_EQ(clock.dayOfWeek(), 3);
  EXPECT_EQ(con.readKey(-1), 'k');
  EXPECT_EQ(clock.today().day, 22);
  // The key was due 5 s after 23:59:58.
  EXPECT_NEAR(clock.secondsSinceMidnight(), 3.0, 1e-9);
  EXPECT_THROW(con.readKey(-1), ScriptEnded);
}

}  // namespace kv::platform
