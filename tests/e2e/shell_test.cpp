// The program as a user meets it: first start, the main screen, the menu bar and its
// pull-downs, leaving through "Exit?", monochrome, and being ended from outside.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "e2e/kovasto_steps.h"
#include "e2e/vterm_session.h"
#include "platform/keys.h"
#include "support/file_bytes.h"

namespace kv::test {
namespace {

const std::string kOwner = "Acme Widgets";

SessionOptions configured(std::vector<std::string> args = {}) {
  SessionOptions o;
  o.args = std::move(args);
  o.files["KOVA.CNF"] = configFile(kOwner);
  return o;
}

TEST(Program, FirstStartAsksForTheOwnerAndWritesTheConfiguration) {
  VtermSession s;
  ASSERT_TRUE(s.waitForTextAt(11, 30, "Initial Installation")) << s.screenText();
  ASSERT_TRUE(s.waitForTextAt(13, 10, "Registered User:")) << s.screenText();
  ASSERT_TRUE(s.waitForText("Enter Name to be PERMANENTLY imbedded in all report titles"));
  int bells = s.bells();
  s.sendKey(key::Enter);
  ASSERT_TRUE(s.waitForText("Must Enter A Company Name")) << s.screenText();
  EXPECT_GT(s.bells(), bells);
  EXPECT_FALSE(std::filesystem::exists(s.folder() / "KOVA.CNF"));
  s.sendKey(key::Enter);  // the message is acknowledged; the field is offered again
  s.sendKeys(kOwner);
  s.sendKey(key::Enter);
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  EXPECT_EQ(readWhole(s.folder() / "KOVA.CNF"), configFile(kOwner));
}

// A configuration file written before colours were stored (the owner only) or damaged (random
// bytes) still gives a usable screen: the standard colours, said once, stored in the file in
// place of the code, the owner's name kept.
TEST(Program, AnOldOrDamagedConfigurationGivesTheStandardColours) {
  std::string random(200, ' ');
  unsigned seed = 12345;
  for (char& c : random) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>((seed >> 16) & 0xFF);
  }
  const std::string owner30 = kOwner + std::string(30 - kOwner.size(), ' ');
  const std::pair<const char*, std::string> cases[] = {{"owner only", owner30}, {"random bytes", random}};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    SessionOptions o;
    o.files["KOVA.CNF"] = bytes;
    VtermSession s(o);
    WAIT_FOR(s, "The stored screen colours could not be used: the standard colours are set");
    ASSERT_TRUE(atMainMenu(s)) << s.screenText();
    EXPECT_EQ(s.fgAt(10, 5), 3);  // the background shade in the standard frame colour, cyan
    EXPECT_EQ(s.bgAt(10, 5), 0);
    EXPECT_EQ(readWhole(s.folder() / "KOVA.CNF"),
              bytes.substr(0, 30) + "3;0>1<Y" + (bytes.size() > 37 ? bytes.substr(37) : std::string()) + "\x1a");
    if (bytes == owner30) {
      EXPECT_NE(s.rowText(4).find(kOwner), std::string::npos) << s.screenText();
    }
    ASSERT_NO_FATAL_FAILURE(exitFromMainMenu(s));
  }
  // Started again, the repaired file says nothing.
  SessionOptions again;
  again.files["KOVA.CNF"] = owner30 + "3;0>1<Y\x1a";
  VtermSession s(again);
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  s.settle(500);
  EXPECT_EQ(s.screenText().find("The stored screen colours"), std::string::npos);
}

// A terminal that cannot put the cursor on a cell would show a blank screen: the program refuses
// it with a message, as it refuses an unknown terminal type.
TEST(Program, RefusesATerminalThatCannotShowTheScreen) {
  const std::pair<std::string, std::string> cases[] = {
      {"dumb", "kovasto: the terminal type \"dumb\" cannot place the cursor"},
      {"no-such-terminal", "kovasto: the terminal type \"no-such-terminal\" is unknown"},
  };
  for (const auto& [term, message] : cases) {
    SCOPED_TRACE(term);
    SessionOptions o = configured();
    o.term = term;
    VtermSession s(o);
    EXPECT_TRUE(s.waitForText(message)) << s.screenText();
    EXPECT_NE(s.waitForExit(), 0);
  }
}

TEST(Program, MainScreenShowsTitleOwnerStatusLineAndMenuBar) {
  VtermSession s(configured());
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  EXPECT_EQ(s.textAt(0, 0, 64), " Data Entry of Information│ Reporting│ Tables│ Utilities│ Manual");
  EXPECT_EQ(s.textAt(2, 36, 7), "Kovasto");
  EXPECT_EQ(s.textAt(4, 34, 12), kOwner);  // centred on the title box's bottom border
  struct {
    int col;
    const char* text;
  } status[] = {{1, "[F1] Help"}, {11, "[F2] Topics"}, {49, "[F6] Options"}, {62, "[F10] Alt Index"}};
  for (auto st : status) EXPECT_EQ(s.textAt(22, st.col, static_cast<int>(std::string(st.text).size())), st.text);
  EXPECT_EQ(s.textAt(5, 0, 1), "╚");             // the first pull-down, opened by itself
  EXPECT_EQ(s.attrAt(22, 1), s.attrAt(22, 62));  // the status line has one colour
  EXPECT_TRUE(s.usedAlternateScreen());
}

TEST(Program, MenuBarMovesBetweenPullDownsAndTakesHotLetters) {
  VtermSession s(configured());
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  s.sendKey(key::Right);
  ASSERT_TRUE(s.waitForTextAt(2, 28, " Full report")) << s.screenText();
  EXPECT_TRUE(s.waitForText("Generate FULL report by System ID of all data"));
  s.sendKey(key::Left);
  ASSERT_TRUE(s.waitForTextAt(2, 1, " System File")) << s.screenText();
  s.sendKey(key::Left);  // from the first bar item round to the last
  ASSERT_TRUE(s.waitForTextAt(2, 55, " View/Print Manual")) << s.screenText();
  s.sendKey(key::Esc);  // closes the pull-down; the bar waits
  ASSERT_TRUE(gone(s, "View/Print Manual")) << s.screenText();
  s.sendKeys("t");  // the hot letter of "Tables" opens its pull-down
  ASSERT_TRUE(s.waitForTextAt(2, 39, " Vendor Table")) << s.screenText();
  EXPECT_TRUE(s.running());
}

TEST(Program, HelpKeyAndSignalKeysDoNotEndTheProgram) {
  VtermSession s(configured());
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  s.sendKey(key::F1);
  ASSERT_TRUE(s.waitForText("Escape to exit")) << s.screenText();
  s.sendKey(key::Esc);
  ASSERT_TRUE(gone(s, "Escape to exit")) << s.screenText();
  s.sendBytes("\x03\x1a\x1c");  // Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals
  s.settle();
  ASSERT_TRUE(s.running()) << s.screenText();
  s.sendKey(key::Esc);   // Ctrl-\ has the code of F1: its help closes
  s.sendKey(key::Down);  // the menu still answers
  EXPECT_TRUE(s.waitForText("Add/Change/Delete Software Records")) << s.screenText();
}

TEST(Program, ExitQuestionNoReturnsToTheMenuYesEndsAndRestoresTheTerminal) {
  VtermSession s(configured());
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  auto toExitQuestion = [&] {
    s.sendKey(key::Esc);  // closes the pull-down
    s.sendKey(key::Esc);  // leaves the bar
    return s.waitForTextAt(15, 5, "┌►Exit?◄┐") && s.waitForTextAt(16, 6, " Yes") && s.waitForTextAt(17, 6, " No");
  };
  ASSERT_TRUE(toExitQuestion()) << s.screenText();
  s.sendKey(key::Down);
  s.sendKey(key::Enter);
  ASSERT_TRUE(gone(s, "Exit?"));
  ASSERT_TRUE(s.waitForTextAt(2, 1, " System File")) << s.screenText();
  ASSERT_TRUE(toExitQuestion()) << s.screenText();
  s.sendKey(key::Enter);  // "Yes" is preselected
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.terminalProblems(), "");
}

TEST(Program, MonochromeWordGivesMonochromeColours) {
  struct {
    std::vector<std::string> args;
    bool mono;
  } cases[] = {{{}, false}, {{"mono"}, true}, {{"U", "m"}, true}};
  for (auto& c : cases) {
    VtermSession s(configured(c.args));
    ASSERT_TRUE(atMainMenu(s)) << s.screenText();
    s.settle();
    // Black, white and bright white, and 9 (bright underlined on a monochrome screen) for hot
    // letters.
    const std::set<int> grey = {0, 7, 8, 9, 15};
    bool onlyGrey = true;
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col) {
        CellStyle st = s.styleAt(r, col);
        if (!grey.count(st.fg) || !grey.count(st.bg)) onlyGrey = false;
      }
    EXPECT_EQ(onlyGrey, c.mono) << ::testing::PrintToString(c.args);
  }
}

TEST(Program, RunsInTheTopLeftCornerAndWaitsForASmallTerminalToGrow) {
  SessionOptions o = configured();
  o.rows = 20;
  o.cols = 70;
  VtermSession s(o);
  ASSERT_TRUE(s.waitForText("Please enlarge")) << s.screenText();
  s.resize(30, 100);
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  EXPECT_EQ(s.textAt(0, 80, 20), std::string(20, ' '));
  EXPECT_EQ(s.textAt(27, 0, 20), std::string(20, ' '));
  s.sendKey(key::Right);  // and it goes on working
  EXPECT_TRUE(s.waitForTextAt(2, 28, " Full report")) << s.screenText();
}

TEST(Program, TerminationSignalRestoresTheTerminal) {
  VtermSession s(configured());
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  s.signal(SIGTERM);
  EXPECT_EQ(s.waitForExit(), 128 + SIGTERM);
  EXPECT_EQ(s.terminalProblems(), "");
}

}  // namespace
}  // namespace kv::test
