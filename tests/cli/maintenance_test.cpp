// --init, --reindex and --repair: a script can make an inventory and fill it, and keep its index
// files and records sound, with the screens' own routines; what needs a table to itself waits
// for the stations that have it open and gives up with status 2, changing nothing.
#include <gtest/gtest.h>

#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

using values::Value;

Value T(const char* text) { return Value(std::string(text)); }

TEST(Maintenance, InitMakesAnInventoryAScriptCanFill) {
  TempDir dir;
  const std::string folder = dir.file("new/inventory");  // made, with its parent
  const RunResult init = runKovasto({"--data", folder, "--init", "--owner", "Caf\xC3\xA9 Oy"});
  ASSERT_EQ(init.status, 0) << init.err;
  // The configuration file as the first start writes it: the name in code page 437, padded to
  // 30 characters, then the standard colours.
  const std::string cnf = readWhole(folder + "/KOVA.CNF");
  EXPECT_EQ(cnf.substr(0, 30), "Caf\x82 Oy" + std::string(23, ' '));
  EXPECT_EQ(cnf.back(), '\x1A');
  EXPECT_FALSE(std::filesystem::exists(folder + "/stat0.dbf"));  // no work file is left
  const RunResult check = runKovasto({"--data", folder, "--check"});
  EXPECT_EQ(check.status, 0) << check.out;

  writeWhole(dir.file("systems.csv"), "sys_no,name\nS1,Front desk\nS2,Back office\n");
  const RunResult imported = runKovasto({"--data", folder, "--import", "system", dir.file("systems.csv")});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(runKovasto({"--data", folder, "--export", "system"}).out.find("S2,,,Back office"), std::string::npos);

  // A second --init changes nothing.
  const auto before = folderBytes(folder);
  const RunResult again = runKovasto({"--data", folder, "--init", "--owner", "Other"});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("already holds an inventory"), std::string::npos) << again.err;
  EXPECT_EQ(folderBytes(folder), before);
}

TEST(Maintenance, InitRefusesANameTheFirstStartWouldNotTake) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string owner;
  } const cases[] = {{"blank", "   "}, {"too long", std::string(31, 'x')}, {"not code page 437", "\xE2\x82\xAC uro"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = runKovasto({"--data", dir.file("inv"), "--init", "--owner", c.owner});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("inv/KOVA.CNF")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("inv/system.dbf")));
  }
}

TEST(Maintenance, ReindexRebuildsAndWaitsForAStationThatHasTheTable) {
  DataFixture f;
  f.add("vendor", {{{"vendor", T("ACME")}}, {{"vendor", T("BETA")}}});
  const std::string d = folderOf(f);
  std::filesystem::copy_file(d + "/types01.kvx", d + "/vendor01.kvx",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(d + "/softwre1.kvx");
  EXPECT_EQ(runKovasto({"--data", d, "--check"}).status, 1);
  {
    OtherStation other(f);
    ASSERT_TRUE(other.open("vendor"));  // browsing it
    const auto before = folderBytes(d);
    const RunResult refused = runKovasto({"--data", d, "--reindex", "vendor", "--wait", "0"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("Gave up waiting"), std::string::npos) << refused.err;
    EXPECT_EQ(folderBytes(d), before);
  }
  const RunResult one = runKovasto({"--data", d, "--reindex", "VENDOR"});
  EXPECT_EQ(one.status, 0) << one.err;
  const RunResult check = runKovasto({"--data", d, "--check"});
  EXPECT_NE(check.out.find("vendor01.kvx: ok"), std::string::npos) << check.out;
  EXPECT_EQ(check.status, 1);  // softwre1.kvx is still missing
  EXPECT_EQ(runKovasto({"--data", d, "--reindex"}).status, 0);
  EXPECT_EQ(runKovasto({"--data", d, "--check"}).status, 0);
}

TEST(Maintenance, RepairRecoversTheRecordsTheHeaderLeftOut) {
  DataFixture f;
  f.add("vendor", {{{"vendor", T("ACME")}}, {{"vendor", T("BETA")}}});
  const std::string dbf = folderOf(f) + "/vendor.dbf";
  std::string bytes = readWhole(dbf);
  bytes[4] = static_cast<char>(bytes[4] - 1);  // the count's low byte: the last record past it
  writeWhole(dbf, bytes);
  EXPECT_EQ(runKovasto({"--data", folderOf(f), "--check"}).status, 1);
  {
    OtherStation other(f);
    ASSERT_TRUE(other.open("system"));
    const RunResult refused = runKovasto({"--data", folderOf(f), "--repair", "--wait", "0"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("Gave up waiting"), std::string::npos) << refused.err;
  }
  const RunResult repair = runKovasto({"--data", folderOf(f), "--repair"});
  ASSERT_EQ(repair.status, 0) << repair.err;
  EXPECT_EQ(runKovasto({"--data", folderOf(f), "--check"}).status, 0);
  EXPECT_EQ(runKovasto({"--data", folderOf(f), "--export", "vendor"}).out.find("BETA") == std::string::npos, false);
  EXPECT_FALSE(std::filesystem::exists(folderOf(f) + "/stat0.dbf"));
}

}  // namespace
}  // namespace kv::test
