/*
 * Checks the timed message box on a simulated runtime by reading its frame, text, colours, tones
 * and elapsed clock time. Without an action, the box sounds its tones and waits, longer for two
 * lines than for one, unless a key ends it; with an action, it returns that action's result and
 * skips both. The area kept by ZDIALOGSET decides where the box goes and how wide it may get, and
 * it stays in force for later calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "platform/sound.h"
#include "screen/message_box.h"
#include "screen/runtime.h"
#include "screen/window.h"
#include "screen/word_wrap.h"

namespace kv::screen {
namespace {

using platform::Tone;
using values::Value;

const std::vector<Tone> kErrorTones{{1000, 1}, {1500, 1}, {1000, 1}};

TEST(DialogBox, OneLineMessageIsCentredWaitsTwoSecondsAndRestoresTheScreen) {
  test::DialogRuntime h;
  const std::string text = "Record is in use by station 12";  // 30 characters
  ASSERT_EQ(text.size(), 30u);
  const std::string before = h.row(11);
  const auto start = h.clock.nowMs();

  // False as the third argument leaves the box open so that its cells can be read; ZRELWINDOW
  // closes it further down.
  EXPECT_EQ(ZDIALOGBOX(text, {}, false), Value(false));
  EXPECT_EQ(h.clock.nowMs() - start, 2000);
  EXPECT_EQ(h.sound.played, kErrorTones);
  // Rows 10-12, columns 25-57, single-line frame, the text one cell inside.
  EXPECT_EQ(h.row(10).substr(25, 33), "\xDA" + std::string(31, '\xC4') + "\xBF");
  // The inner width is 30 characters plus one blank. Column 25 is the centre of the area, (5 + 75)
  // / 2 = 40, less half the text, 15.
  EXPECT_EQ(h.row(11).substr(25, 33), "\xB3" + text + " \xB3");
  EXPECT_EQ(h.row(12).substr(25, 33), "\xC0" + std::string(31, '\xC4') + "\xD9");
  EXPECT_EQ(h.row(13).substr(25, 33), std::string(33, ' '));
  const test::DialogAttrs dialog = test::DialogAttrs::get();
  EXPECT_EQ(h.attr(11, 26), dialog.standard);
  EXPECT_EQ(h.attr(10, 25), dialog.frameColour);

  // The program's colours and exploding flag are back; closing restores what was underneath.
  EXPECT_EQ(ZCOLORS(), "3;0>1<Y");
  EXPECT_EQ(ZWINSTATIC(slot::Exploding), Value(true));
  ZWINSTATIC(slot::Exploding, false);
  ZRELWINDOW();
  EXPECT_EQ(h.row(11), before);
}

TEST(DialogBox, AKeyPressedDuringTheWaitEndsItAndIsTakenWithTheBox) {
  test::DialogRuntime h;
  h.terminal.after(500).press('x').press('y');
  const auto start = h.clock.nowMs();
  ZDIALOGBOX("Invalid date");
  EXPECT_EQ(h.clock.nowMs() - start, 500);
  EXPECT_EQ(h.rowTrimmed(11), "");  // closed
  EXPECT_EQ(ZWAIT(), 'y');          // the key that closed it acted once: on the box
}

TEST(DialogBox, KeysTypedBeforeTheBoxEndItAndReachTheCaller) {
  test::DialogRuntime h;
  // With no delay the keys are already waiting when the box opens: it closes at once and consumes
  // neither. In the test above 'x' came during the wait, so the box took it.
  h.terminal.press('x').press('y');
  const auto start = h.clock.nowMs();
  ZDIALOGBOX("Invalid date");
  EXPECT_EQ(h.clock.nowMs() - start, 0);
  EXPECT_EQ(ZWAIT(), 'x');  // in the order typed
  EXPECT_EQ(ZWAIT(), 'y');
}

TEST(DialogBox, TwoLineMessageStartsAtTheAreaLeftAndStaysFourSeconds) {
  test::DialogRuntime h;
  const std::string text =
      "The system number you entered already belongs to another system, please choose a "
      "different number";
  ASSERT_EQ(wordWrap(text, 70).size(), 2u);
  const auto start = h.clock.nowMs();
  ZDIALOGBOX(text, {}, false);
  EXPECT_EQ(h.clock.nowMs() - start, 4000);
  // Inner width: the average line (97 / 2) + 7 = 55.5, so 55 columns from column 6.
  EXPECT_EQ(h.ch(10, 5), '\xDA');
  EXPECT_EQ(h.ch(13, 5), '\xC0');
  // The left frame is column 5 and 55 inner columns follow, so the right frame is at 5 + 55 + 1 =
  // 61.
  EXPECT_EQ(h.ch(10, 61), '\xBF');
  const std::vector<std::string> lines = wordWrap(text, 55);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(h.row(11).substr(6, lines[0].size()), lines[0]);
  EXPECT_EQ(h.row(12).substr(6, lines[1].size()), lines[1]);
}

TEST(DialogBox, AnActionRunsInsteadOfTheBeepAndTheWaitWithTheKeyBarOff) {
  test::DialogRuntime h;
  h.screen.editor.keyBar = true;
  const auto start = h.clock.nowMs();
  // Starts true so that a false afterwards proves the action ran with the key bar off.
  bool keyBarInside = true;
  std::string shown;
  const Value result = ZDIALOGBOX("Copying records", [&] {
    keyBarInside = h.screen.editor.keyBar;
    shown = h.row(11);
    return Value(42);
  });
  EXPECT_EQ(result, Value(42));
  EXPECT_FALSE(keyBarInside);
  EXPECT_NE(shown.find("Copying records"), std::string::npos);
  EXPECT_TRUE(h.screen.editor.keyBar);
  EXPECT_TRUE(h.sound.played.empty());
  EXPECT_EQ(h.clock.nowMs(), start);
  EXPECT_EQ(h.rowTrimmed(11), "");
}

TEST(DialogBox, WordsTooLongForTheNarrowedBoxGetTheFullWidthInsteadOfRunningOverTheFrame) {
  test::DialogRuntime h;
  // Three lines at width 70; at the average-line width (52) it would need five.
  const std::string text = std::string(65, 'a') + " bbbbb " + std::string(65, 'c');
  ASSERT_EQ(wordWrap(text, 70).size(), 3u);
  ZDIALOGBOX(text, {}, false);
  EXPECT_EQ(h.ch(14, 5), '\xC0');   // top 10 + 3 lines + 1
  EXPECT_EQ(h.ch(10, 77), '\xBF');  // inner width 71
  // At 71 columns the a's and the b's with their blank fit exactly, 65 + 6, although at 70 they
  // took two lines. The height was counted at 70, so the third row stays blank.
  EXPECT_EQ(h.row(11).substr(6, 71), std::string(65, 'a') + " bbbbb");
  EXPECT_EQ(h.row(12).substr(6, 71), std::string(65, 'c') + std::string(6, ' '));
  EXPECT_EQ(h.row(13).substr(6, 71), std::string(71, ' '));
}

TEST(DialogBox, AnAreaArgumentAndDialogSetReplaceTheAreaForLaterCalls) {
  test::DialogRuntime h;
  EXPECT_EQ(ZDIALOGSET(), (DialogArea{10, 5, 21, 75}));
  ZDIALOGBOX(
      "Hi", [] { return Value(true); }, false, DialogArea{2, 0, 20, 40});
  EXPECT_EQ(ZDIALOGSET(), (DialogArea{2, 0, 20, 40}));
  // Centred on column 20: 20 - 1 = 19, inner width 3.
  EXPECT_EQ(h.ch(2, 19), '\xDA');
  EXPECT_EQ(h.row(3).substr(19, 5), "\xB3Hi \xB3");
  // Setting an area returns the one it replaces, so a caller can put it back later.
  EXPECT_EQ(ZDIALOGSET(DialogArea{}), (DialogArea{2, 0, 20, 40}));
  EXPECT_EQ(ZDIALOGSET(), (DialogArea{}));
}

}  // namespace
}  // namespace kv::screen
