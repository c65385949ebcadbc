// The system's side of the platform: paths against the current directory, a change of
// directory that fails with its reason, and the wiring every entry point shares.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace kv::platform {
namespace {

TEST(SystemPlatform, PathsAreMadeAbsoluteAgainstTheCurrentDirectory) {
  const std::string here = currentDirectory();
  ASSERT_FALSE(here.empty());
  ASSERT_EQ(here.back(), '/');
  struct Case {
    std::string path, want;
  };
  for (const Case& c : {Case{"", here}, Case{"out.csv", here + "out.csv"}, Case{"sub/x.pdf", here + "sub/x.pdf"},
                        Case{"/srv/inventory/", "/srv/inventory/"}})
    EXPECT_EQ(absolutePath(c.path), c.want) << c.path;
}

TEST(SystemPlatform, AFolderThatCannotBeEnteredIsNamedWithTheReason) {
  const std::string before = currentDirectory();
  const IoResult r = changeDirectory(before + "no-such-folder");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("no-such-folder"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find(':'), std::string::npos) << r.message;
  EXPECT_EQ(currentDirectory(), before);
}

TEST(SystemPlatform, WiresTheSystemsPartsAndLeavesTheTerminalToTheScreens) {
  SystemPlatform system("/srv/inventory");
  EXPECT_NE(system.os.clock, nullptr);
  EXPECT_NE(system.os.files, nullptr);
  EXPECT_NE(system.os.printer, nullptr);
  EXPECT_TRUE(static_cast<bool>(system.os.getenv));
  EXPECT_EQ(system.os.terminal, nullptr);
  EXPECT_EQ(system.os.sound, nullptr);
}

}  // namespace
}  // namespace kv::platform
