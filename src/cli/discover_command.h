// kovasto --discover and --import-scan: the host scan recorded into the inventory of the data
// folder, written as a JSON file instead (--output FILE, "-" for standard output), or scans made
// elsewhere recorded (files, every *.json of a folder, "-" for standard input). One summary per
// scan on standard output, for a cron job to read; problems on the message stream.
//
// Exit status: 0 every scan recorded (or written); 1 a scan file that is no scan, or a scan that
// was not recorded (a cloned image); 2 the command could not run (no inventory in the folder, a
// table held past the wait, a write that failed: the inventory is then as it was).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_context.h"

namespace kv::cli {

struct DiscoverRequest {
  std::string outputFile;               // --output: write the scan here instead ("-" standard output)
  bool toFile = false;                  // --output was given
  std::vector<std::string> scanFiles;   // --import-scan
  std::string system;                   // --system
  std::optional<std::string> owner;     // --owner
  std::optional<std::string> location;  // --location
  bool allPackages = false;             // --all-packages
  bool prune = false;                   // --prune
  bool dryRun = false;                  // --dry-run
};

int runDiscover(CliContext& cx, const DiscoverRequest& request, std::ostream& out);
int runImportScan(CliContext& cx, const DiscoverRequest& request, std::istream& in, std::ostream& out);

}  // namespace kv::cli
