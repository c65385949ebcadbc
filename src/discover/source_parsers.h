// The parsers of what each source writes, apart from the running, so that each is tested on
// captured output. Each takes the text as the tool writes it (in the C.UTF-8 locale) and gives
// what it found; lines it cannot read are passed over, so that one odd line does not lose a whole
// source.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "discover/scan.h"

namespace kv::discover {

// --- packages -------------------------------------------------------------------------------------
// A package as its source lists it, before the choice of which ones a scan keeps.
struct ListedPackage {
  Package package;
  std::string section;   // the source's section or group ("libs", "System Environment/Libraries")
  std::string fileKey;   // deb: the name its file list is kept under ("name" or "name:arch")
  bool runtime = false;  // snap bases and cores, flatpak runtimes: what programs run on
};

// The line format dpkgQueryArgs() asks for.
std::vector<std::string> dpkgQueryArgs();
std::vector<ListedPackage> parseDpkgQuery(const std::string& out);
// apt-mark showmanual: one name per line ("name" or "name:arch").
std::set<std::string> parseManualList(const std::string& out);
std::vector<std::string> rpmQueryArgs();
// installedDate turns the install time (seconds) into a date.
std::vector<ListedPackage> parseRpmQuery(const std::string& out,
                                         const std::function<std::string(long long)>& installedDate);
// snap list: a heading line, then Name Version Rev Tracking Publisher Notes in columns.
std::vector<ListedPackage> parseSnapList(const std::string& out);
std::vector<std::string> flatpakListArgs();
// flatpak list with the columns flatpakListArgs() asks for, one tab-separated line each.
std::vector<ListedPackage> parseFlatpakList(const std::string& out);
// Whether a package is a library by its section, group or name.
bool isLibrary(const ListedPackage& p);

// --- the system -------------------------------------------------------------------------------------
// os-release: KEY=value lines, values optionally quoted.
OperatingSystem parseOsRelease(const std::string& text);

// --- hardware ---------------------------------------------------------------------------------------
// lshw -json: the device tree (one object, or a list of them). *ok false when it is no JSON.
std::vector<Device> parseLshw(const std::string& out, HostIdentity* host, bool* ok);
// /proc/cpuinfo: one CPU per physical package.
std::vector<Device> parseCpuinfo(const std::string& text);
// /proc/meminfo: one MEM record of the memory's total.
std::vector<Device> parseMeminfo(const std::string& text);
std::vector<std::string> lsblkArgs();
std::vector<Device> parseLsblk(const std::string& out, bool* ok);
// ip -j -d link: every interface with a hardware address but the loopback and those the kernel
// makes up (bridges, dummies, tunnels).
std::vector<Device> parseIpLink(const std::string& out, bool* ok);
// lspci -mm: the display adapters.
std::vector<Device> parseLspci(const std::string& out);

// A MAC address as 12 hex digits in capitals ("" when it is none or all zero).
std::string macSerial(const std::string& address);
// A size in bytes as people say it ("512 GB", "15.5 GiB").
std::string sizeText(double bytes, bool binary);

}  // namespace kv::discover
