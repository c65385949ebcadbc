// Recording a scan into the inventory's tables as they are: the system, its software, its
// hardware, and the program-type and device-type codes they use, as one transaction of the
// engine, so that a kill or a full disk at any moment leaves the inventory as it was before the
// scan or with all of it. A re-scan updates the records it made before and never duplicates them.
//
// Matching. The host is the system whose identity (kept in the comments block of its SYS hardware
// record) has the scan's machine-id, then its firmware UUID, then a system whose serial is the
// scan's real serial, then the system of the scan's system number. A system found by machine-id is
// taken only when nothing else of the identity disagrees (firmware UUID, real serial, or MAC
// addresses with none in common): two hosts that claim one machine-id are a cloned image, reported
// and never merged. Software is matched by system and the full package name (kept in the comments
// block when the 25-character product name cuts it), a package in two sources by its program type
// too; hardware by system, device type and serial, or the full name when there is no real serial.
//
// Ownership. The scan owns the fields it fills: the system's serial (only a real one) and
// description, the person responsible and the first address line only when given; the product
// name, version, description and program type of software, and its purchase date as long as it is
// blank or the install date the scan put there; the device type, name, manufacturer, serial and
// description of hardware; and the block at the top of the comments. Everything else (cost, dates
// the user typed, registration, support, vendor, the user's comments below the block, the other
// address fields) is never written. What a scan no longer finds among the records it made is
// marked in their block ("Missing since") and listed, and deleted only with prune.
//
// A scan that finds no change writes nothing at all (the date of the scan in the SYS block is
// the date of the last scan that changed something).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "discover/scan.h"
#include "table/engine.h"
#include "table/status.h"

namespace kv::discover {

// The tables a scan is recorded into, open shared with every index file of the catalogue (read
// only for a dry run).
struct Inventory {
  table::Engine* engine = nullptr;
  table::WorkArea* system = nullptr;
  table::WorkArea* software = nullptr;
  table::WorkArea* hardware = nullptr;
  table::WorkArea* programTypes = nullptr;
  table::WorkArea* deviceTypes = nullptr;
  // Runs an attempt again while another station holds what it needs (a record being edited, the
  // tables' transaction lock), up to the wait the user allows.
  std::function<table::Status(const std::function<table::Status()>&)> retry;
};

// The tables in the order their transaction takes them (the last one leads).
std::vector<table::WorkArea*> transactionAreas(const Inventory& inventory);

struct RecordOptions {
  std::string system;                   // --system: the system number to use ("" the host name)
  std::optional<std::string> owner;     // --owner: the person responsible
  std::optional<std::string> location;  // --location: the first address line
  bool prune = false;                   // delete the records the scan no longer finds
  bool dryRun = false;                  // count only, write nothing
};

struct RecordSummary {
  std::string system;  // the system number recorded to
  bool newSystem = false;
  bool recorded = false;  // false: refused (see refused) or a dry run
  std::string refused;
  int added = 0, updated = 0, unchanged = 0, missing = 0;
  std::vector<std::string> missingItems;  // "softwre firefox", "hardwre NIC eth1"
  std::vector<std::string> deletedItems;  // with prune
  std::vector<std::string> notes;         // clones found, a system found under another number
  std::vector<std::string> addedCodes;    // program and device types added
};

// Records one scan. today: YYYY-MM-DD, the date missing records are marked with. A refusal (a
// clone that would be merged, no system number) is no failure: the summary tells and nothing is
// written. A failure of the tables rolls the transaction back.
table::Status recordScan(Inventory& inventory, const Scan& scan, const RecordOptions& options, const std::string& today,
                         RecordSummary* summary);

}  // namespace kv::discover
