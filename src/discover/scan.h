// What a scan of one host found, as it is carried from the host to the inventory: the host's
// identity, its operating system, its packages and its devices, and which sources answered. A
// scan is made on the host (scan_host.h), may travel as a JSON file (scan_json.h), and is
// recorded into the tables (record_scan.h). Every text is UTF-8, as the host gave it.
#pragma once

#include <string>
#include <vector>

namespace kv::discover {

struct HostIdentity {
  std::string name;           // the host name
  std::string machineId;      // /etc/machine-id
  std::string dmiUuid;        // the firmware's system UUID (root only on most hosts)
  std::string productSerial;  // the firmware's system serial number (root only)
  std::string productName;    // the firmware's product name
  std::string vendor;         // the firmware's system manufacturer
  std::string boardSerial;    // the board's serial number (root only)
  bool operator==(const HostIdentity&) const = default;
};

struct OperatingSystem {
  std::string id;       // "debian"
  std::string name;     // "Debian GNU/Linux 12 (bookworm)", the pretty name
  std::string version;  // "12"
  bool operator==(const OperatingSystem&) const = default;
};

// A package source's program-type code in the software table.
struct PackageSource {
  const char* name;  // in a scan: "deb", "rpm", "snap", "flatpak"
  const char* code;  // the program type: "DEB", ...
  const char* description;
};
const std::vector<PackageSource>& packageSources();
// The source of that name, or nullptr.
const PackageSource* packageSource(const std::string& name);

struct Package {
  std::string source;     // a packageSources() name
  std::string name;       // the package's full name
  std::string version;    // its full version
  std::string summary;    // its one-line summary
  std::string installed;  // YYYY-MM-DD, "" when the source does not tell
  bool operator==(const Package&) const = default;
};

// The device types of the hardware table a scan records.
struct DeviceType {
  const char* code;
  const char* description;
};
const std::vector<DeviceType>& deviceTypes();
// The record of the host itself that keeps its identity.
inline constexpr const char* kHostType = "SYS";

struct Device {
  std::string type;  // a deviceTypes() code other than kHostType: CPU, MEM, DSK, NIC, GPU, BRD
  std::string name;
  std::string manufacturer;
  std::string serial;       // "" when none is known; a network interface's MAC as 12 hex digits
  std::string description;  // what else tells it apart (size, slot, interface name)
  bool operator==(const Device&) const = default;
};

struct SkippedSource {
  std::string source;
  std::string reason;
  bool operator==(const SkippedSource&) const = default;
};

struct Scan {
  std::string scanned;  // local time of the scan, YYYY-MM-DDTHH:MM:SS
  std::string scanner;  // the program and version that made it
  HostIdentity host;
  OperatingSystem os;
  std::string processor;  // the first processor's model, for the system's description
  std::vector<Package> packages;
  std::vector<Device> devices;
  std::vector<std::string> sourcesUsed;
  std::vector<SkippedSource> sourcesSkipped;
  bool operator==(const Scan&) const = default;
};

}  // namespace kv::discover
