/*
 * Runs ZWAIT against a simulated clock and a queue of timed keys, so that elapsed time can be
 * compared exactly. A key may be returned, used up by the screen blanker, or handled by a hot key
 * or help action, after which the same wait goes on. The blanker's delay is set with ZSETBLANK
 * before the wait starts.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/keys.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/settings.h"
#include "support/shell_fixture.h"

namespace kv::screen {
namespace {

using test::ShellFixture;
constexpr std::int64_t kSecond = 1000;

TEST(KeyWait, ShortTimeOutIsNotDelayedByTheBlanker) {
  ShellFixture f;
  ZSETBLANK(true, 120);
  const std::int64_t start = f.clock.nowMs();
  EXPECT_EQ(ZWAIT(5.0), 0);
  EXPECT_EQ(f.clock.nowMs() - start, 5 * kSecond);
}

TEST(KeyWait, LongTimeOutNeverEndsOnceBlanked) {
  ShellFixture f;
  ZSETBLANK(true, 120);
  say(0, 0, "MARK");
  // The blanker starts at 120 s, before the 200 s time-out, which then no longer ends the wait.
  // The space is used up at 1000 s and 'a' arrives 300 s later, giving 1300 s.
  f.keys.after(1000 * kSecond).press(' ').after(300 * kSecond).press('a');
  const std::int64_t start = f.clock.nowMs();
  EXPECT_EQ(ZWAIT(200.0), 'a');  // the space only ended the blanking
  EXPECT_EQ(f.clock.nowMs() - start, 1300 * kSecond);
  EXPECT_TRUE(f.terminal.saw("The screen has been saved"));
  EXPECT_TRUE(f.terminal.saw("Press the spacebar to resume"));
  EXPECT_EQ(f.text(0, 0, 4), "MARK");  // the screen came back
}

TEST(KeyWait, BlankerStartsAfterItsDelayAlsoAcrossMidnight) {
  struct Case {
    int hour, minute, second;
    int keyAfterSeconds;
    int expected;  // 'a' when the key came before blanking; 'b' when the blanker took 'a'
  };
  // With a delay of 120 s, a key at 115 s is returned, while one at 125 s merely ends the blanking
  // and the 'b' behind it is returned.
  const Case cases[] = {
      {10, 0, 0, 115, 'a'},   {10, 0, 0, 125, 'b'},
      {23, 59, 0, 115, 'a'},  {23, 59, 0, 125, 'b'},  // midnight 60 s into the countdown
      {23, 59, 59, 125, 'b'},
  };
  for (const Case& c : cases) {
    ShellFixture f;
    f.clock.set(2026, 12, 31, c.hour, c.minute, c.second);
    ZSETBLANK(true, 120);
    f.keys.after(c.keyAfterSeconds * kSecond).press('a').press('b');
    EXPECT_EQ(ZWAIT(), c.expected) << c.hour << ":" << c.minute << ":" << c.second << " +" << c.keyAfterSeconds;
  }
}

TEST(KeyWait, BlankerBoxStaysOnTheScreen) {
  ShellFixture f;
  ZSETBLANK(true, 120);
  std::set<std::pair<int, int>> corners;
  f.terminal.onPresent = [&](const platform::ScreenBuffer& buf) {
    for (int r = 0; r < platform::kRows; ++r) {
      auto col = buf.rowText(r).find("The screen has been saved");
      if (col == std::string::npos) continue;
      // The message sits one row below and two columns right of the box's corner, so subtracting
      // gives the corner. The box spans 4 rows and 32 columns.
      const int top = r - 1, left = static_cast<int>(col) - 2;
      corners.insert({top, left});
      EXPECT_GE(top, 1);
      EXPECT_LE(top + 3, 22);
      EXPECT_GE(left, 1);
      EXPECT_LE(left + 31, 76);
      EXPECT_EQ(buf.at(top, left).ch, 0xDA);
      EXPECT_EQ(buf.at(top + 3, left + 31).ch, 0xD9);
      EXPECT_EQ(buf.rowText(top + 2).substr(left + 2, 28), "Press the spacebar to resume");
    }
  };
  // After the 120 s delay, 4000 s remain for the box to move. 'x' ends the blanking, so 'y' is
  // returned.
  f.keys.after((120 + 10 * 400) * kSecond).press('x').press('y');
  EXPECT_EQ(ZWAIT(), 'y');
  EXPECT_GT(corners.size(), 50u);  // the box wanders
}

TEST(KeyWait, HotKeyRunsInsideTheWait) {
  ShellFixture f;
  int runs = 0;
  SETKEY(key::F3, [&](const std::string&, int, const std::string& var) {
    ++runs;
    EXPECT_EQ(var, "A");
    say(10, 10, "moved the cursor");
  });
  setCursor(5, 7);
  f.keys.press(key::F3).press('k');
  EXPECT_EQ(ZWAIT(), 'k');
  EXPECT_EQ(runs, 1);
  // No exit request was left, so the wait used up F3, put the cursor back at 5, 7 and went on to
  // 'k'.
  EXPECT_FALSE(ZWINSTATIC(slot::HotKeyRan).logical());
  EXPECT_EQ(f.screen.console.screen().cursorRow(), 5);
  EXPECT_EQ(f.screen.console.screen().cursorCol(), 7);

  // An action that leaves an exit request ends the wait with its key.
  SETKEY(key::F3, [&](const std::string&, int, const std::string&) { f.screen.keyWait.exitRequest = key::Enter; });
  f.keys.press(key::F3).press('k');
  // The wait returns F3 itself, not the Enter stored in the request.
  EXPECT_EQ(ZWAIT(), key::F3);
  EXPECT_TRUE(ZWINSTATIC(slot::HotKeyRan).logical());
  SETKEY(key::F3, {});
  EXPECT_FALSE(hasHotKey(key::F3));
}

TEST(KeyWait, HelpKeyShowsHelpForTheUpperCasedId) {
  ShellFixture f;
  std::string context, id;
  f.screen.keyWait.help = [&](const std::string& c, const std::string& h) {
    context = c;
    id = h;
  };
  ZWINSTATIC(slot::HelpContext, "KOVA");
  f.keys.press(key::F1).press('z');
  EXPECT_EQ(ZWAIT("sysno.hlp"), 'z');
  EXPECT_EQ(context, "KOVA");
  EXPECT_EQ(id, "SYSNO.HLP");
}

TEST(KeyWait, InstalledReaderReadsTheKeys) {
  ShellFixture f;
  double asked = -1;
  // Passing a reader installs it and returns 0; the next wait hands it the time-out and returns
  // its key.
  EXPECT_EQ(ZWAIT(KeyReader([&](double timeout) {
              asked = timeout;
              return 'r';
            })),
            0);
  EXPECT_EQ(ZWAIT(7.0), 'r');
  EXPECT_EQ(asked, 7.0);
}

}  // namespace
}  // namespace kv::screen
