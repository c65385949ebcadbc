// The scan as JSON: read back equal to what was written (a made-up scan and this machine's own),
// a newer version and members of the wrong type refused with the member named.
#include <gtest/gtest.h>

#include "discover/host_probe.h"
#include "discover/scan_host.h"
#include "discover/scan_json.h"
#include "scan_fixture.h"

namespace kv::test {
namespace {

using namespace kv::discover;

// Each scan is written, read into a fresh object and compared as a whole, so a member lost on
// either way shows up. The made-up scan brings what needs care in JSON: quotes, a backslash, a tab
// and letters outside ASCII. The scan of this machine brings whatever the host holds, so it is
// compared only with itself.
TEST(ScanJsonTest, ReadBackEqualToWhatWasWritten) {
  Scan made = hostScan();
  made.host.dmiUuid = "4c4c4544-0042-3510-8052-b4c04f4b5a33";
  made.host.productSerial = "4KX9Q53";
  made.packages.push_back({"flatpak", "org.example.Ünïcode", "1.0", "a summary with \"quotes\" and \\ and tabs\t", ""});
  const Scan here = scanHost(thisHost(), ScanOptions{}, 1798848000000, "kovasto test");
  for (const Scan& scan : {made, here}) {
    Scan back;
    std::string error;
    ASSERT_TRUE(scanFromJson(scanToJson(scan), &back, &error)) << error;
    EXPECT_EQ(back, scan);
  }
}

// Each text breaks one rule and is otherwise acceptable as far as it goes. The expected error is
// looked for as a part of the message, so more words may stand around it. For a list the message
// gives the position from zero, as in packages[0].name. SYS is refused as a device type, although
// the recording uses it for the host's own record.
TEST(ScanJsonTest, WhatIsNoScanOfThisVersionIsRefused) {
  const struct {
    std::string text, error;
  } cases[] = {
      {"not json", "not a JSON document"},
      {"[1, 2]", "not a scan"},
      {R"({"format": "something-else", "version": 1})", "not a scan"},
      {R"({"format": "kovasto-scan"})", "the scan has no version number"},
      {R"({"format": "kovasto-scan", "version": 2})", "the scan is of version 2, this program reads version 1"},
      {R"({"format": "kovasto-scan", "version": 1, "host": {"name": 7}})", "host.name is not a text"},
      {R"({"format": "kovasto-scan", "version": 1, "packages": {}})", "packages is not a list"},
      {R"({"format": "kovasto-scan", "version": 1, "packages": [{"source": "zip", "name": "x"}]})",
       "packages[0].source \"zip\" is not a package source"},
      {R"({"format": "kovasto-scan", "version": 1, "packages": [{"source": "deb", "name": ""}]})",
       "packages[0].name is empty"},
      {R"({"format": "kovasto-scan", "version": 1, "devices": [{"type": "SYS", "name": "x"}]})",
       "devices[0].type \"SYS\" is not a device type"},
  };
  for (const auto& c : cases) {
    Scan scan;
    std::string error;
    EXPECT_FALSE(scanFromJson(c.text, &scan, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
  }
  // Members it does not know are passed over.
  Scan scan;
  std::string error;
  // Packages and devices are absent here too, so a scan may leave them out.
  EXPECT_TRUE(scanFromJson(R"({"format": "kovasto-scan", "version": 1, "future": [1], "host": {"name": "h", "x": 1}})",
                           &scan, &error))
      << error;
  EXPECT_EQ(scan.host.name, "h");
}

}  // namespace
}  // namespace kv::test
