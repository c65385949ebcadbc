/*
 * Two fixed tables, each built at the first call of its function and handed out by reference
 * afterwards, so a pointer from packageSource() stays good while the program runs.
 */
#include "discover/scan.h"

namespace kv::discover {

const std::vector<PackageSource>& packageSources() {
  static const std::vector<PackageSource> sources = {
      {"deb", "DEB", "Package from dpkg"},
      {"rpm", "RPM", "Package from rpm"},
      {"snap", "SNP", "Snap package"},
      {"flatpak", "FPK", "Flatpak application"},
  };
  return sources;
}

// Matches exactly, case included: "deb" finds its entry, "DEB" gives nullptr.
const PackageSource* packageSource(const std::string& name) {
  for (const PackageSource& s : packageSources())
    if (name == s.name) return &s;
  return nullptr;
}

const std::vector<DeviceType>& deviceTypes() {
  static const std::vector<DeviceType> types = {
      {"CPU", "Processor"},
      {"MEM", "Memory"},
      {"DSK", "Disk"},
      {"NIC", "Network interface"},
      {"GPU", "Display adapter"},
      {"BRD", "Board"},
      {kHostType, "Host identity (kept by the scan)"},
  };
  return types;
}

}  // namespace kv::discover
