#include <gtest/gtest.h>

#include <vector>

#include "platform/keys.h"
#include "screen/key_wait.h"
#include "shell/menu_tree.h"
#include "support/shell_fixture.h"

namespace kv::shell {
namespace {

using test::ShellFixture;

// A stand-in screen that records how deeply it was entered and which keys its own wait got.
struct ScreenProbe {
  int entries = 0, depth = 0, deepest = 0;
  std::vector<int> keys;
  void operator()() {
    ++entries;
    deepest = std::max(deepest, ++depth);
    keys.push_back(screen::ZWAIT());
    --depth;
  }
};

struct Started : ShellFixture {
  Started() { writeConfigFor("ACME Widgets"); }
};

TEST(HotKeys, OptionsAreNotReenteredFromInsideThemselves) {
  Started f;
  ScreenProbe options;
  f.shell.optionScreen = [&] { options(); };
  // F6 in the menu opens the options; F6 inside them is an ordinary key there.
  f.keys.after(100).press(key::F6).press(key::F6);
  // Again, and F2 inside the options: the topics are not available, the options go on. The
  // Enter that closes the message about the missing file acts on that message only, and the
  // options' own wait gets the next key.
  f.keys.after(100).press(key::F6).press(key::F2).after(100).press(key::Enter).after(3000).press('q');
  EXPECT_FALSE(f.run());
  EXPECT_EQ(options.entries, 2);
  EXPECT_EQ(options.deepest, 1);
  EXPECT_EQ(options.keys, (std::vector<int>{key::F6, 'q'}));
  EXPECT_TRUE(f.terminal.saw("Not available right now"));
  EXPECT_TRUE(screen::hasHotKey(key::F6));
  EXPECT_TRUE(screen::hasHotKey(key::F2));
}

TEST(HotKeys, TopicsRunOnlyWithTheirFilesAndAreNotReentered) {
  {
    Started f;
    ScreenProbe topics;
    f.shell.helpTopics = [&] { topics(); };
    f.keys.after(100).press(key::F2);
    EXPECT_FALSE(f.run());
    EXPECT_EQ(topics.entries, 0);  // the help tables are missing
    EXPECT_TRUE(f.terminal.saw("Not available right now"));
  }
  {
    Started f;
    ScreenProbe topics, options;
    f.shell.helpTopicFilesPresent = [] { return true; };
    f.shell.helpTopics = [&] { topics(); };
    f.shell.optionScreen = [&] { options(); };
    // F2 inside the topics is an ordinary key; F6 inside them opens the options.
    f.keys.after(100).press(key::F2).press(key::F2);
    f.keys.after(100).press(key::F2).press(key::F6).press('o').press('t');
    EXPECT_FALSE(f.run());
    EXPECT_EQ(topics.entries, 2);
    EXPECT_EQ(topics.deepest, 1);
    EXPECT_EQ(topics.keys, (std::vector<int>{key::F2, 't'}));
    EXPECT_EQ(options.keys, (std::vector<int>{'o'}));
    EXPECT_FALSE(f.terminal.saw("Not available right now"));
  }
}

TEST(HotKeys, ReselectTheWorkAreaAfterwards) {
  Started f;
  int area = 3;
  std::vector<int> reselected;
  f.storeCalls.selectedArea = [&] { return area; };
  f.storeCalls.selectArea = [&](int a) { reselected.push_back(a); };
  f.shell.optionScreen = [&] { area = 9; };  // a screen that selects another table
  f.keys.after(100).press(key::F6).after(100).press(key::F2);
  EXPECT_FALSE(f.run());
  EXPECT_EQ(reselected, (std::vector<int>{3, 9}));
  EXPECT_FALSE(GOHOT(key::F6));
}

}  // namespace
}  // namespace kv::shell
