/*
 * Builds a Scan by reading files and running programs through a HostProbe and handing their text
 * to the source parsers. scanHost() runs three steps on one Scan: system, packages, then hardware,
 * which must come last because it fills identity fields the first step left blank and may replace
 * the board it added. A source that fails stops nothing: it is noted with a reason in
 * sourcesSkipped and the next one is tried. The last function turns a millisecond count into the
 * scan's time stamp by integer arithmetic alone.
 */
#include "discover/scan_host.h"

#include <cstdio>

#include "discover/source_parsers.h"
#include "discover/text_lines.h"

namespace kv::discover {

namespace {

// ": what it said" of a program's error text, its first line; "" when it said nothing.
std::string firstLine(const std::string& errors) {
  const std::string line = trimmed(errors.substr(0, errors.find('\n')));
  return line.empty() ? std::string() : ": " + line;
}

// Notes in the scan which sources answered. run() records a failure itself but leaves success to
// the caller, who calls used() once the output has proved usable; that way lshw or lsblk output
// that does not parse is listed as skipped and not as used too.
class Sources {
 public:
  Sources(HostProbe& host, Scan* scan) : host_(host), scan_(scan) {}

  void used(const std::string& name) { scan_->sourcesUsed.push_back(name); }
  void skipped(const std::string& name, const std::string& reason) { scan_->sourcesSkipped.push_back({name, reason}); }

  // Runs a source's program; its output when it ran to the end, else the source is skipped.
  bool run(const std::string& name, const std::vector<std::string>& argv, std::string* out) {
    platform::CommandRun r = host_.run(argv);
    // One reason is recorded per run, the first that applies. Output cut short by a timeout or the
    // size limit is dropped, and *out keeps its former content.
    if (!r.started) skipped(name, argv[0] + " is not installed");
    else if (r.timedOut) skipped(name, argv[0] + " took too long");
    else if (r.tooLong) skipped(name, argv[0] + " wrote too much");
    else if (r.exitStatus != 0)
      skipped(name,
              argv[0] +
                  (r.exitStatus < 0 ? " was killed" : " failed (exit status " + std::to_string(r.exitStatus) + ")") +
                  firstLine(r.errors));
    else {
      *out = std::move(r.out);
      return true;
    }
    return false;
  }

  // A one-line file of the host, trimmed; "" when it cannot be read.
  std::string line(const std::string& path) {
    std::string text;
    // An unreadable file and a blank one both come back as "", so callers test for empty to choose
    // a fallback.
    if (!host_.readFile(path, &text)) return {};
    return trimmed(text);
  }

 private:
  HostProbe& host_;
  Scan* scan_;
};

void scanSystem(HostProbe& host, Sources& src, Scan* scan) {
  std::string text;
  if (host.readFile("/etc/os-release", &text) || host.readFile("/usr/lib/os-release", &text)) {
    scan->os = parseOsRelease(text);
    src.used("os-release");
  } else {
    src.skipped("os-release", "/etc/os-release cannot be read");
  }
  scan->host.name = host.hostName();
  if (!scan->host.name.empty()) src.used("hostname");
  else src.skipped("hostname", "the host has no name");
  scan->host.machineId = src.line("/etc/machine-id");
  if (scan->host.machineId.empty()) scan->host.machineId = src.line("/var/lib/dbus/machine-id");
  if (!scan->host.machineId.empty()) src.used("machine-id");
  else src.skipped("machine-id", "/etc/machine-id cannot be read");

  const std::string dmi = "/sys/class/dmi/id/";
  HostIdentity& h = scan->host;
  h.vendor = src.line(dmi + "sys_vendor");
  h.productName = src.line(dmi + "product_name");
  h.productSerial = src.line(dmi + "product_serial");
  h.dmiUuid = src.line(dmi + "product_uuid");
  h.boardSerial = src.line(dmi + "board_serial");
  Device board;
  board.type = "BRD";
  board.name = src.line(dmi + "board_name");
  board.manufacturer = src.line(dmi + "board_vendor");
  board.serial = h.boardSerial;
  // The serials and the UUID have no say here, since an ordinary user often cannot read them: the
  // source counts as used when a vendor, product or board name was read. The board becomes a
  // device only if it has a name.
  if (!h.vendor.empty() || !h.productName.empty() || !board.name.empty()) {
    src.used("dmi");
    if (!board.name.empty()) scan->devices.push_back(board);
  } else {
    src.skipped("dmi", "/sys/class/dmi/id cannot be read (no firmware tables here)");
  }
}

// With all set, everything passes. Otherwise libraries go first, even those marked manual, and
// then whatever is missing from the manual set under both its name and its file key. A null set
// means no marks are known and drops nothing more, which differs from an empty set, which would
// drop every package.
void keep(std::vector<ListedPackage> list, bool all, const std::set<std::string>* manual, Scan* scan) {
  for (ListedPackage& p : list) {
    if (!all) {
      if (isLibrary(p)) continue;
      if (manual && !manual->count(p.package.name) && !manual->count(p.fileKey)) continue;
    }
    scan->packages.push_back(std::move(p.package));
  }
}

void scanPackages(HostProbe& host, Sources& src, const ScanOptions& options, Scan* scan) {
  std::string out;
  if (src.run("dpkg", dpkgQueryArgs(), &out)) {
    src.used("dpkg");
    std::vector<ListedPackage> list = parseDpkgQuery(out);
    // The install date: when the package's file list was last written, which dpkg does at every
    // install and upgrade of the package.
    for (ListedPackage& p : list) {
      std::int64_t when = 0;
      const std::string info = "/var/lib/dpkg/info/";
      // The file key is tried before the plain name. If neither list file has a time, the date
      // stays as the parser left it.
      if (host.modifiedTime(info + p.fileKey + ".list", &when) ||
          host.modifiedTime(info + p.package.name + ".list", &when))
        p.package.installed = host.isoDate(when);
    }
    std::set<std::string> manual;
    bool haveManual = false;
    if (!options.allPackages) {
      std::string marks;
      if (src.run("apt-mark", {"apt-mark", "showmanual"}, &marks)) {
        manual = parseManualList(marks);
        // Stays false when apt-mark fails, so keep() gets nullptr and the packages that are not
        // libraries survive.
        haveManual = true;
        src.used("apt-mark");
      }
    }
    keep(std::move(list), options.allPackages, haveManual ? &manual : nullptr, scan);
  }
  if (src.run("rpm", rpmQueryArgs(), &out)) {
    src.used("rpm");
    keep(parseRpmQuery(out, [&](long long when) { return host.isoDate(when); }), options.allPackages, nullptr, scan);
  }
  if (src.run("snap", {"snap", "list"}, &out)) {
    src.used("snap");
    keep(parseSnapList(out), options.allPackages, nullptr, scan);
  }
  if (src.run("flatpak", flatpakListArgs(), &out)) {
    src.used("flatpak");
    keep(parseFlatpakList(out), options.allPackages, nullptr, scan);
  }
}

void scanHardware(HostProbe& host, Sources& src, Scan* scan) {
  std::string out;
  if (src.run("lshw", {"lshw", "-json", "-quiet"}, &out)) {
    // The identity and devices are parsed into locals, so a tree that fails to parse leaves the
    // scan untouched and the separate sources below take over. A good tree ends the function, and
    // none of them runs.
    bool ok = false;
    HostIdentity found;
    std::vector<Device> devices = parseLshw(out, &found, &ok);
    if (ok) {
      src.used("lshw");
      HostIdentity& h = scan->host;
      // The firmware files come first; lshw fills what they did not give.
      if (h.productName.empty()) h.productName = found.productName;
      if (h.vendor.empty()) h.vendor = found.vendor;
      if (h.productSerial.empty()) h.productSerial = found.productSerial;
      if (h.boardSerial.empty()) h.boardSerial = found.boardSerial;
      // Takes out the board scanSystem() added, which would otherwise stand beside the one from
      // lshw's tree. On the fallback path it stays.
      std::erase_if(scan->devices, [](const Device& d) { return d.type == "BRD"; });
      for (Device& d : devices) scan->devices.push_back(std::move(d));
      return;
    }
    src.skipped("lshw", "lshw gave no device tree");
  }
  std::string text;
  if (host.readFile("/proc/cpuinfo", &text)) {
    src.used("cpuinfo");
    for (Device& d : parseCpuinfo(text)) scan->devices.push_back(std::move(d));
  } else {
    src.skipped("cpuinfo", "/proc/cpuinfo cannot be read");
  }
  if (host.readFile("/proc/meminfo", &text)) {
    src.used("meminfo");
    for (Device& d : parseMeminfo(text)) scan->devices.push_back(std::move(d));
  } else {
    src.skipped("meminfo", "/proc/meminfo cannot be read");
  }
  struct JsonTool {
    const char* name;
    std::vector<std::string> argv;
    std::vector<Device> (*parse)(const std::string&, bool*);
  };
  const JsonTool tools[] = {{"lsblk", lsblkArgs(), parseLsblk}, {"ip", {"ip", "-j", "-d", "link"}, parseIpLink}};
  for (const JsonTool& t : tools) {
    if (!src.run(t.name, t.argv, &out)) continue;
    bool ok = false;
    std::vector<Device> devices = t.parse(out, &ok);
    if (!ok) {
      src.skipped(t.name, std::string(t.name) + " gave no JSON list");
      continue;
    }
    src.used(t.name);
    for (Device& d : devices) scan->devices.push_back(std::move(d));
  }
  if (src.run("lspci", {"lspci", "-mm"}, &out)) {
    src.used("lspci");
    for (Device& d : parseLspci(out)) scan->devices.push_back(std::move(d));
  }
}

}  // namespace

std::string isoLocalTime(std::int64_t localMs) {
  // Division rounds toward zero, so negative values are shifted first to round down: -1 ms gives
  // second -1, day -1 and 86399 seconds into it, 1969-12-31T23:59:59.
  const std::int64_t secs = localMs >= 0 ? localMs / 1000 : (localMs - 999) / 1000;
  std::int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  const std::int64_t inDay = secs - days * 86400;
  // Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar).
  days += 719468;
  // The shifted count starts at 0000-03-01, and years run from March so that the leap day falls at
  // the end. For 2024-02-29, day 19782 becomes 739250: era 5, doe 8765, yoe 23, doy 365, mp 11,
  // hence day 29, month 2, and year 2023 plus one because January and February belong to the next
  // civil year.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(inDay / 3600),
                static_cast<long long>(inDay / 60 % 60), static_cast<long long>(inDay % 60));
  return text;
}

Scan scanHost(HostProbe& host, const ScanOptions& options, std::int64_t localMs, const std::string& scanner) {
  Scan scan;
  scan.scanned = isoLocalTime(localMs);
  scan.scanner = scanner;
  Sources src(host, &scan);
  scanSystem(host, src, &scan);
  scanPackages(host, src, options, &scan);
  scanHardware(host, src, &scan);
  // Needs the devices of scanHardware(). The first CPU in the list wins, and without one the
  // processor stays "".
  for (const Device& d : scan.devices)
    if (d.type == "CPU") {
      scan.processor = d.name;
      break;
    }
  return scan;
}

}  // namespace kv::discover
