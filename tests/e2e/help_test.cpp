// Help, the manual and the colours as a user meets them in the built program, which finds the
// help tables and the manual the build put beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "e2e/kovasto_steps.h"
#include "e2e/vterm_session.h"
#include "platform/keys.h"

namespace kv::test {
namespace {

SessionOptions configured(const std::filesystem::path& folder = {}) {
  SessionOptions o;
  o.folder = folder;
  o.files["KOVA.CNF"] = configFile("Acme Widgets");
  return o;
}

TEST(Help, F1OnAMenuItemAndOnAFormField) {
  VtermSession s(configured());
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  s.sendKey(key::F1);  // on "System File"
  WAIT_FOR(s, "Keeps one record per computer system");
  WAIT_FOR(s, "Up Arrow, Down Arrow, PgUp,PgDn scrolls help, Escape to exit");
  s.sendKey(key::Esc);
  ASSERT_TRUE(s.waitForText("Add/Change/Delete System Records")) << s.screenText();
  s.sendKey(key::Enter);  // the system browse; the empty file starts an Add
  WAIT_FOR(s, "Enter the System Identification");
  s.sendKey(key::F1);
  WAIT_FOR(s, "The code that identifies the system");
  s.sendKey(key::Esc);
  WAIT_FOR(s, "Enter the System Identification");
}

TEST(Help, F2InABrowseOpensOnThatScreensTopic) {
  VtermSession s(configured());
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  ASSERT_NO_FATAL_FAILURE(addRecords(s.folder(), "system", {"system01", "system02", "system03"},
                                     {{{"sys_no", values::Value("PC-01")}}}));
  s.sendKey(key::Enter);  // "System File"
  WAIT_FOR(s, "PC-01");
  s.sendKey(key::F2);
  WAIT_FOR(s, "Help Topics File");
  s.sendKey(key::Enter);  // the highlighted topic is the system screen's
  WAIT_FOR(s, "Keeps one record per computer system");
  EXPECT_NE(s.rowText(0).find("System File"), std::string::npos) << s.screenText();
  s.sendKey(key::Esc);
  WAIT_FOR(s, "Help Topics File");
}

TEST(Help, ViewManualShowsItAndScrollsToItsEnd) {
  VtermSession s(configured());
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  for (int i = 0; i < 4; ++i) s.sendKey(key::Right);  // to the Manual menu
  WAIT_FOR(s, "View or Print KOVA User Manual");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "View Manual On Screen?");
  s.sendKey(key::Enter);  // Yes
  WAIT_FOR(s, "User's Manual");
  WAIT_FOR(s, "PgUp/PgDn/UpAr/DnAr for more,Ctrl-PgUp=Top,CtrlPgDn=Bottom,Ent/Esc=Exit");
  s.sendKey(key::F1);  // ignored in the viewer
  s.sendKey(key::CtrlPgDn);
  ASSERT_TRUE(s.waitForTextAt(22, 2, "print it.")) << s.screenText();
  s.sendKey(key::Esc);
  WAIT_FOR(s, "Print User Manual");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Printing is not available yet");
}

TEST(Help, AColourChosenIsShownAtTheNextStart) {
  TempFolder kept;  // both starts run in it
  const std::filesystem::path folder = kept.path();
  {
    VtermSession s(configured(folder));
    ASSERT_TRUE(atMainMenu(s)) << s.screenText();
    EXPECT_EQ(s.fgAt(10, 5), 3);  // the background shade in the frame colour, cyan
    for (int i = 0; i < 3; ++i) s.sendKey(key::Right);  // Utilities
    WAIT_FOR(s, "Generate and run your own Reports");
    s.sendKey(key::Down);
    s.sendKey(key::Down);
    WAIT_FOR(s, "Change screen colors");
    s.sendKey(key::Enter);
    WAIT_FOR(s, "Exploding Windows:");
    s.sendKey(key::Enter);  // Graphics
    s.sendKey(key::Right);  // one sample right: red
    s.sendKey(key::Enter);
    s.sendKey(key::Esc);
    ASSERT_TRUE(gone(s, "Exploding Windows:")) << s.screenText();
    ASSERT_NO_FATAL_FAILURE(exitFromMainMenu(s));
  }
  std::ifstream in(folder / "KOVA.CNF", std::ios::binary);
  const std::string cnf(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(cnf.substr(0, 37), configFile("Acme Widgets").substr(0, 30) + "4;0>1<Y");
  SessionOptions restart;
  restart.folder = folder;
  VtermSession again(restart);
  ASSERT_TRUE(atMainMenu(again)) << again.screenText();
  EXPECT_EQ(again.fgAt(10, 5), 4);  // red
}

}  // namespace
}  // namespace kv::test
