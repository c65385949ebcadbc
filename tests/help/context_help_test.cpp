// Context help: which text F1 shows, where the help table is found, editing with QUORVINHELP,
// bad tables, and that the waiting screen goes on as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "help/context_help.h"
#include "help/help_files.h"
#include "help/help_fixture.h"
#include "help/help_topics.h"
#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "store/file_access.h"

namespace kv::help {
namespace {

using test::HelpFixture;

constexpr const char* kNoHelp = "Sorry, no help at this point.";

// Row 1 of the help screen (the text's first line) at the first key wait.
std::string firstLine(HelpFixture& f) { return f.shotRow(0, 1).substr(1); }

TEST(ContextHelp, FindsTheTextByIdInEveryCaseAndTrailingBlanks) {
  HelpFixture f;
  HelpFixture::writeTexts(f.prog(), {{"SYSTEM.HLP", "The system file."},
                                     {"SYSNO.HLP  ", "The system number."},
                                     {"NO HELP HERE", "Nothing to say here."},
                                     {"EMPTY.HLP", ""}});
  struct Case {
    const char* id;
    std::string shown;
  } cases[] = {{"SYSTEM.HLP", "The system file."},
               {"sysno.hlp", "The system number."},
               {"", "Nothing to say here."},
               {"EMPTY.HLP", kNoHelp},
               {"UNKNOWN.HLP", kNoHelp}};
  for (const Case& c : cases) {
    f.shots.clear();
    f.keysIn({key::Esc});
    ZHELP("KOVA", c.id);
    EXPECT_EQ(screen::trimRight(firstLine(f)), c.shown) << c.id;
    EXPECT_EQ(screen::trimRight(f.shotRow(0, 23)), "Up Arrow, Down Arrow, PgUp,PgDn scrolls help, Escape to exit");
  }
}

TEST(ContextHelp, F1OnTheSystemFileMenuItemShowsItsText) {
  HelpFixture f;
  f.writeConfigFor("Tester");
  f.writeFile("system.dbf");  // no file creation at start
  HelpFixture::writeTexts(f.prog(), {{"SYSTEM.HLP", "Keeps one record per computer system."}});
  // The program reads its keys through the fixture's reader from here on.
  f.screen.keyWait.reader = nullptr;
  f.keys.after(100).press(key::F1).after(100).press(key::Esc);
  EXPECT_FALSE(f.run());
  EXPECT_TRUE(f.terminal.saw("Keeps one record per computer system."));
  EXPECT_FALSE(f.terminal.saw(kNoHelp));
}

TEST(ContextHelp, WithoutHelpFilesAnywhereSaysSorry) {
  HelpFixture f;
  f.keysIn({key::Esc});
  EXPECT_FALSE(ZHELP("KOVA", "SYSTEM.HLP"));
  EXPECT_EQ(screen::trimRight(firstLine(f)), kNoHelp);
}

TEST(ContextHelp, PrefersTheDataFolderWhenBothItsFilesAreThere) {
  HelpFixture f;
  HelpFixture::writeTexts(f.prog(), {{"SYSTEM.HLP", "Delivered text."}});
  HelpFixture::writeTexts(f.data(), {{"SYSTEM.HLP", "Site text."}});
  f.keysIn({key::Esc});
  ZHELP("KOVA", "SYSTEM.HLP");
  EXPECT_EQ(screen::trimRight(firstLine(f)), "Site text.");

  std::filesystem::remove(f.data() + "KOVAHELP.DBT");  // half a table: the delivered one is used
  f.shots.clear();
  f.keysIn({key::Esc});
  ZHELP("KOVA", "SYSTEM.HLP");
  EXPECT_EQ(screen::trimRight(firstLine(f)), "Delivered text.");
}

TEST(ContextHelp, FindsTheTablesInstalledInShareBesideTheProgram) {
  HelpFixture f;
  std::filesystem::create_directories(f.folder.path() / "share" / "kovasto");
  std::filesystem::create_directories(f.folder.path() / "bin");
  f.os.programPath = (f.folder.path() / "bin" / "kovasto").string();
  HelpFixture::writeTexts((f.folder.path() / "share" / "kovasto").string() + "/", {{"SYSTEM.HLP", "Installed."}});
  f.keysIn({key::Esc});
  ZHELP("KOVA", "SYSTEM.HLP");
  EXPECT_EQ(screen::trimRight(firstLine(f)), "Installed.");
}

TEST(ContextHelp, ScrollsALongTextAndShowsCode26AndSoftBreaksAsText) {
  HelpFixture f;
  std::string text;
  for (int i = 1; i <= 50; ++i) text += "Line " + std::to_string(i) + "\r\n";
  text +=
      "Last\x1A"
      "after the end mark";
  HelpFixture::writeTexts(f.prog(), {{"LONG.HLP", text}});
  f.keysIn({key::PgDn, key::Down, key::End, key::Up, key::Esc});
  ZHELP("KOVA", "LONG.HLP");
  EXPECT_EQ(screen::trimRight(f.shotRow(1, 1)), " Line 21");
  EXPECT_EQ(screen::trimRight(f.shotRow(2, 1)), " Line 22");
  EXPECT_EQ(screen::trimRight(f.shotRow(3, 20)), " Last");  // nothing after code 26
  EXPECT_EQ(screen::trimRight(f.shotRow(4, 20)), " Line 50");
}

TEST(ContextHelp, EditsOnlyWithQuorvinHelpExactlyEditAndStoresOnlyAChange) {
  HelpFixture f;
  HelpFixture::writeTexts(f.prog(), {{"SYSNO.HLP", "Old text."}});
  const auto dbtSize = [&] { return std::filesystem::file_size(f.prog() + "KOVAHELP.DBT"); };

  f.env["QUORVINHELP"] = "edit";  // not exactly EDIT: viewing only, typing does nothing
  f.typeIn("New ");
  f.keysIn({key::Esc});
  ZHELP("KOVA", "SYSNO.HLP");
  EXPECT_EQ(HelpFixture::storedText(f.prog(), "SYSNO.HLP"), "Old text.");

  f.env["QUORVINHELP"] = "EDIT";
  const auto before = dbtSize();
  f.keysIn({key::Esc});  // nothing changed: Esc leaves without a question and stores nothing
  ZHELP("KOVA", "SYSNO.HLP");
  EXPECT_EQ(dbtSize(), before);

  f.typeIn("New ");           // the area types over
  f.keysIn({key::Esc, 'A'});  // "Memo Action": Accept
  ZHELP("KOVA", "SYSNO.HLP");
  EXPECT_EQ(HelpFixture::storedText(f.prog(), "SYSNO.HLP"), "New text.");

  f.typeIn("Dropped ");
  f.keysIn({key::Esc, key::Esc, 'C'});  // Esc does not answer the question; Cancel drops it
  ZHELP("KOVA", "SYSNO.HLP");
  EXPECT_EQ(HelpFixture::storedText(f.prog(), "SYSNO.HLP"), "New text.");

  f.typeIn("Nowhere ");  // an id without a record: nothing is stored anywhere
  f.keysIn({key::ctrl('w')});
  ZHELP("KOVA", "OTHER.HLP");
  EXPECT_EQ(HelpFixture::storedText(f.prog(), "OTHER.HLP"), "<none>");
}

// A damaged help texts table (F1) or topics table (F2): a message box names the file, the table
// is not left open, and help goes on: F1 says it has nothing, F2 goes back to the screen it was
// called from.
TEST(ContextHelp, ABadHelpTableIsReportedAndHelpGoesOn) {
  struct Case {
    const char* name;
    const char* table;
    std::function<void(HelpFixture&)> damage;
  } const cases[] = {
      {"texts with other fields", "KOVAHELP",
       [](HelpFixture& f) {
         HelpFixture::writeTable(f.prog(), "KOVAHELP", {{"NAME", 'C', 10, 0}, {"BODY", 'M', 10, 0}}, [](auto&) {});
       }},
      {"texts not a table", "KOVAHELP",
       [](HelpFixture& f) {
         HelpFixture::writeTexts(f.prog(), {});
         f.writeFile("prog/KOVAHELP.DBF", "this is no table file");
       }},
      {"topics with other fields", "KOVAHT",
       [](HelpFixture& f) {
         HelpFixture::writeTexts(f.prog(), {});
         HelpFixture::writeTable(f.prog(), "KOVAHT", {{"HELPPROC", 'C', 10, 0}, {"BODY", 'M', 10, 0}}, [](auto&) {});
       }},
      {"topics with a number for a text", "KOVAHT",
       [](HelpFixture& f) {
         HelpFixture::writeTexts(f.prog(), {});
         HelpFixture::writeTable(f.prog(), "KOVAHT",
                                 {{"HELPPROC", 'C', 10, 0},
                                  {"HELPTITLE", 'N', 10, 0},
                                  {"HELPHOT", 'C', 6, 0},
                                  {"HELPFILE", 'C', 14, 0},
                                  {"HELPLINE", 'C', 78, 0},
                                  {"HELPSCR", 'M', 10, 0}},
                                 [](auto&) {});
       }},
      {"topics not a table", "KOVAHT",
       [](HelpFixture& f) {
         HelpFixture::writeTexts(f.prog(), {});
         HelpFixture::writeTopics(f.prog(), {{"KOVA", "Main Menu ", "", "", "The main menu.", ""}});
         f.writeFile("prog/KOVAHT.DBF", "this is no table file");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HelpFixture f;
    c.damage(f);
    screen::say(5, 5, "the waiting screen");
    const std::string before = f.screen.console.screen().rowText(5);
    if (std::string_view(c.table) == "KOVAHELP") {
      f.keysIn({' ', key::Esc});  // the message box takes a key, then help shows
      ZHELP("KOVA", "SYSTEM.HLP");
      EXPECT_EQ(screen::trimRight(f.shotRow(-1, 1)).substr(1), kNoHelp);
    } else {
      f.keysIn({' '});  // the message box takes the only key: no topic list follows
      ASSERT_TRUE(AD_TOPFILE());
      AD_HTOP();
      EXPECT_FALSE(f.terminal.saw("Help Topics File"));
    }
    EXPECT_TRUE(f.terminal.saw(std::string(c.table) + ".DBF"));
    EXPECT_FALSE(store::engine().isOpen(c.table));
    EXPECT_EQ(f.screen.console.screen().rowText(5), before);
  }
}

TEST(ContextHelp, PutsBackTheScreenColourCursorKeyBarAndSelectedTable) {
  HelpFixture f;
  HelpFixture::writeTexts(f.prog(), {{"SYSTEM.HLP", "Text."}});
  HelpFixture::writeTexts(f.data() + "other_", {});  // a table of the screen that waits
  store::ZOF(f.data() + "other_KOVAHELP");
  screen::setColour("W/B");
  screen::say(5, 5, "the waiting screen");
  screen::setCursor(5, 10);
  const std::string image = f.screen.console.screen().save(0, 0, 24, 79);
  installHelp();
  f.keysIn({key::F1, key::Esc, 'x'});
  EXPECT_EQ(screen::ZWAIT("SYSTEM.HLP"), 'x');
  EXPECT_EQ(screen::trimRight(f.shotRow(1, 1)), " Text.");
  EXPECT_EQ(f.screen.console.screen().save(0, 0, 24, 79), image);
  EXPECT_EQ(screen::currentColour(), "W/B");
  EXPECT_EQ(f.screen.console.screen().cursorRow(), 5);
  EXPECT_EQ(f.screen.console.screen().cursorCol(), 10);
  ASSERT_TRUE(store::currentArea());
  EXPECT_EQ(store::currentArea()->alias(), "OTHER_KOVAHELP");
  EXPECT_FALSE(store::engine().isOpen("KOVAHELP"));
}

TEST(ContextHelp, F1InsideHelpDoesNotOpenHelpAgain) {
  HelpFixture f;
  HelpFixture::writeTexts(f.prog(), {{"SYSTEM.HLP", "Text."}});
  installHelp();
  f.keysIn({key::F1, key::F1, key::Esc, 'x'});
  EXPECT_EQ(screen::ZWAIT("SYSTEM.HLP"), 'x');
  EXPECT_EQ(f.shots.size(), 4u);  // the menu's wait, help's two, the menu's again
}

TEST(ContextHelp, MemoFixRemovesSoftBreaksAndTrailingBlankLines) {
  struct Case {
    values::Value in;
    std::string out;
  } cases[] = {{values::Value(), ""},
               {values::Value(12), ""},
               {values::Value(""), ""},
               {values::Value("one\x8D\ntwo \r\n\r\n  \r\n"), "onetwo"},
               {values::Value("keep\r\n\r\ninner lines  "), "keep\r\n\r\ninner lines"},
               {values::Value("\x8D\n"), ""}};
  for (const Case& c : cases) EXPECT_EQ(AD_MEMFIX(c.in), c.out);
}

}  // namespace
}  // namespace kv::help
