// The hardware sources. lshw gives the whole device tree when it is installed; without it the
// kernel's own files and the small tools every host has give the processors, the memory, the
// disks, the network interfaces and (with lspci) the display adapters. A device's name is what
// the tool calls its product; what tells two alike apart goes into the description.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "discover/source_parsers.h"
#include "discover/text_lines.h"
#include "values/text_case.h"

namespace kv::discover {

using nlohmann::json;

namespace {

// Reads a member as text, whichever way the tool wrote it: strings are trimmed, whole numbers
// become their decimal digits. A missing key, null, a fraction, a boolean or a nested value gives
// empty text, so callers test only for empty.
std::string textOf(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return {};
  if (it->is_string()) return trimmed(it->get<std::string>());
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return {};
}

// Takes a number or a number in quotes. Text that does not begin with a number counts as 0, as
// does a missing key, and sizeText turns 0 into empty text.
double numberOf(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) return std::atof(it->get<std::string>().c_str());
  return 0;
}

// The separator appears only between two filled texts, so a disk of unknown size is described by
// its device name alone.
std::string joined(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + ", " + b;
}

// Visits a node before its children, so outer nodes fill the host's identity first and devices are
// listed in the order of the tree.
void walkLshw(const json& node, HostIdentity* host, std::vector<Device>* out) {
  if (!node.is_object()) return;
  const std::string cls = textOf(node, "class"), id = textOf(node, "id");
  Device d;
  d.name = textOf(node, "product");
  d.manufacturer = textOf(node, "vendor");
  d.serial = textOf(node, "serial");
  // A system node that names a product closes this branch to later ones; one without a product
  // leaves it open.
  if (cls == "system" && host->productName.empty()) {
    host->productName = d.name;
    host->vendor = d.manufacturer;
    host->productSerial = d.serial;
  } else if (cls == "bus" && id.rfind("core", 0) == 0) {
    // The prefix test takes "core" as well as numbered ids such as "core:0". The board becomes a
    // device of its own, and the first board serial that is not empty is also kept for the host.
    d.type = "BRD";
    if (host->boardSerial.empty()) host->boardSerial = d.serial;
  } else if (cls == "processor") {
    d.type = "CPU";
    d.description = textOf(node, "slot");
  } else if (cls == "memory" && id == "memory") {
    // The id must match exactly: other nodes of class memory, such as caches and single banks,
    // have other ids and would be listed beside the total.
    d.type = "MEM";
    d.name = "Memory " + sizeText(numberOf(node, "size"), true);
    d.description = textOf(node, "description");
  } else if (cls == "disk" && id.rfind("disk", 0) == 0) {
    d.type = "DSK";
    d.description = joined(textOf(node, "logicalname"), sizeText(numberOf(node, "size"), false));
  } else if (cls == "network") {
    d.type = "NIC";
    d.serial = macSerial(d.serial);
    d.description = textOf(node, "logicalname");
    if (d.name.empty()) d.name = d.description;
  } else if (cls == "display") {
    d.type = "GPU";
    d.description = textOf(node, "businfo");
  }
  // Nodes of other classes have no type and add nothing. A network interface needs a usable
  // hardware address, while other devices are kept without a serial.
  if (!d.type.empty() && !(d.type == "NIC" && d.serial.empty())) {
    if (d.name.empty()) d.name = textOf(node, "description");
    out->push_back(std::move(d));
  }
  // Children are walked even when the node itself was not kept, because devices hang below buses
  // and bridges that are not listed.
  if (auto children = node.find("children"); children != node.end() && children->is_array())
    for (const json& child : *children) walkLshw(child, host, out);
}

std::string cpuMaker(const std::string& vendorId) {
  if (vendorId == "GenuineIntel") return "Intel";
  if (vendorId == "AuthenticAMD") return "AMD";
  return vendorId;
}

}  // namespace

// Brings an address to one form, 12 capital hex digits without separators: "00:1a:2b:3c:4d:5e"
// becomes "001A2B3C4D5E". The recording compares these texts exactly, so each source has to pass
// through here. Other characters, another length or all zeros give empty text.
std::string macSerial(const std::string& address) {
  std::string hex;
  for (char c : address) {
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += values::upperAscii(c);
    else if (c != ':' && c != '-' && c != '.') return {};
  }
  if (hex.size() != 12 || hex == "000000000000") return {};
  return hex;
}

// Divides down to the largest fitting unit: 1536 in binary gives "1.5 KiB", 500107862016 in
// decimal gives "500 GB". Zero or less gives empty text.
std::string sizeText(double bytes, bool binary) {
  if (bytes <= 0) return {};
  static const char* const kDecimal[] = {"B", "kB", "MB", "GB", "TB", "PB"};
  static const char* const kBinary[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
  const double step = binary ? 1024.0 : 1000.0;
  int unit = 0;
  // The limit of 5 is the last index of both unit tables; anything larger stays in that unit.
  while (bytes >= step && unit < 5) {
    bytes /= step;
    ++unit;
  }
  char text[32];
  // A decimal is shown only below 100 and only when it would not round to a whole number: 1.5
  // keeps it, 8.04 prints as 8.
  if (bytes < 100 && std::fabs(bytes - std::round(bytes)) >= 0.05)
    std::snprintf(text, sizeof text, "%.1f %s", bytes, binary ? kBinary[unit] : kDecimal[unit]);
  else std::snprintf(text, sizeof text, "%.0f %s", bytes, binary ? kBinary[unit] : kDecimal[unit]);
  return text;
}

std::vector<Device> parseLshw(const std::string& out, HostIdentity* host, bool* ok) {
  std::vector<Device> devices;
  // With exceptions turned off, malformed text yields a discarded value instead of a throw, and
  // *ok becomes false with the host left untouched.
  const json doc = json::parse(out, nullptr, false);
  *ok = !doc.is_discarded() && (doc.is_object() || doc.is_array());
  if (!*ok) return devices;
  if (doc.is_array())
    for (const json& top : doc) walkLshw(top, host, &devices);
  else walkLshw(doc, host, &devices);
  return devices;
}

std::vector<Device> parseCpuinfo(const std::string& text) {
  // One block per logical processor; the processors of one physical package share its id.
  struct Package {
    std::string model, vendor;
    int threads = 0;
  };
  // Keyed by the id as text, so packages come out in text order, "10" before "2".
  std::map<std::string, Package> packages;
  // Blocks without a "physical id" line all count towards package "0".
  std::string model, vendor, physical = "0";
  bool inBlock = false;
  auto endBlock = [&] {
    // Repeated blank lines must not count a thread twice. Values read outside a processor block
    // are not cleared here and carry over to the next block.
    if (!inBlock) return;
    Package& p = packages[physical];
    if (p.model.empty()) p.model = model;
    if (p.vendor.empty()) p.vendor = vendor;
    ++p.threads;
    model.clear();
    vendor.clear();
    physical = "0";
    inBlock = false;
  };
  for (std::string_view line : linesOf(text)) {
    const std::size_t colon = line.find(':');
    // Has to come before the colon test, which would skip a blank line without closing the block.
    if (trimmed(line).empty()) {
      endBlock();
      continue;
    }
    if (colon == std::string_view::npos) continue;
    const std::string key = trimmed(line.substr(0, colon)), value = trimmed(line.substr(colon + 1));
    if (key == "processor") inBlock = true;
    // "model name" wins over "Processor" whichever comes first.
    if (key == "model name" || (key == "Processor" && model.empty())) model = value;
    if (key == "vendor_id") vendor = cpuMaker(value);
    if (key == "physical id") physical = value;
  }
  // The text may end without a blank line, which would leave the last processor uncounted.
  endBlock();
  std::vector<Device> out;
  for (const auto& [id, p] : packages) {
    Device d;
    d.type = "CPU";
    d.name = p.model.empty() ? "Processor" : p.model;
    d.manufacturer = p.vendor;
    d.description = std::to_string(p.threads) + (p.threads == 1 ? " thread" : " threads") +
                    (packages.size() > 1 ? ", package " + id : "");
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<Device> parseMeminfo(const std::string& text) {
  for (std::string_view line : linesOf(text)) {
    if (line.rfind("MemTotal:", 0) != 0) continue;
    const double kb = std::atof(std::string(line.substr(9)).c_str());
    if (kb <= 0) break;
    Device d;
    d.type = "MEM";
    // The kernel's total is the memory less what it keeps for itself, which shifts a little from
    // one kernel to the next: named by whole GiB, the record stays the same one across upgrades.
    const double gib = std::round(kb / (1024.0 * 1024.0));
    // For example, 16316412 kB is about 15.56 GiB and is named "Memory 16 GiB". Below half a GiB
    // the rounding gives 0, so the unrounded size is used: 262144 kB becomes "Memory 256 MiB".
    d.name = "Memory " + (gib >= 1 ? sizeText(gib * 1024 * 1024 * 1024, true) : sizeText(kb * 1024, true));
    d.description = "System memory";
    return {d};
  }
  return {};
}

// These columns are the keys parseLsblk reads, in small letters. -b asks for plain byte counts;
// numberOf would read a size like "465.8G" as 465.8. -d leaves out partitions.
std::vector<std::string> lsblkArgs() { return {"lsblk", "-J", "-d", "-b", "-o", "NAME,TYPE,SIZE,MODEL,SERIAL,VENDOR"}; }

std::vector<Device> parseLsblk(const std::string& out, bool* ok) {
  std::vector<Device> devices;
  // The document is const, so the key must be known to exist before it is indexed; the order of
  // the tests below matters. An empty device list is still a valid answer.
  const json doc = json::parse(out, nullptr, false);
  *ok = doc.is_object() && doc.contains("blockdevices") && doc["blockdevices"].is_array();
  if (!*ok) return devices;
  for (const json& b : doc["blockdevices"]) {
    if (!b.is_object() || textOf(b, "type") != "disk") continue;
    const std::string name = textOf(b, "name");
    // Compressed swap in memory and RAM disks show as disks but are none.
    if (name.rfind("zram", 0) == 0 || name.rfind("ram", 0) == 0) continue;
    Device d;
    d.type = "DSK";
    d.name = textOf(b, "model");
    if (d.name.empty()) d.name = name;
    d.manufacturer = textOf(b, "vendor");
    d.serial = textOf(b, "serial");
    // The kernel's name tells two disks of the same model apart.
    d.description = joined(name, sizeText(numberOf(b, "size"), false));
    devices.push_back(std::move(d));
  }
  return devices;
}

std::vector<Device> parseIpLink(const std::string& out, bool* ok) {
  std::vector<Device> devices;
  const json doc = json::parse(out, nullptr, false);
  *ok = doc.is_array();
  if (!*ok) return devices;
  for (const json& link : doc) {
    if (!link.is_object() || textOf(link, "link_type") == "loopback") continue;
    // Interfaces the kernel makes up (with ip -d: linkinfo.info_kind) are no hardware; an
    // interface of a container (veth) is its only one and stays.
    if (auto info = link.find("linkinfo"); info != link.end() && info->is_object()) {
      // Bridges and dummies, among others, do have a hardware address, so the address test further
      // down would not drop them.
      static const char* const kVirtual[] = {"ifb", "dummy", "bridge", "tun", "vxlan", "wireguard", "bond", "vrf"};
      const std::string kind = textOf(*info, "info_kind");
      bool made = false;
      for (const char* v : kVirtual) made = made || kind == v;
      if (made) continue;
    }
    Device d;
    d.type = "NIC";
    d.serial = macSerial(textOf(link, "address"));
    if (d.serial.empty()) continue;  // tunnels and the like have no hardware address
    d.name = textOf(link, "ifname");
    d.description = d.name;
    devices.push_back(std::move(d));
  }
  return devices;
}

std::vector<Device> parseLspci(const std::string& out) {
  std::vector<Device> devices;
  for (std::string_view line : linesOf(out)) {
    // slot "class" "vendor" "device" [-rNN] [-pNN] "subsystem vendor" "subsystem"
    const std::string slot(line.substr(0, line.find(' ')));
    std::vector<std::string> quoted;
    // Collects only what stands between quotes, so the optional unquoted -r and -p flags cannot
    // shift the positions. Empty quoted fields are kept for the same reason, and an unclosed quote
    // ends the line's reading.
    for (std::size_t i = line.find('"'); i != std::string_view::npos; i = line.find('"', i)) {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) break;
      quoted.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    }
    if (quoted.size() < 3) continue;
    const std::string& cls = quoted[0];
    if (cls.find("VGA") == std::string::npos && cls.find("3D controller") == std::string::npos &&
        cls.find("Display controller") == std::string::npos)
      continue;
    Device d;
    d.type = "GPU";
    d.manufacturer = quoted[1];
    d.name = quoted[2];
    // The slot tells two identical cards apart.
    d.description = cls + " " + slot;
    devices.push_back(std::move(d));
  }
  return devices;
}

}  // namespace kv::discover
