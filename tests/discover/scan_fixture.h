// The scans the recording tests carry into an inventory: one host with a few packages and
// devices, written as scan files beside the data folder and recorded by the program itself.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "discover/scan.h"
#include "discover/scan_json.h"
#include "support/cli_run.h"

namespace kv::test {

inline discover::Scan hostScan(const std::string& name = "web1", const std::string& machineId = "machine-0001",
                               const std::string& mac = "02FC00000001") {
  discover::Scan s;
  s.scanned = "2027-01-02T10:00:00";
  s.scanner = "kovasto test";
  s.host.name = name;
  s.host.machineId = machineId;
  s.os = {"debian", "Debian GNU/Linux 12 (bookworm)", "12"};
  s.processor = "Test CPU 3000";
  s.packages = {
      {"deb", "bash", "5.2.15-2+b2", "GNU Bourne Again SHell", "2026-05-01"},
      {"deb", "a-package-with-a-rather-long-name", "1.2.3", "A package whose name is longer than the field", ""},
      {"snap", "firefox", "116.0-2", "", ""},
  };
  s.devices = {
      {"CPU", "Test CPU 3000", "Intel", "", "4 threads"},
      {"NIC", "eth0", "", mac, "eth0"},
      {"DSK", "Samsung SSD 860", "Samsung", "S3Z9NB0K123456A", "sda, 512 GB"},
  };
  s.sourcesUsed = {"dpkg", "snap", "cpuinfo", "ip", "lsblk"};
  s.sourcesSkipped = {{"rpm", "rpm is not installed"}};
  return s;
}

// Writes each scan to a file beside the data folder (not in it: the checks of "nothing changed"
// look at the folder) and records them all with --import-scan and the extra options.
inline RunResult recordScans(DataFixture& f, const std::vector<discover::Scan>& scans,
                             const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"--data", folderOf(f), "--wait", "0", "--import-scan"};
  std::vector<std::string> files;
  for (std::size_t i = 0; i < scans.size(); ++i) {
    const std::string path = f.sh.folder.path().parent_path().string() + "/" + std::to_string(::getpid()) + "_scan" +
                             std::to_string(i) + ".json";
    writeWhole(path, discover::scanToJson(scans[i]));
    files.push_back(path);
  }
  args.insert(args.end(), files.begin(), files.end());
  args.insert(args.end(), extra.begin(), extra.end());
  RunResult r = runKovasto(args);
  for (const std::string& path : files) ::unlink(path.c_str());
  return r;
}

}  // namespace kv::test
