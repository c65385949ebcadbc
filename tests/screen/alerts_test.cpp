/*
 * Checks the error message and the alert on row 23 by exact elapsed times, the tones played and
 * the cells shown. Each test builds its own DialogRuntime, and a key must be scheduled before the
 * call, since the call itself does the waiting. What was visible during the wait comes from
 * h.terminal.shown(), and the line left afterwards from h.row().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "platform/sound.h"
#include "screen/alerts.h"
#include "screen/colour_string.h"
#include "screen/runtime.h"

namespace kv::screen {
namespace {

using platform::Tone;
using values::Value;

const std::vector<Tone> kErrorTones{{1000, 1}, {1500, 1}, {1000, 1}};
const std::vector<Tone> kAlertTones{{200, 1}, {400, 1}, {600, 1}};

TEST(ErrorBeep, ShowsTheMessageTwoSecondsInTheMessageColourThenRestoresTheLine) {
  test::DialogRuntime h;
  buffer().write(23, 0, std::string(80, '#'), 7);
  // Starts as true so that the check for false after the call proves ZERRORBEEP clears it.
  ZWINSTATIC(slot::FastForward, true);
  const auto start = h.clock.nowMs();
  // Due 500 ms after the two seconds are over, so an elapsed time of 2000 shows that the timeout,
  // not the key, ended the wait.
  h.terminal.after(2500).press('k');
  EXPECT_EQ(ZERRORBEEP("Invalid entry"), false);
  EXPECT_EQ(h.clock.nowMs() - start, 2000);
  // What the user saw during the wait, columns 2-78, and the line as it was afterwards.
  EXPECT_EQ(h.terminal.shown().rowText(23), "##Invalid entry" + std::string(64, ' ') + "#");
  EXPECT_EQ(h.terminal.shown().attrAt(23, 2), attrOf(ZWINSTATIC(slot::MessageColour).text()));
  EXPECT_EQ(h.sound.played, kErrorTones);
  EXPECT_EQ(h.row(23), std::string(80, '#'));
  EXPECT_EQ(ZWINSTATIC(slot::FastForward), Value(false));
  EXPECT_EQ(currentColour(), ZWINSTATIC(slot::StandardColour).text());
}

TEST(ErrorBeep, AWaitingKeyEndsTheMessageAndStaysWhileTheAlertConsumesIt) {
  test::DialogRuntime h;
  h.terminal.after(300).press('k');
  auto start = h.clock.nowMs();
  ZERRORBEEP("Locked");
  EXPECT_EQ(h.clock.nowMs() - start, 300);
  EXPECT_EQ(h.screen.console.peekKey(), 'k');

  // The k that ZERRORBEEP left waiting answers ZALERT at once, hence 0 ms; the alert still sounds,
  // which makes 3 + 3 tones.
  start = h.clock.nowMs();
  EXPECT_TRUE(ZALERT("Not on file"));
  EXPECT_EQ(h.clock.nowMs() - start, 0);
  EXPECT_EQ(h.screen.console.peekKey(), 0);  // consumed
  EXPECT_EQ(h.sound.played.size(), 6u);
}

TEST(Alert, ShowsTheMessageInTheCurrentColourAndRestoresTheWholeLine) {
  test::DialogRuntime h;
  buffer().write(23, 0, std::string(80, '#'), 7);
  h.terminal.after(1000).press('z');
  const auto start = h.clock.nowMs();
  EXPECT_TRUE(ZALERT("Not on file. Add it?"));
  EXPECT_EQ(h.clock.nowMs() - start, 1000);
  EXPECT_EQ(h.terminal.shown().rowText(23), "##Not on file. Add it?" + std::string(57, ' ') + "#");
  EXPECT_EQ(h.terminal.shown().attrAt(23, 2), standardAttr());
  EXPECT_EQ(h.row(23), std::string(80, '#'));
  EXPECT_EQ(h.sound.played, kAlertTones);
}

TEST(SoundSwitches, ReturnThePreviousSettingAndSilenceTheirTones) {
  test::DialogRuntime h;
  EXPECT_TRUE(ZEBEEP());
  EXPECT_TRUE(ZEBEEP(false));
  EXPECT_FALSE(ZEBEEP());
  EXPECT_TRUE(ZABEEP(false));
  EXPECT_FALSE(ZABEEP(true));
  EXPECT_TRUE(ZGETBEEP());
  EXPECT_TRUE(ZGETBEEP(false));
  EXPECT_FALSE(h.screen.dialog.fieldBeep);
  // Alerts were switched on again above, so they go off here before the silent calls; the error
  // tones are still off from ZEBEEP(false).
  ZABEEP(false);
  EXPECT_FALSE(ZERRORBEEP());
  EXPECT_TRUE(ZALERT());
  EXPECT_TRUE(h.sound.played.empty());
  ZEBEEP(true);
  ZERRORBEEP();
  EXPECT_EQ(h.sound.played, kErrorTones);
}

}  // namespace
}  // namespace kv::screen
