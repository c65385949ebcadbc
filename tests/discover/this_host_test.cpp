// The real sources of this machine: dpkg is here (rpm, snap and flatpak are not, and are named
// as skipped); the scan recorded by the program into an inventory, and again with no change.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "cli/discover_command.h"
#include "discover/host_probe.h"
#include "discover/scan_host.h"
#include "discover/scan_json.h"
#include "platform/clock.h"
#include "scan_fixture.h"
#include "support/data_fixture.h"

namespace kv::test {
namespace {

using namespace kv::discover;

// Compares whole strings, so an entry such as "cpuinfo" is not found by asking for "cpu".
bool has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(ThisHostTest, DpkgAndTheKernelAnswerTheOthersAreSkipped) {
  // The two scans differ only in allPackages, so any difference in their package lists comes from
  // that option.
  ScanOptions all;
  all.allPackages = true;
  const Scan every = scanHost(thisHost(), all, 0, "kovasto test");
  const Scan chosen = scanHost(thisHost(), ScanOptions{}, 0, "kovasto test");
  // Fatal, unlike the checks after it: the package checks below mean nothing on a machine where
  // dpkg did not answer.
  ASSERT_TRUE(has(every.sourcesUsed, "dpkg"));
  EXPECT_TRUE(has(every.sourcesUsed, "os-release"));
  EXPECT_TRUE(has(every.sourcesUsed, "machine-id"));
  EXPECT_FALSE(every.host.machineId.empty());
  EXPECT_FALSE(every.os.name.empty());
  // dpkg itself is installed, with its install date from its file list.
  const auto dpkg = std::find_if(every.packages.begin(), every.packages.end(),
                                 [](const Package& p) { return p.name == "dpkg" && p.source == "deb"; });
  // Must stop the test on failure, because the next lines dereference the iterator.
  ASSERT_NE(dpkg, every.packages.end());
  // regex_match has to cover the whole string, so an empty date or one followed by a time fails.
  // Only the shape is checked: 2024-99-99 would pass.
  EXPECT_TRUE(std::regex_match(dpkg->installed, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"))) << dpkg->installed;
  EXPECT_FALSE(dpkg->version.empty());
  // Libraries only with --all-packages.
  EXPECT_LT(chosen.packages.size(), every.packages.size());
  for (const Package& p : chosen.packages) EXPECT_NE(p.name, "libc6");
  EXPECT_TRUE(
      std::any_of(every.packages.begin(), every.packages.end(), [](const Package& p) { return p.name == "libc6"; }));
  // A source that is not here is named with its reason; the kernel's files stand in for lshw.
  std::vector<std::string> skipped;
  // Reduces the skipped entries to their names so that has() can search them like sourcesUsed.
  for (const SkippedSource& s : every.sourcesSkipped) skipped.push_back(s.source);
  // Each of these may be installed on another machine, so either list will do; the check fails
  // only when a source appears in neither.
  for (const char* absent : {"rpm", "snap", "flatpak"})
    EXPECT_TRUE(has(every.sourcesUsed, absent) || has(skipped, absent)) << absent;
  // With lshw among the sources used, neither cpuinfo nor a CPU device is required.
  if (!has(every.sourcesUsed, "lshw")) {
    EXPECT_TRUE(has(every.sourcesUsed, "cpuinfo"));
    EXPECT_TRUE(
        std::any_of(every.devices.begin(), every.devices.end(), [](const Device& d) { return d.type == "CPU"; }));
  }
}

TEST(ThisHostTest, DiscoverRecordsThisHostAndARescanWritesNothing) {
  DataFixture f;
  RunResult first = runKovasto({"--data", folderOf(f), "--discover"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("(new system)"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("sources used: os-release"), std::string::npos) << first.out;
  // Taken after the first run, which fills the folder, so the comparison below covers the second
  // run alone.
  const auto before = folderBytes(folderOf(f));
  RunResult again = runKovasto({"--data", folderOf(f), "--discover"});
  ASSERT_EQ(again.status, 0) << again.err;
  // The leading space keeps a count such as "10 added" from matching.
  EXPECT_NE(again.out.find(" 0 added, 0 updated, "), std::string::npos) << again.out;
  // Comparing inside the macro makes a failure print the short message instead of the contents of
  // both snapshots.
  EXPECT_EQ(folderBytes(folderOf(f)) == before, true) << "the folder changed";
}

TEST(ThisHostTest, AScanWrittenToStandardOutputIsRecordedFromStandardInput) {
  DataFixture f;
  // This snapshot has to be compared before the import below, which records into the same folder.
  const auto before = folderBytes(folderOf(f));
  RunResult written = runKovasto({"--data", folderOf(f), "--discover", "--output", "-"});
  ASSERT_EQ(written.status, 0) << written.err;
  Scan scan;
  std::string error;
  ASSERT_TRUE(scanFromJson(written.out, &scan, &error)) << error;
  // The data folder is untouched by --output.
  EXPECT_EQ(folderBytes(folderOf(f)) == before, true) << "the folder changed";
  platform::SystemClock clock;
  std::ostringstream messages, out;
  // The import runs inside the test process, unlike the runKovasto calls, so its streams can be
  // string streams. They are declared first and so outlive the context that uses messages.
  cli::CliContext cx{folderOf(f), platform::posixFileSystem(), clock, 0, messages};
  cli::DiscoverRequest request;
  // Here "-" stands for the stream passed as in, which holds the JSON the first command printed.
  request.scanFiles = {"-"};
  // A name of the test's own, so the output checks can tell that the requested system was the one
  // recorded.
  request.system = "FROM-STDIN";
  std::istringstream in(written.out);
  EXPECT_EQ(cli::runImportScan(cx, request, in, out), 0) << messages.str();
  EXPECT_NE(out.str().find("FROM-STDIN: "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("(new system)"), std::string::npos) << out.str();
}

TEST(ThisHostTest, NoInventoryInTheFolderIsNoRecording) {
  TempDir empty;
  RunResult r = runKovasto({"--data", empty.path(), "--discover"});
  // The status and the message are both checked, so a failure for some other reason does not pass.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no inventory in"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kv::test
