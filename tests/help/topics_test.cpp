// The help topics: the file check, which topic the list opens on, what a topic page shows and
// its Alt-E editing.
#include <gtest/gtest.h>

#include <filesystem>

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
    writeTexts(prog(), {{"MENU1.HLP", "About the main menu."}, {"SOFTWARE.HLP", "About software."},
                        {"ZCOLOR.HLP", "About colours."}});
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
  for (const char* name : {"KOVAHT.DBT", "KOVAHT.DBF", "KOVAHELP.DBT", "KOVAHELP.DBF"}) {
    std::filesystem::rename(f.prog() + name, f.prog() + name + ".away");
    f.keysIn({' '});
    EXPECT_FALSE(AD_TOPFILE());
    EXPECT_TRUE(f.terminal.saw(std::string("Missing ") + name)) << name;
  }
  for (const char* name : {"KOVAHT.DBT", "KOVAHT.DBF", "KOVAHELP.DBT", "KOVAHELP.DBF"})
    std::filesystem::rename(f.prog() + name + ".away", f.prog() + name);
  EXPECT_TRUE(AD_TOPFILE());
  std::filesystem::remove(f.prog() + "KOVAHT.DBT");
  EXPECT_TRUE(AD_TOPFILE());  // found once: not looked for again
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
    EXPECT_EQ(f.openedTitle("KOVA"), "Software Form");      // the form, outside its browse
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
      EXPECT_EQ(screen::trimRight(f.shotRow(0, static_cast<int>(r) + 1)), c.rows[r]) << c.topic.title << " row " << r + 1;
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
