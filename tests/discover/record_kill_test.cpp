// A scan's recording killed at each of its changing file operations in turn (SIGKILL in a child,
// through the fault file system), until a run gets through: after every kill the next open of the
// tables shows the inventory exactly as before the scan, or (once the commit is made) exactly as
// after it, with every index file holding what its table holds. The scan adds, updates, marks a
// record missing and adds codes in three tables, so the kills fall among all of them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>

#include "cli/discover_command.h"
#include "platform/clock.h"
#include "scan_fixture.h"
#include "store/catalogue.h"
#include "support/data_fixture.h"
#include "support/fault_fs.h"

namespace kv::test {
namespace {

// Every table the scan writes, each as its rows in record order and, to show that its indexes
// agree, as the rows each index file orders (sorted, so that orders compare as sets).
std::string snapshot(DataFixture& f) {
  std::string out;
  OtherStation other(f);
  for (const char* name : {"system", "softwre", "hardwre", "types", "htype"}) {
    const store::TableDef* def = store::findTable(name);
    std::vector<std::string> fields, files;
    for (const table::FieldDef& fd : def->fields) fields.push_back(fd.name);
    for (const store::IndexDef& i : def->indexes) files.push_back(i.file);
    table::WorkArea* a = other.open(name, true, files);
    if (!a) return "cannot open " + std::string(name);
    EXPECT_TRUE(a->setOrder(0));
    std::vector<std::string> natural = shownRows(*a, fields);
    for (const std::string& r : natural) out += std::string(name) + ": " + r + "\n";
    std::sort(natural.begin(), natural.end());
    for (std::size_t i = 1; i <= a->indexCount(); ++i) {
      EXPECT_TRUE(a->setOrder(static_cast<int>(i)));
      std::vector<std::string> ordered = shownRows(*a, fields);
      std::sort(ordered.begin(), ordered.end());
      EXPECT_EQ(ordered, natural) << name << " index " << files[i - 1];
    }
  }
  return out;
}

TEST(RecordKillTest, AKillAnywhereLeavesTheInventoryAsBeforeOrAsAfter) {
  DataFixture f;
  ASSERT_EQ(recordScans(f, {hostScan()}).status, 0);
  discover::Scan next = hostScan();
  next.scanned = "2027-03-01T08:00:00";
  next.packages.erase(next.packages.begin());
  next.packages[1].version = "118.0";
  next.packages.push_back({"deb", "vim", "2:9.0.1378-2", "Vi IMproved", "2027-02-27"});
  next.packages.push_back({"flatpak", "org.example.Editor", "3.1", "An editor", ""});
  next.devices.push_back({"DSK", "WDC WD10EZEX", "WDC", "WD-WCC6Y1234567", "sdb, 1 TB"});
  const std::string json = discover::scanToJson(next);

  const std::filesystem::path folder = f.sh.folder.path();
  std::map<std::string, std::string> saved;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) saved[e.path().filename().string()] = readWhole(e.path().string());
  const std::string before = snapshot(f);

  std::vector<std::string> killedStates;
  std::string after;
  int kills = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE("killed at changing file operation " + std::to_string(n));
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (!saved.count(e.path().filename().string())) std::filesystem::remove(e.path());
    for (const auto& [name, bytes] : saved) writeWhole((folder / name).string(), bytes);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FaultFileSystem faults(platform::posixFileSystem());
      faults.killAt(n);
      platform::SystemClock clock;
      std::ostringstream messages, out;
      cli::CliContext cx{folder.string(), faults, clock, 0, messages};
      cli::DiscoverRequest request;
      request.scanFiles = {"-"};
      std::istringstream in(json);
      _exit(cli::runImportScan(cx, request, in, out));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ASSERT_TRUE(killed || finished) << "the child ended with status " << status;
    const std::string state = snapshot(f);
    if (::testing::Test::HasFailure()) return;
    if (finished) {
      after = state;
      break;
    }
    ++kills;
    killedStates.push_back(state);
    ASSERT_LT(n, 3000) << "no end";
  }
  EXPECT_NE(after, before);
  EXPECT_NE(after.find("org.example.Editor"), std::string::npos);
  EXPECT_GT(kills, 10);
  int asBefore = 0;
  for (const std::string& s : killedStates) {
    EXPECT_TRUE(s == before || s == after) << s;
    asBefore += s == before;
  }
  // The kills fell before the commit and after it.
  EXPECT_GT(asBefore, 0);
  EXPECT_LT(asBefore, kills);
}

}  // namespace
}  // namespace kv::test
