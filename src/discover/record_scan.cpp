// The recording runs in two halves: a plan, made from reads only (what is added, what changes,
// what is missing), and its application inside the transaction. A dry run makes the plan alone.
// Everything the plan compares is in the tables' own form: the scan's UTF-8 texts are turned into
// code page 437 first, and a field is compared by the bytes it would store, so a value that is cut
// or padded by its field compares equal to itself and an unchanged record is never written.
//
// Cost. The records of the scanned system are reached through the index files that begin with the
// system number (softwre0, hardwre0), so recording a scan reads its own system's records and not
// the inventory's; only the identities of the other hosts (the SYS hardware records) are read in
// one pass over the hardware table, and only when the system of the scan's own number does not
// carry the scan's machine-id.
#include "discover/record_scan.h"

#include <algorithm>
#include <map>
#include <set>

#include "discover/comments_block.h"
#include "discover/fake_values.h"
#include "platform/cp437.h"
#include "table/field.h"
#include "values/date.h"

namespace kv::discover {

using table::Status;
using table::WorkArea;
using values::Value;

namespace {

std::string cp(const std::string& utf8) { return platform::utf8ToCp437(utf8); }

std::string trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string padded(const std::string& s, std::size_t width) {
  std::string out = s.substr(0, std::min(s.size(), width));
  out.resize(width, ' ');
  return out;
}

Value dateValue(const std::string& iso) {
  if (iso.size() != 10) return Value(values::Date());
  const auto d = values::Date::fromYmd(std::atoi(iso.substr(0, 4).c_str()), std::atoi(iso.substr(5, 2).c_str()),
                                       std::atoi(iso.substr(8, 2).c_str()));
  return Value(d ? *d : values::Date());
}

// One field the scan owns and the value it wants there.
struct Owned {
  std::string field;  // in capitals
  Value value;
};

// A record of the table as read: its number, stored bytes of the owned fields, its comments.
struct Row {
  std::uint32_t recno = 0;
  std::map<std::string, std::string> stored;  // field -> stored bytes
  Comments comments;
  bool claimed = false;
};

// What is to happen to one record.
struct Action {
  enum Kind { Add, Update, Keep, Delete } kind = Keep;
  std::uint32_t recno = 0;
  std::vector<Owned> fields;
  std::optional<std::string> comments;  // the new memo text, when it changes
  bool missing = false;                 // a row the scan no longer finds
};

struct TablePlan {
  WorkArea* area = nullptr;
  std::vector<Action> actions;
};

// What the recorded rows of one system hold, read through the index that begins with sys_no.
Status readRows(WorkArea& area, const std::string& sysNo, const std::vector<std::string>& fields, bool memo,
                std::vector<Row>* out) {
  if (Status s = area.setOrder(1); !s) return s;
  const std::string key = padded(sysNo, 15);
  if (Status s = area.seek(key, table::SeekMode::Partial); !s) return s;
  const int sysField = area.fieldIndex("SYS_NO");
  std::vector<int> idx;
  for (const std::string& f : fields) idx.push_back(area.fieldIndex(f));
  while (!area.eof()) {
    if (table::upperAscii(trim(area.stored(sysField))) != sysNo) break;
    Row r;
    r.recno = area.recno();
    for (std::size_t i = 0; i < fields.size(); ++i) r.stored[fields[i]] = std::string(area.stored(idx[i]));
    if (memo) {
      Value text;
      if (Status s = area.get("COMMENTS", &text); !s) return s;
      r.comments = splitComments(text.text());
    }
    out->push_back(std::move(r));
    if (Status s = area.skip(1); !s) return s;
  }
  return Status::success();
}

// Whether the wanted values differ from what the row stores.
bool differs(const WorkArea& area, const Row& row, const std::vector<Owned>& fields) {
  for (const Owned& o : fields) {
    const table::FieldDef& f = area.fields()[static_cast<std::size_t>(area.fieldIndex(o.field))];
    auto it = row.stored.find(o.field);
    if (it == row.stored.end() || it->second != table::encodeField(f, o.value)) return true;
  }
  return false;
}

// The action for a row the scan found again: update when a field or the block changed.
Action updateOf(const WorkArea& area, const Row& row, std::vector<Owned> fields, const BlockLines& block) {
  Action a;
  a.recno = row.recno;
  const std::string memo = joinComments(block, row.comments.user);
  const std::string before =
      row.comments.hasBlock ? joinComments(row.comments.block, row.comments.user) : row.comments.user;
  const bool memoChanged = memo != before;
  if (memoChanged) a.comments = memo;
  a.kind = differs(area, row, fields) || memoChanged ? Action::Update : Action::Keep;
  a.fields = std::move(fields);
  return a;
}

Action addOf(std::vector<Owned> fields, const BlockLines& block) {
  Action a;
  a.kind = Action::Add;
  a.fields = std::move(fields);
  if (!block.empty()) a.comments = joinComments(block, "");
  return a;
}

// A row the scan made before and no longer finds.
Action missingOf(const Row& row, const std::string& today, bool prune) {
  Action a;
  a.recno = row.recno;
  a.missing = true;
  if (prune) {
    a.kind = Action::Delete;
    return a;
  }
  if (!blockValue(row.comments.block, "Missing since").empty()) return a;  // marked before
  BlockLines block = row.comments.block;
  block.emplace_back("Missing since", today);
  a.kind = Action::Update;
  a.comments = joinComments(block, row.comments.user);
  return a;
}

// --- the host's identity ----------------------------------------------------------------------------

struct Identity {
  std::string sysNo;
  std::string machineId, dmiUuid, serial;
  std::set<std::string> macs;
};

Identity identityOf(const std::string& sysNo, const BlockLines& block) {
  Identity id;
  id.sysNo = sysNo;
  id.machineId = blockValue(block, "Machine-id");
  id.dmiUuid = blockValue(block, "DMI UUID");
  id.serial = blockValue(block, "Product serial");
  const std::string macs = blockValue(block, "MAC");
  for (std::size_t at = 0; at < macs.size();) {
    const std::size_t comma = macs.find(", ", at);
    const std::string one = macs.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (!one.empty()) id.macs.insert(one);
    if (comma == std::string::npos) break;
    at = comma + 2;
  }
  return id;
}

// Whether two identities are of two different hosts, whatever their machine-ids say.
bool disagree(const Identity& a, const Identity& b) {
  if (!a.dmiUuid.empty() && !b.dmiUuid.empty() && lowerAscii(a.dmiUuid) != lowerAscii(b.dmiUuid)) return true;
  if (!a.serial.empty() && !b.serial.empty() && a.serial != b.serial) return true;
  if (!a.macs.empty() && !b.macs.empty()) {
    for (const std::string& m : a.macs)
      if (b.macs.count(m)) return false;
    return true;
  }
  return false;
}

// The identities of every host on file, from their SYS records.
Status readIdentities(WorkArea& hardware, std::vector<Identity>* out) {
  return hardware.scanVisible([&](std::uint32_t, const values::FieldSource& rec) {
    auto type = rec.field("DTYPE");
    if (!type || table::upperAscii(trim(type->text())) != kHostType) return true;
    auto sysNo = rec.field("SYS_NO");
    auto memo = rec.field("COMMENTS");
    const Comments c = splitComments(memo ? memo->text() : std::string());
    out->push_back(identityOf(table::upperAscii(trim(sysNo ? sysNo->text() : std::string())), c.block));
    return true;
  });
}

// Whether a system of that number is on file (system01 is UPPER(sys_no)).
Status systemRecord(WorkArea& system, const std::string& sysNo, std::uint32_t* recno) {
  *recno = 0;
  if (Status s = system.setOrder(1); !s) return s;
  if (Status s = system.seek(padded(sysNo, 15), table::SeekMode::Exact); !s) return s;
  if (system.found()) *recno = system.recno();
  return Status::success();
}

// Finds the system the scan is of; "" in *matched for a new one. *refused when it may not be
// recorded.
Status matchHost(Inventory& inv, const Identity& scanned, RecordSummary* summary, std::string* matched,
                 std::string* refused) {
  matched->clear();
  const std::string& own = scanned.sysNo;
  // The usual case: the system of the host's own number carries its machine-id.
  {
    std::vector<Row> rows;
    if (Status s = readRows(*inv.hardware, own, {"DTYPE"}, true, &rows); !s) return s;
    for (const Row& r : rows) {
      if (table::upperAscii(trim(r.stored.at("DTYPE"))) != kHostType) continue;
      const Identity id = identityOf(own, r.comments.block);
      if (!scanned.machineId.empty() && id.machineId == scanned.machineId && !disagree(id, scanned)) {
        *matched = own;
        return Status::success();
      }
    }
  }
  std::vector<Identity> known;
  if (Status s = readIdentities(*inv.hardware, &known); !s) return s;
  std::set<std::string> claimants;  // systems that claim the machine-id but are other hosts
  if (!scanned.machineId.empty()) {
    for (const Identity& k : known) {
      if (k.machineId != scanned.machineId) continue;
      if (!disagree(k, scanned)) {
        *matched = k.sysNo;
        break;
      }
      claimants.insert(k.sysNo);
    }
    for (const std::string& c : claimants)
      summary->notes.push_back("system " + c + " has the same machine-id " + scanned.machineId +
                               " but is another host (a cloned image?): not merged");
  }
  if (matched->empty() && !scanned.dmiUuid.empty()) {
    for (const Identity& k : known)
      if (!claimants.count(k.sysNo) && lowerAscii(k.dmiUuid) == lowerAscii(scanned.dmiUuid)) {
        *matched = k.sysNo;
        break;
      }
  }
  if (matched->empty() && !scanned.serial.empty()) {
    // system02 is UPPER(sys_ser).
    WorkArea& system = *inv.system;
    if (Status s = system.setOrder(2); !s) return s;
    if (Status s = system.seek(padded(table::upperAscii(scanned.serial), 15), table::SeekMode::Exact); !s) return s;
    if (system.found()) {
      const std::string no = table::upperAscii(trim(system.stored(system.fieldIndex("SYS_NO"))));
      if (!claimants.count(no)) *matched = no;
    }
  }
  if (matched->empty()) {
    std::uint32_t recno = 0;
    if (Status s = systemRecord(*inv.system, own, &recno); !s) return s;
    if (recno) {
      bool other = claimants.count(own) > 0;
      for (const Identity& k : known)
        if (k.sysNo == own && disagree(k, scanned)) other = true;
      if (other) {
        *refused = "system " + own + " on file is another host; give the scan its own number with --system";
        return Status::success();
      }
      *matched = own;
    }
  }
  if (!matched->empty() && *matched != own)
    summary->notes.push_back("recorded as system " + *matched + ", found by the host's identity (the scan names it " +
                             own + ")");
  return Status::success();
}

// --- the plan -----------------------------------------------------------------------------------------

struct Plan {
  std::string sysNo;
  bool newSystem = false;
  TablePlan system, software, hardware, programTypes, deviceTypes;
  std::size_t hostAction = 0;  // the SYS record's action in hardware.actions
  std::string hostStamped;     // its memo text with this scan's moment
  RecordSummary* summary = nullptr;
};

std::string fullSysNo(const Scan& scan, const RecordOptions& options) {
  const std::string name = options.system.empty() ? scan.host.name : options.system;
  return table::upperAscii(trim(cp(name)));
}

// The code records a scan needs and the table lacks.
Status planCodes(WorkArea& area, const char* field, const std::vector<std::pair<std::string, std::string>>& codes,
                 TablePlan* plan, RecordSummary* summary) {
  plan->area = &area;
  if (Status s = area.setOrder(1); !s) return s;
  for (const auto& [code, description] : codes) {
    if (Status s = area.seek(padded(code, 3), table::SeekMode::Exact); !s) return s;
    if (area.found()) continue;
    plan->actions.push_back(addOf({{field, Value(code)}, {"TDESC", Value(description)}}, {}));
    summary->addedCodes.push_back(code);
  }
  return Status::success();
}

BlockLines identityBlock(const Scan& scan, const std::string& fullName) {
  BlockLines b;
  auto line = [&](const char* key, const std::string& value) {
    if (!value.empty()) b.emplace_back(key, cp(value));
  };
  line("Host name", scan.host.name);
  if (fullName.size() > 15) b.emplace_back("System number", fullName);
  line("Machine-id", scan.host.machineId);
  if (!isFakeUuid(scan.host.dmiUuid)) line("DMI UUID", scan.host.dmiUuid);
  if (!isFakeSerial(scan.host.productSerial)) line("Product serial", scan.host.productSerial);
  if (!isFakeSerial(scan.host.boardSerial)) line("Board serial", scan.host.boardSerial);
  std::vector<std::string> macs;
  for (const Device& d : scan.devices)
    if (d.type == "NIC" && !d.serial.empty()) macs.push_back(d.serial);
  std::sort(macs.begin(), macs.end());
  macs.erase(std::unique(macs.begin(), macs.end()), macs.end());
  std::string joined;
  for (const std::string& m : macs) joined += (joined.empty() ? "" : ", ") + m;
  line("MAC", joined);
  line("Operating system", scan.os.name);
  line("Processor", scan.processor);
  std::string used;
  for (const std::string& s : scan.sourcesUsed) used += (used.empty() ? "" : ", ") + s;
  line("Sources", used);
  std::string skipped;
  for (const SkippedSource& s : scan.sourcesSkipped) skipped += (skipped.empty() ? "" : ", ") + s.source;
  line("Skipped", skipped);
  return b;
}

Status planSystem(Inventory& inv, const Scan& scan, const RecordOptions& options, Plan* plan) {
  WorkArea& area = *inv.system;
  plan->system.area = &area;
  std::vector<Owned> fields;
  if (!isFakeSerial(scan.host.productSerial)) fields.push_back({"SYS_SER", Value(cp(scan.host.productSerial))});
  std::string desc = scan.os.name;
  if (!scan.processor.empty()) desc += (desc.empty() ? "" : ", ") + scan.processor;
  fields.push_back({"DESC", Value(cp(desc))});
  if (options.owner) fields.push_back({"NAME", Value(cp(*options.owner))});
  if (options.location) fields.push_back({"ADDRESS1", Value(cp(*options.location))});
  std::uint32_t recno = 0;
  if (Status s = systemRecord(area, plan->sysNo, &recno); !s) return s;
  if (!recno) {
    plan->newSystem = true;
    fields.insert(fields.begin(), {"SYS_NO", Value(plan->sysNo)});
    plan->system.actions.push_back(addOf(std::move(fields), {}));
    return Status::success();
  }
  Row row;
  row.recno = recno;
  for (const Owned& o : fields) row.stored[o.field] = std::string(area.stored(area.fieldIndex(o.field)));
  plan->system.actions.push_back(updateOf(area, row, std::move(fields), {}));
  return Status::success();
}

Status planSoftware(Inventory& inv, const Scan& scan, const std::string& today, const RecordOptions& options,
                    Plan* plan) {
  WorkArea& area = *inv.software;
  plan->software.area = &area;
  const std::vector<std::string> owned = {"PRODNAME", "PVERSION", "DESC", "PTYPE", "DTPURCH"};
  std::vector<Row> rows;
  // (Also for a new system: records typed under its number before it existed are found.)
  if (Status s = readRows(area, plan->sysNo, owned, true, &rows); !s) return s;
  std::multimap<std::string, std::size_t> byName;  // the full package name in small letters
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string name = blockValue(rows[i].comments.block, "Package");
    if (name.empty()) name = trim(rows[i].stored["PRODNAME"]);
    byName.emplace(lowerAscii(name), i);
  }
  auto isSourceCode = [](const std::string& code) {
    for (const PackageSource& s : packageSources())
      if (code == s.code) return true;
    return false;
  };
  for (const Package& p : scan.packages) {
    const PackageSource* source = packageSource(p.source);
    if (!source) continue;
    const std::string name = cp(p.name);
    // A row of this name: of the same source first, else one typed by hand.
    Row* match = nullptr;
    auto [from, to] = byName.equal_range(lowerAscii(name));
    for (auto it = from; it != to && !match; ++it) {
      Row& r = rows[it->second];
      if (!r.claimed && trim(r.stored["PTYPE"]) == source->code) match = &r;
    }
    for (auto it = from; it != to && !match; ++it) {
      Row& r = rows[it->second];
      if (!r.claimed && !isSourceCode(trim(r.stored["PTYPE"]))) match = &r;
    }
    BlockLines block = {{"Package", name}, {"Version", cp(p.version)}, {"Source", p.source}};
    if (!p.installed.empty()) block.emplace_back("Installed", p.installed);
    std::vector<Owned> fields = {{"PRODNAME", Value(name)},
                                 {"PVERSION", Value(cp(p.version))},
                                 {"DESC", Value(cp(p.summary))},
                                 {"PTYPE", Value(std::string(source->code))}};
    if (!match) {
      fields.push_back({"SYS_NO", Value(plan->sysNo)});
      fields.push_back({"SWTYPE", Value(std::string("U"))});
      if (!p.installed.empty()) fields.push_back({"DTPURCH", dateValue(p.installed)});
      plan->software.actions.push_back(addOf(std::move(fields), block));
      continue;
    }
    match->claimed = true;
    // The purchase date is the scan's while it is blank or the install date the scan put there.
    const std::string stored = match->stored["DTPURCH"];
    const std::string before = blockValue(match->comments.block, "Installed");
    const std::string beforeStored =
        before.size() == 10 ? before.substr(0, 4) + before.substr(5, 2) + before.substr(8, 2) : "";
    if (!p.installed.empty() && (trim(stored).empty() || stored == beforeStored))
      fields.push_back({"DTPURCH", dateValue(p.installed)});
    plan->software.actions.push_back(updateOf(area, *match, std::move(fields), block));
  }
  for (const Row& r : rows) {
    if (r.claimed || !r.comments.hasBlock) continue;
    const std::string name = blockValue(r.comments.block, "Package");
    plan->summary->missingItems.push_back("softwre " + (name.empty() ? trim(r.stored.at("PRODNAME")) : name));
    plan->software.actions.push_back(missingOf(r, today, options.prune));
  }
  return Status::success();
}

Status planHardware(Inventory& inv, const Scan& scan, const std::string& today, const RecordOptions& options,
                    Plan* plan) {
  WorkArea& area = *inv.hardware;
  plan->hardware.area = &area;
  const std::vector<std::string> owned = {"DTYPE", "PRODNAME", "MFGR", "SER_NO", "DESC"};
  std::vector<Row> rows;
  // (Also for a new system: records typed under its number before it existed are found.)
  if (Status s = readRows(area, plan->sysNo, owned, true, &rows); !s) return s;
  // Keys: type and real serial, or type and full name.
  std::multimap<std::string, std::size_t> byKey;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string type = table::upperAscii(trim(rows[i].stored["DTYPE"]));
    if (type == kHostType) {
      byKey.emplace(type, i);
      continue;
    }
    std::string serial = blockValue(rows[i].comments.block, "Serial");
    if (serial.empty()) serial = trim(rows[i].stored["SER_NO"]);
    std::string name = blockValue(rows[i].comments.block, "Name");
    if (name.empty()) name = trim(rows[i].stored["PRODNAME"]);
    if (!isFakeSerial(serial)) byKey.emplace(type + "|S|" + serial, i);
    byKey.emplace(type + "|N|" + lowerAscii(name), i);
  }
  auto claim = [&](const std::string& key) -> Row* {
    auto [from, to] = byKey.equal_range(key);
    for (auto it = from; it != to; ++it)
      if (!rows[it->second].claimed) return &rows[it->second];
    return nullptr;
  };

  // The devices, then the host's own record.
  std::vector<Device> devices = scan.devices;
  Device host;
  host.type = kHostType;
  host.name = scan.host.productName.empty() ? "Host " + scan.host.name : scan.host.productName;
  host.manufacturer = scan.host.vendor;
  host.serial = scan.host.productSerial;
  host.description = "Host identity kept by the scan";
  devices.push_back(host);
  for (const Device& d : devices) {
    const bool isHost = d.type == kHostType;
    const std::string serial = isFakeSerial(d.serial) ? std::string() : cp(d.serial);
    const std::string name = cp(d.name);
    Row* match = isHost ? claim(kHostType) : nullptr;
    if (!isHost && !serial.empty()) match = claim(d.type + "|S|" + serial);
    if (!isHost && !match) match = claim(d.type + "|N|" + lowerAscii(name));
    BlockLines block;
    if (isHost) {
      block = identityBlock(scan, fullSysNo(scan, options));
    } else {
      block = {{"Name", name}};
      if (!serial.empty()) block.emplace_back("Serial", serial);
      if (!d.manufacturer.empty()) block.emplace_back("Manufacturer", cp(d.manufacturer));
      if (!d.description.empty()) block.emplace_back("Description", cp(d.description));
    }
    std::vector<Owned> fields = {{"DTYPE", Value(d.type)},
                                 {"PRODNAME", Value(name)},
                                 {"MFGR", Value(cp(d.manufacturer))},
                                 {"SER_NO", Value(serial)},
                                 {"DESC", Value(cp(d.description))}};
    if (isHost) {
      // The moment of the scan is kept from the block on file, so that a scan finding no change
      // writes nothing; it is set below when something changed.
      BlockLines stamped = block;
      stamped.emplace_back("Scanned", scan.scanned);
      plan->hostStamped = joinComments(stamped, match ? match->comments.user : std::string());
      block.emplace_back("Scanned", match ? blockValue(match->comments.block, "Scanned") : scan.scanned);
      plan->hostAction = plan->hardware.actions.size();
    }
    if (!match) {
      fields.push_back({"SYS_NO", Value(plan->sysNo)});
      plan->hardware.actions.push_back(addOf(std::move(fields), block));
      continue;
    }
    match->claimed = true;
    plan->hardware.actions.push_back(updateOf(area, *match, std::move(fields), block));
  }
  for (const Row& r : rows) {
    if (r.claimed || !r.comments.hasBlock) continue;
    std::string name = blockValue(r.comments.block, "Name");
    if (name.empty()) name = trim(r.stored.at("PRODNAME"));
    plan->summary->missingItems.push_back("hardwre " + trim(r.stored.at("DTYPE")) + " " + name);
    plan->hardware.actions.push_back(missingOf(r, today, options.prune));
  }
  return Status::success();
}

// The stored form of a new record: every field blank but the given ones, memo texts apart.
WorkArea::StoredRecord storedRecord(const WorkArea& area, const Action& a) {
  WorkArea::StoredRecord rec;
  rec.bytes = " ";
  for (const table::FieldDef& f : area.fields()) rec.bytes += std::string(static_cast<std::size_t>(f.width), ' ');
  for (const Owned& o : a.fields) {
    const int i = area.fieldIndex(o.field);
    const table::FieldDef& f = area.fields()[static_cast<std::size_t>(i)];
    std::size_t offset = 1;
    for (int k = 0; k < i; ++k) offset += static_cast<std::size_t>(area.fields()[static_cast<std::size_t>(k)].width);
    rec.bytes.replace(offset, static_cast<std::size_t>(f.width), table::encodeField(f, o.value));
  }
  if (a.comments) rec.memos.emplace_back(area.fieldIndex("COMMENTS"), *a.comments);
  return rec;
}

// The lock of every record the plan changes, as the screens take it before they write: a record a
// user is editing now is waited for, and never written under them. All of them are taken before
// anything is written, so that giving up on one leaves nothing to undo.
Status lockAll(Inventory& inv, const TablePlan& plan) {
  WorkArea& area = *plan.area;
  for (const Action& a : plan.actions) {
    if (a.kind != Action::Update && a.kind != Action::Delete) continue;
    if (Status s = area.goTo(a.recno); !s) return s;
    if (Status s = inv.retry([&] { return area.lockRecord(); }); !s) return s;
  }
  return Status::success();
}

Status apply(TablePlan& plan) {
  WorkArea& area = *plan.area;
  std::vector<WorkArea::StoredRecord> added;
  for (const Action& a : plan.actions) {
    if (a.kind == Action::Keep) continue;
    if (a.kind == Action::Add) {
      added.push_back(storedRecord(area, a));
      continue;
    }
    if (Status s = area.goTo(a.recno); !s) return s;
    if (Status s = area.lockRecord(); !s) return s;  // held since lockAll()
    if (a.kind == Action::Delete) {
      if (Status s = area.markDeleted(); !s) return s;
      continue;
    }
    for (const Owned& o : a.fields)
      if (Status s = area.put(o.field, o.value); !s) return s;
    if (a.comments)
      if (Status s = area.put("COMMENTS", Value(*a.comments)); !s) return s;
    if (Status s = area.write(); !s) return s;
  }
  if (!added.empty()) return area.appendStoredMany(added);
  return Status::success();
}

void count(const TablePlan& plan, RecordSummary* summary) {
  for (const Action& a : plan.actions) {
    if (a.missing) continue;  // counted as missing
    if (a.kind == Action::Add) ++summary->added;
    if (a.kind == Action::Update) ++summary->updated;
    if (a.kind == Action::Keep) ++summary->unchanged;
  }
}

}  // namespace

std::vector<WorkArea*> transactionAreas(const Inventory& inventory) {
  return {inventory.programTypes, inventory.deviceTypes, inventory.system, inventory.hardware, inventory.software};
}

Status recordScan(Inventory& inv, const Scan& scan, const RecordOptions& options, const std::string& today,
                  RecordSummary* summary) {
  *summary = RecordSummary();
  const std::string full = fullSysNo(scan, options);
  if (full.empty()) {
    summary->refused = "the scan names no host; give the system number with --system";
    return Status::success();
  }
  Identity scanned;
  scanned.sysNo = full.substr(0, 15);
  scanned.machineId = cp(scan.host.machineId);
  if (!isFakeUuid(scan.host.dmiUuid)) scanned.dmiUuid = cp(scan.host.dmiUuid);
  if (!isFakeSerial(scan.host.productSerial)) scanned.serial = cp(scan.host.productSerial);
  for (const Device& d : scan.devices)
    if (d.type == "NIC" && !d.serial.empty()) scanned.macs.insert(d.serial);

  // The plan is made from reads alone first; a scan that changes nothing ends there, having
  // written nothing (not even a journal). Otherwise it is made again inside the transaction, whose
  // locks keep other stations' changes out until the commit, and applied.
  const std::vector<WorkArea*> areas = transactionAreas(inv);
  Plan plan;
  auto makePlan = [&](bool* changed) -> Status {
    *summary = RecordSummary();
    plan = Plan();
    plan.summary = summary;
    std::string matched, refused;
    if (Status s = matchHost(inv, scanned, summary, &matched, &refused); !s) return s;
    if (!refused.empty()) {
      summary->refused = refused;
      summary->system = scanned.sysNo;
      *changed = false;
      return Status::success();
    }
    plan.sysNo = matched.empty() ? scanned.sysNo : matched;
    summary->system = plan.sysNo;
    std::vector<std::pair<std::string, std::string>> programCodes, deviceCodes;
    for (const PackageSource& s : packageSources())
      if (std::any_of(scan.packages.begin(), scan.packages.end(), [&](const Package& p) { return p.source == s.name; }))
        programCodes.emplace_back(s.code, s.description);
    for (const DeviceType& t : deviceTypes())
      if (t.code == std::string(kHostType) ||
          std::any_of(scan.devices.begin(), scan.devices.end(), [&](const Device& d) { return d.type == t.code; }))
        deviceCodes.emplace_back(t.code, t.description);
    if (Status s = planCodes(*inv.programTypes, "MTYPE", programCodes, &plan.programTypes, summary); !s) return s;
    if (Status s = planCodes(*inv.deviceTypes, "HTYPE", deviceCodes, &plan.deviceTypes, summary); !s) return s;
    if (Status s = planSystem(inv, scan, options, &plan); !s) return s;
    if (Status s = planSoftware(inv, scan, today, options, &plan); !s) return s;
    if (Status s = planHardware(inv, scan, today, options, &plan); !s) return s;
    summary->newSystem = plan.newSystem;
    for (const TablePlan* t : {&plan.system, &plan.software, &plan.hardware}) count(*t, summary);
    if (options.prune) std::swap(summary->deletedItems, summary->missingItems);
    summary->missing = static_cast<int>(summary->missingItems.size() + summary->deletedItems.size());
    *changed = false;
    for (const TablePlan* t : {&plan.programTypes, &plan.deviceTypes, &plan.system, &plan.software, &plan.hardware})
      for (const Action& a : t->actions) *changed = *changed || a.kind != Action::Keep;
    if (*changed) {
      // The host record carries the moment of the last scan that changed something.
      Action& host = plan.hardware.actions[plan.hostAction];
      if (host.kind == Action::Keep) {
        --summary->unchanged;
        ++summary->updated;
        host.kind = Action::Update;
      }
      host.comments = plan.hostStamped;
    }
    return Status::success();
  };

  bool changed = false;
  if (Status s = makePlan(&changed); !s) return s;
  if (options.dryRun || !changed) {
    summary->recorded = !options.dryRun && summary->refused.empty();
    return Status::success();
  }
  if (Status s = inv.retry([&] { return inv.engine->beginTransaction(areas); }); !s) return s;
  auto fail = [&](const Status& s) {
    (void)inv.engine->rollback(areas);
    return s;
  };
  if (Status s = makePlan(&changed); !s) return fail(s);
  if (!changed) {
    (void)inv.engine->rollback(areas);
    summary->recorded = summary->refused.empty();
    return Status::success();
  }
  const std::initializer_list<TablePlan*> tables = {&plan.programTypes, &plan.deviceTypes, &plan.system, &plan.hardware,
                                                    &plan.software};
  for (TablePlan* t : tables)
    if (Status s = lockAll(inv, *t); !s) return fail(s);
  for (TablePlan* t : tables)
    if (Status s = apply(*t); !s) return fail(s);
  bool committed = false;
  Status s = inv.engine->commit(areas, &committed);
  summary->recorded = committed;
  return s;
}

}  // namespace kv::discover
