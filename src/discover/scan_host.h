// Scanning the host: every source in turn, each optional. A source that is not installed, fails,
// hangs past its time or cannot be read is skipped and named with the reason, and the scan goes
// on with the others, so that a container with no firmware tables and no package tools but dpkg
// still gives its system, its packages and what the kernel tells of its hardware.
#pragma once

#include <cstdint>
#include <string>

#include "discover/host_probe.h"
#include "discover/scan.h"

namespace kv::discover {

struct ScanOptions {
  // Every package; otherwise only those installed on purpose (apt-mark showmanual for dpkg)
  // and no libraries or runtimes.
  bool allPackages = false;
};

// localMs: the moment of the scan in milliseconds since 1970-01-01 00:00 local time (the
// platform clock's nowMs); scanner: the program and version.
Scan scanHost(HostProbe& host, const ScanOptions& options, std::int64_t localMs, const std::string& scanner);

// YYYY-MM-DDTHH:MM:SS of a local time in milliseconds since 1970.
std::string isoLocalTime(std::int64_t localMs);

}  // namespace kv::discover
