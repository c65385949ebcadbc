// The package sources. Which packages a scan keeps is decided in scan_host.cpp; here each list is
// only read. The formats asked for are fixed by the arguments each parser pairs with, so the
// parsers read fields by position, tab-separated, and never depend on column widths, except for
// snap list, which has no such option and is read by its words (none of its columns hold blanks).
#include <algorithm>
#include <cctype>
#include <charconv>

#include "discover/source_parsers.h"
#include "discover/text_lines.h"
#include "values/text_case.h"

namespace kv::discover {

namespace {

std::string lower(std::string_view s) { return values::lowerAscii(s); }

}  // namespace

std::vector<std::string> dpkgQueryArgs() {
  return {"dpkg-query", "-W", "-f",
          "${db:Status-Abbrev}\\t${Package}\\t${binary:Package}\\t${Version}\\t${Section}\\t${binary:Summary}\\n"};
}

std::vector<ListedPackage> parseDpkgQuery(const std::string& out) {
  std::vector<ListedPackage> list;
  for (std::string_view line : linesOf(out)) {
    const auto f = splitOn(line, '\t');
    // The status letters: wanted, current, error; only what is installed now counts.
    if (f.size() < 6 || f[0].size() < 2 || f[0][1] != 'i' || f[1].empty()) continue;
    ListedPackage p;
    p.package.source = "deb";
    p.package.name = std::string(f[1]);
    p.fileKey = f[2].empty() ? p.package.name : std::string(f[2]);
    p.package.version = std::string(f[3]);
    p.section = std::string(f[4]);
    p.package.summary = trimmed(f[5]);
    list.push_back(std::move(p));
  }
  return list;
}

std::set<std::string> parseManualList(const std::string& out) {
  std::set<std::string> names;
  for (std::string_view line : linesOf(out)) {
    const std::string name = trimmed(line);
    if (name.empty()) continue;
    names.insert(name);
    names.insert(name.substr(0, name.find(':')));  // "name:arch" counts for "name" too
  }
  return names;
}

std::vector<std::string> rpmQueryArgs() {
  return {"rpm", "-qa", "--qf", "%{NAME}\\t%{VERSION}-%{RELEASE}\\t%{INSTALLTIME}\\t%{GROUP}\\t%{SUMMARY}\\n"};
}

std::vector<ListedPackage> parseRpmQuery(const std::string& out,
                                         const std::function<std::string(long long)>& installedDate) {
  std::vector<ListedPackage> list;
  for (std::string_view line : linesOf(out)) {
    const auto f = splitOn(line, '\t');
    // The signing keys rpm keeps as packages are no software.
    if (f.size() < 5 || f[0].empty() || f[0] == "gpg-pubkey") continue;
    ListedPackage p;
    p.package.source = "rpm";
    p.package.name = std::string(f[0]);
    p.package.version = std::string(f[1]);
    long long when = 0;
    if (auto [ptr, ec] = std::from_chars(f[2].data(), f[2].data() + f[2].size(), when);
        ec == std::errc() && ptr == f[2].data() + f[2].size() && when > 0)
      p.package.installed = installedDate(when);
    p.section = std::string(f[3]);
    p.package.summary = trimmed(f[4]);
    list.push_back(std::move(p));
  }
  return list;
}

std::vector<ListedPackage> parseSnapList(const std::string& out) {
  std::vector<ListedPackage> list;
  bool heading = true;
  for (std::string_view line : linesOf(out)) {
    const auto w = wordsOf(line);
    if (w.empty()) continue;
    if (heading) {  // "Name Version Rev Tracking Publisher Notes"
      heading = false;
      if (w[0] == "Name") continue;
    }
    if (w.size() < 2) continue;
    ListedPackage p;
    p.package.source = "snap";
    p.package.name = std::string(w[0]);
    p.package.version = std::string(w[1]);
    if (w.size() >= 6) {
      // Notes: "-", or words such as base, core, snapd, disabled, joined by commas.
      for (std::string_view note : splitOn(w[5], ',')) {
        if (note == "base" || note == "core" || note == "snapd") p.runtime = true;
        if (note == "disabled") p.package.name.clear();
      }
    }
    if (!p.package.name.empty()) list.push_back(std::move(p));
  }
  return list;
}

std::vector<std::string> flatpakListArgs() {
  return {"flatpak", "list", "--columns=application,version,description,options"};
}

std::vector<ListedPackage> parseFlatpakList(const std::string& out) {
  std::vector<ListedPackage> list;
  for (std::string_view line : linesOf(out)) {
    const auto f = splitOn(line, '\t');
    if (f.size() < 2 || f[0].empty() || f[0] == "Application ID") continue;
    ListedPackage p;
    p.package.source = "flatpak";
    p.package.name = std::string(f[0]);
    p.package.version = std::string(f[1]);
    if (f.size() > 2) p.package.summary = trimmed(f[2]);
    if (f.size() > 3)
      for (std::string_view o : splitOn(f[3], ','))
        if (trimmed(o) == "runtime") p.runtime = true;
    list.push_back(std::move(p));
  }
  return list;
}

bool isLibrary(const ListedPackage& p) {
  if (p.runtime) return true;
  const std::string section = lower(p.section);
  // deb sections come as "libs" or "area/libs"; rpm groups as "System Environment/Libraries".
  const std::string last = section.substr(section.rfind('/') == std::string::npos ? 0 : section.rfind('/') + 1);
  if (last == "libs" || last == "oldlibs" || last == "libdevel" || last == "libraries") return true;
  const std::string& name = p.package.name;
  return p.package.source == "rpm" && name.size() > 5 && name.compare(name.size() - 5, 5, "-libs") == 0;
}

OperatingSystem parseOsRelease(const std::string& text) {
  OperatingSystem os;
  std::string prettyName, name, version;
  for (std::string_view line : linesOf(text)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || line.empty() || line[0] == '#') continue;
    const std::string_view key = line.substr(0, eq);
    std::string value = trimmed(line.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (key == "ID") os.id = value;
    if (key == "PRETTY_NAME") prettyName = value;
    if (key == "NAME") name = value;
    if (key == "VERSION_ID") os.version = value;
    if (key == "VERSION") version = value;
  }
  os.name = !prettyName.empty() ? prettyName : trimmed(name + " " + version);
  return os;
}

}  // namespace kv::discover
