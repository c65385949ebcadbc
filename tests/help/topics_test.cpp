// The help topics: the file check, which topic the list opens on, what a topic page shows and
// its Alt-E editing.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "help/context_help.h"
#include "help/help_fixture.h"
#include "help/help_topics.h"
#include "platform/keys.h"
#include "screen/draw.h"
#include "screen/settings.h"
#include "store/file_access.h"

namespace kv::help {
namespace {

using test::HelpFixture;
using test::Topic;

const std::vector<Topic> kTopics = {
    {"KOVA", "Main Menu ", "", "MENU1.HLP", "", ""},
    {"SOFTWRE", "Software Records ", "D R", "SOFTWARE.HLP", "", ""},
    {"ESOFTWRE", "Software Form ", "", "", "The software form.", ""},
    {"ZCOLOR", "Screen Colours ", "U S", "ZCOLOR.HLP", "", ""},
};

struct TopicsFixture : HelpFixture {
  TopicsFixture() {
    writeTexts(
        prog(),
        {{"MENU1.HLP", "About the main menu."}, {"SOFTWARE.HLP", "About software."}, {"ZCOLOR.HLP", "About colours."}});
    writeTopics(prog(), kTopics);
  }
  // Opens the topic the list stands on and gives its page's title (row 0 at its first key).
  std::string openedTitle(std::string_view context) {
    screen.settings.set(screen::slot::HelpContext, values::Value(std::string(context)));
    shots.clear();
    keysIn({key::Enter, key::Esc, key::Esc});
    AD_HTOP();
    EXPECT_EQ(screen.settings.text(screen::slot::HelpContext), context);
    std::string title = shotRow(1, 0);
    std::erase(title, '\xC4');
    return title;
  }
};

TEST(HelpTopics, FileCheckNamesTheFirstMissingFileAndRemembersSuccess) {
  HelpFixture f;
  HelpFixture::writeTexts(f.prog(), {});
  HelpFixture::writeTopics(f.prog(), {});
  // Named as the files lie, in capitals here, while one of them is left; with none left, as
  // the tables are built.
  const std::pair<const char*, const char*> steps[] = {{"KOVAHT.DBT", "KOVAHT.DBT"},
                                                       {"KOVAHT.DBF", "KOVAHT.DBF"},
                                                       {"KOVAHELP.DBT", "KOVAHELP.DBT"},
                                                       {"KOVAHELP.DBF", "kovahelp.dbf"}};
  for (const auto& [name, named] : steps) {
    std::filesystem::rename(f.prog() + name, f.prog() + name + ".away");
    f.keysIn({' '});
    EXPECT_FALSE(AD_TOPFILE());
    EXPECT_TRUE(f.terminal.saw(std::string("Missing ") + named)) << name;
  }
  for (const char* name : {"KOVAHT.DBT", "KOVAHT.DBF", "KOVAHELP.DBT", "KOVAHELP.DBF"})
    std::filesystem::rename(f.prog() + name + ".away", f.prog() + name);
  EXPECT_TRUE(AD_TOPFILE());
  std::filesystem::remove(f.prog() + "KOVAHT.DBT");
  EXPECT_TRUE(AD_TOPFILE());  // found once: not looked for again
}

// The tables as built now, in small letters, and as older installations have them, in capitals:
// both are found, by F1 and by the topics, and a missing file is named as its partner lies.
TEST(HelpTopics, TablesAreFoundInSmallLettersAndInCapitals) {
  for (const bool small : {true, false}) {
    SCOPED_TRACE(small ? "small letters" : "capitals");
    HelpFixture f;
    HelpFixture::writeTexts(f.prog(), {{"SYSTEM.HLP", "Keeps one record per computer system."}});
    HelpFixture::writeTopics(f.prog(), {});
    const std::string help = small ? "kovahelp" : "KOVAHELP", topics = small ? "kovaht" : "KOVAHT";
    const std::string dbf = small ? ".dbf" : ".DBF", dbt = small ? ".dbt" : ".DBT";
    if (small) {
      for (const char* name : {"KOVAHELP", "KOVAHT"})
        for (const char* ext : {".DBF", ".DBT"}) {
          std::string lower = std::string(name) + ext;
          for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          std::filesystem::rename(f.prog() + name + ext, f.prog() + lower);
        }
    }
    f.keysIn({key::Esc});
    ZHELP("KOVA", "SYSTEM.HLP");
    EXPECT_EQ(screen::trimRight(f.shotRow(0, 1).substr(1)), "Keeps one record per computer system.");
    EXPECT_TRUE(AD_TOPFILE());

    HelpFixture g;
    HelpFixture::writeTexts(g.prog(), {});
    HelpFixture::writeTopics(g.prog(), {});
    std::filesystem::remove(g.prog() + "KOVAHT.DBT");
    if (small) {
      std::filesystem::rename(g.prog() + "KOVAHELP.DBF", g.prog() + "kovahelp.dbf");
      std::filesystem::rename(g.prog() + "KOVAHELP.DBT", g.prog() + "kovahelp.dbt");
      std::filesystem::rename(g.prog() + "KOVAHT.DBF", g.prog() + "kovaht.dbf");
    }
    g.keysIn({' '});
    EXPECT_FALSE(AD_TOPFILE());
    EXPECT_TRUE(g.terminal.saw("Missing " + topics + dbt)) << help << dbf;
  }
}

TEST(HelpTopics, ListOpensOnTheTopicOfTheCurrentScreen) {
  TopicsFixture f;
  EXPECT_EQ(f.openedTitle("KOVA"), "Main Menu");
  EXPECT_EQ(f.openedTitle("zcolor"), "Screen Colours");
  {
    store::OwnerScope browse("SOFTWRE");
    EXPECT_EQ(f.openedTitle("ZBROWSE"), "Software Records");
    store::OwnerScope form("ESOFTWRE");
    EXPECT_EQ(f.openedTitle("ZBROWSE"), "Software Form");  // the innermost screen with a topic
    EXPECT_EQ(f.openedTitle("KOVA"), "Software Form");     // the form, outside its browse
  }
  {
    store::OwnerScope other("FSORT");  // no topic of its own: the first topic
    EXPECT_EQ(f.openedTitle("ZBROWSE"), "Main Menu");
  }
  EXPECT_FALSE(store::engine().isOpen("KOVAHT"));
}

TEST(HelpTopics, PageComposesItsTextFromTheHelpTableTheLineAndTheScreenText) {
  HelpFixture f;
  HelpFixture::writeTexts(f.prog(), {{"BODY.HLP", "Body text."}, {"EMPTY.HLP", ""}});
  const std::string sorry = "Sorry, no help is available for this portion of the program";
  struct Case {
    Topic topic;
    std::vector<std::string> rows;  // rows 1 ... as shown
  } cases[] = {
      {{"", "Body", "", "BODY.HLP", "A line.", ""}, {"Body text."}},
      {{"", "Not on file", "", "GONE.HLP", "A line.", ""}, {"", "", "", "", "", "", "", "A line."}},
      {{"", "Empty text", "", "EMPTY.HLP", "A line.", "Above."}, {"Above.", "A line."}},
      {{"", "Screen text and body", "", "BODY.HLP", "", "Above\r\nand more."}, {"Above", "and more.", "Body text."}},
      {{"", "Screen text alone", "", "", "", "Only this."}, {"Only this."}},
      {{"", "Nothing", "", "GONE.HLP", "", ""}, {"", "", "", "", "", "", "", sorry}},
  };
  for (const Case& c : cases) {
    HelpFixture::writeTopics(f.prog(), {c.topic});
    store::ZOF(f.prog() + "KOVAHT");
    f.shots.clear();
    f.keysIn({key::Esc});
    EXPECT_EQ(EAD_HTOP(2), 1);
    store::closeAllTables();
    for (std::size_t r = 0; r < c.rows.size(); ++r)
      EXPECT_EQ(screen::trimRight(f.shotRow(0, static_cast<int>(r) + 1)), c.rows[r])
          << c.topic.title << " row " << r + 1;
    EXPECT_EQ(screen::trimRight(f.shotRow(0, static_cast<int>(c.rows.size()) + 1)), "") << c.topic.title;
    // The stored title (padded to its field) without its last character, centred on row 0.
    const std::string& title = c.topic.title;
    EXPECT_EQ(f.shotRow(0, 0).substr(40 - title.size() / 2, title.size()), title);
  }
}

TEST(HelpTopics, AltEEditsTheTopicsTextOnlyWhenEditingIsOnAndItHasAHelpFile) {
  TopicsFixture f;
  auto page = [&](std::uint32_t recno, std::initializer_list<int> keys) {
    store::ZOF(f.prog() + "KOVAHT");
    (void)store::currentArea()->goTo(recno);
    f.shots.clear();
    f.keysIn(keys);
    EXPECT_EQ(EAD_HTOP(2), 1);
    store::closeAllTables();
  };
  page(2, {key::alt('e'), key::Esc});  // editing off: Alt-E is ignored, the page stays
  EXPECT_EQ(f.shots.size(), 2u);
  EXPECT_FALSE(f.terminal.saw("[Alt-E] Edit"));

  f.env["QUORVINHELP"] = "EDIT";
  page(3, {key::alt('e'), key::Esc});  // no help file: nothing to edit
  EXPECT_EQ(f.shots.size(), 2u);

  page(2, {key::alt('e'), key::Ins, 'N', 'e', 'w', ' ', key::Esc, 'A'});  // edited, accepted, page closed
  EXPECT_TRUE(f.terminal.saw("[Alt-E] Edit"));
  EXPECT_EQ(HelpFixture::storedText(f.prog(), "SOFTWARE.HLP"), "New About software.");
}

}  // namespace
}  // namespace kv::help
