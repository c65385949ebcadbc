// Help, the manual and the colours as a user meets them in the built program, which finds the
// help tables and the manual the build put beside it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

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
  ASSERT_NO_FATAL_FAILURE(
      addRecords(s.folder(), "system", {"system01", "system02", "system03"}, {{{"sys_no", values::Value("PC-01")}}}));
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

// The program with the help texts beside it but no help topics: a copy of the built program in
// a folder of its own, which it takes for its home.
struct WithoutTopics {
  WithoutTopics() {
    const std::filesystem::path built = std::filesystem::path(KOVASTO_BINARY).parent_path();
    std::error_code linked;
    std::filesystem::create_hard_link(KOVASTO_BINARY, program(), linked);
    if (linked) std::filesystem::copy_file(KOVASTO_BINARY, program());
    for (const char* name : {"kovahelp.dbf", "kovahelp.dbt"})
      std::filesystem::copy_file(built / name, bin.path() / name);
  }
  std::filesystem::path program() const { return bin.path() / "kovasto"; }
  TempFolder bin;
};

// F2 says the topics file is missing; the Enter that closes that message acts on it alone: it
// runs neither the highlighted Full report nor the System File, and the hot key's own message
// follows.
TEST(Help, TheKeyThatClosesAMessageRunsNothingUnderIt) {
  WithoutTopics home;
  const std::string program = home.program().string();
  VtermSession s(
      [program] {
        char name[] = "kovasto";
        char* argv[] = {name, nullptr};
        ::execv(program.c_str(), argv);
        return 127;
      },
      configured());
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  struct Place {
    int rights;
    const char* message;  // the highlighted item's message
    const char* ran;      // what its screen would show
  } const places[] = {
      {1, "Generate FULL report by System ID of all data", "Output went to "},
      {-1, "Add/Change/Delete System Records", "Enter the System Identification"},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.message);
    for (int i = 0; i < std::abs(p.rights); ++i) s.sendKey(p.rights > 0 ? key::Right : key::Left);
    WAIT_FOR(s, p.message);
    s.sendKey(key::F2);
    WAIT_FOR(s, "Missing kovaht.dbf");
    s.sendKey(key::Enter);
    WAIT_FOR(s, "Not available right now");
    ASSERT_TRUE(gone(s, "Not available right now")) << s.screenText();
    s.settle(500);
    EXPECT_NE(s.rowText(23).find(p.message), std::string::npos) << s.screenText();
    EXPECT_EQ(s.screenText().find(p.ran), std::string::npos) << s.screenText();
    EXPECT_EQ(s.screenText().find("Abort Report?"), std::string::npos) << s.screenText();
  }
}

// F2 and Esc from the topics put back the screen that was waiting, cell for cell and cursor:
// the menu bar with its message, a browse with its search prompt and key bar, a form field with
// its prompt and the colour utility with its key names.
TEST(Help, F2AndEscPutBackTheScreenThatWasWaiting) {
  VtermSession s(configured());
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  auto roundTrip = [&](const char* where) {
    SCOPED_TRACE(where);
    s.settle(300);
    const std::string before = s.screenText();
    const CursorState cursor = s.cursor();
    s.sendKey(key::F2);
    WAIT_FOR(s, "Help Topics File");
    s.sendKey(key::Esc);
    ASSERT_TRUE(gone(s, "Help Topics File")) << s.screenText();
    s.settle(300);
    EXPECT_EQ(s.screenText(), before);
    EXPECT_EQ(s.cursor().row, cursor.row);
    EXPECT_EQ(s.cursor().col, cursor.col);
    EXPECT_EQ(s.cursor().visible, cursor.visible);
  };
  ASSERT_NO_FATAL_FAILURE(roundTrip("menu bar"));
  ASSERT_NO_FATAL_FAILURE(
      addRecords(s.folder(), "system", {"system01", "system02", "system03"}, {{{"sys_no", values::Value("PC-01")}}}));
  s.sendKey(key::Enter);  // "System File"
  WAIT_FOR(s, "PC-01");
  ASSERT_NO_FATAL_FAILURE(roundTrip("browse"));
  s.sendKey(key::Ins);
  WAIT_FOR(s, "Enter the System Identification");
  ASSERT_NO_FATAL_FAILURE(roundTrip("form field"));
  s.sendKey(key::Esc);
  ASSERT_TRUE(gone(s, "Enter the System Identification")) << s.screenText();
  s.settle(300);
  if (s.screenText().find("Re-Try") != std::string::npos) s.sendKeys("C");
  WAIT_FOR(s, "PC-01");
  s.sendKey(key::Esc);
  WAIT_FOR(s, "Add/Change/Delete System Records");
  for (int i = 0; i < 3; ++i) s.sendKey(key::Right);  // Utilities
  WAIT_FOR(s, "Generate and run your own Reports");
  s.sendKey(key::Down);
  s.sendKey(key::Down);
  WAIT_FOR(s, "Change screen colors");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "Exploding Windows:");
  ASSERT_NO_FATAL_FAILURE(roundTrip("colour utility"));
}

// A manual as this system writes text: lines ending in a line feed alone, and a form feed before
// a chapter's heading, shown as the blank line of a page break.
TEST(Help, AManualWithLineFeedsAndFormFeedsReadsLineByLine) {
  SessionOptions o = configured();
  o.files["MANUAL.TXT"] = "Kovasto manual\nfirst page\n\f  2. SECOND CHAPTER\nlast line\n";
  VtermSession s(o);
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  for (int i = 0; i < 4; ++i) s.sendKey(key::Right);  // to the Manual menu
  WAIT_FOR(s, "View or Print KOVA User Manual");
  s.sendKey(key::Enter);
  WAIT_FOR(s, "View Manual On Screen?");
  s.sendKey(key::Enter);  // Yes
  WAIT_FOR(s, "PgUp/PgDn/UpAr/DnAr for more");
  s.settle();
  const std::vector<std::string> rows = {"Kovasto manual", "first page", "", "  2. SECOND CHAPTER", "last line", ""};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::string row = s.rowText(1 + static_cast<int>(r));
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, rows[r]) << s.screenText();
  }
  EXPECT_EQ(s.screenText().find("\u25D9"), std::string::npos);  // no line feed glyph
  EXPECT_EQ(s.screenText().find("\u2640"), std::string::npos);  // no form feed glyph
  s.sendKey(key::Esc);
  WAIT_FOR(s, "Print User Manual");
}

// The manual the build put beside the binary.
std::filesystem::path manualSource() { return std::filesystem::path(KOVASTO_BINARY).parent_path() / "MANUAL.TXT"; }

TEST(Help, ViewManualShowsItAndScrollsToItsEndAndPrintsItUnchanged) {
  TempFolder kept;
  const std::filesystem::path printout = kept.path() / "printed";
  std::filesystem::create_directory(printout);
  SessionOptions o = configured(kept.path());
  o.env["KOVASTO_PRINTER"] = printout.string() + "/";
  VtermSession s(o);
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
  WAIT_FOR(s, "Output went to ");
  // Back at the menu, the message line keeps saying where it went until a key.
  s.settle(500);
  EXPECT_NE(s.rowText(23).find("Output went to "), std::string::npos) << s.screenText();
  // The local printer here is a folder: the job in it is the manual, byte for byte.
  std::vector<std::filesystem::path> jobs;
  for (const auto& entry : std::filesystem::directory_iterator(printout)) jobs.push_back(entry.path());
  ASSERT_EQ(jobs.size(), 1u);
  std::ifstream printed(jobs[0], std::ios::binary), shipped(manualSource(), std::ios::binary);
  const std::string got{std::istreambuf_iterator<char>(printed), {}};
  const std::string want{std::istreambuf_iterator<char>(shipped), {}};
  EXPECT_FALSE(want.empty());
  EXPECT_TRUE(got == want) << "the printed job differs from the manual";
}

TEST(Help, AColourChosenIsShownAtTheNextStart) {
  TempFolder kept;  // both starts run in it
  const std::filesystem::path folder = kept.path();
  {
    VtermSession s(configured(folder));
    ASSERT_TRUE(atMainMenu(s)) << s.screenText();
    EXPECT_EQ(s.fgAt(10, 5), 3);                        // the background shade in the frame colour, cyan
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
