// The copies a killed rewrite left beside a table go at the next start of the screens, before
// anything else uses the folder, unless another program has that table open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/keys.h"
#include "support/shell_fixture.h"
#include "table/dbf_file.h"

namespace kv::shell {
namespace {

using test::ShellFixture;

TEST(Start, RemovesTheCopiesAStoppedRewriteLeftUnlessTheirTableIsInUse) {
  ShellFixture f;
  f.writeConfigFor("ACME");
  const std::vector<std::string> left{"softwre.new.dbf",  "softwre.new.dbt", "softwre.imp.dbf",
                                      "softwre0.kvx.new", "hardwre.kvj.tmp", "system01.kvx.new"};
  const std::vector<std::string> kept{"vendor.new.dbf", "vendor01.kvx.new", "softwre.dbf", "vendor.dbf",
                                      "softwre.old.dbf"};
  for (const std::string& name : left) f.writeFile(name);
  for (const std::string& name : kept) f.writeFile(name);
  // Another program has vendor open (the open lock of a shared open).
  std::unique_ptr<platform::File> vendor;
  ASSERT_TRUE(platform::posixFileSystem().open("vendor.dbf", platform::OpenMode::ReadWrite, &vendor));
  ASSERT_EQ(vendor->lock(table::DbfFile::kOpenLockByte, 1, false), platform::LockResult::Granted);
  std::vector<std::string> presentAtStart;
  f.storeCalls.createFiles = [&] {
    for (const std::string& name : left)
      if (f.exists(name)) presentAtStart.push_back(name);
  };
  f.keys.after(100).press(key::Esc).press(key::Esc).type("Y");
  EXPECT_TRUE(f.run());
  EXPECT_EQ(presentAtStart, std::vector<std::string>{});
  for (const std::string& name : left) EXPECT_FALSE(f.exists(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(f.exists(name)) << name;
}

}  // namespace
}  // namespace kv::shell
