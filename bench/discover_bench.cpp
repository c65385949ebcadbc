// Host discovery: scanning this machine and recording it, and recording many scans made
// elsewhere, through the command's own entry points (kovasto --discover, --import-scan):
//   Discover_ThisHost_Fresh: this machine scanned with every package (--all-packages: dpkg-query,
//     the package file lists, the kernel's files, lsblk, ip) and recorded into a fresh inventory;
//   Discover_ThisHost_Rescan: the same scan again into the inventory that holds it: no change,
//     nothing written;
//   Discover_Rerecord100: 100 scan files of 1,000 packages each recorded into an inventory that
//     already holds them (100,000 software records), each scan with one package upgraded, so that
//     every scan is one transaction that changes one record and the host's stamp;
//   Discover_RerecordOne/N: one such scan into an inventory holding N systems of 1,000 packages:
//     the cost of a scan against the size of the inventory.
// There is no SQLite side: no other program records this work the same way to compare with.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "bench_support.h"
#include "cli/discover_command.h"
#include "discover/scan_json.h"
#include "platform/clock.h"
#include "store/catalogue.h"

namespace {

namespace fs = std::filesystem;
using kv::bench::check;

// A folder holding the empty tables a scan is recorded into.
fs::path freshInventory(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("kovasto-bench-discover-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  kv::table::Engine engine(kv::platform::posixFileSystem());
  for (const char* t : {"system", "softwre", "hardwre", "types", "htype"})
    check(engine.create((dir / t).string(), kv::store::findTable(t)->fields), "create");
  return dir;
}

// Runs the command; the records its summary says the first scan added.
int run(const fs::path& dir, kv::cli::DiscoverRequest request, bool discover) {
  kv::platform::SystemClock clock;
  std::ostringstream messages, out;
  kv::cli::CliContext cx{dir.string(), kv::platform::posixFileSystem(), clock, 0, messages};
  std::istringstream in;
  const int status = discover ? kv::cli::runDiscover(cx, request, out) : kv::cli::runImportScan(cx, request, in, out);
  if (status != 0) {
    std::fprintf(stderr, "%s%s\n", messages.str().c_str(), out.str().c_str());
    std::exit(1);
  }
  // "HOST: N added, ..." of the first scan.
  const std::string text = out.str();
  const std::size_t at = text.find(": ");
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 2);
}

void Discover_ThisHost_Fresh(benchmark::State& state) {
  kv::cli::DiscoverRequest request;
  request.allPackages = true;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = freshInventory("fresh");
    state.ResumeTiming();
    state.counters["added"] = run(dir, request, true);
    state.PauseTiming();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
}
BENCHMARK(Discover_ThisHost_Fresh)->Unit(benchmark::kMillisecond)->Iterations(3);

void Discover_ThisHost_Rescan(benchmark::State& state) {
  kv::cli::DiscoverRequest request;
  request.allPackages = true;
  const fs::path dir = freshInventory("rescan");
  run(dir, request, true);
  for (auto _ : state) state.counters["added"] = run(dir, request, true);
  fs::remove_all(dir);
}
BENCHMARK(Discover_ThisHost_Rescan)->Unit(benchmark::kMillisecond)->Iterations(3);

// Scan number i of a generated fleet: 1,000 packages and a few devices; round r upgrades one.
kv::discover::Scan fleetScan(int i, int round) {
  kv::discover::Scan s;
  s.scanned = "2027-01-0" + std::to_string(1 + round % 9) + "T10:00:00";
  s.scanner = "kovasto bench";
  s.host.name = "host" + std::to_string(i);
  s.host.machineId = "machine-" + std::to_string(i);
  s.os = {"debian", "Debian GNU/Linux 12 (bookworm)", "12"};
  s.processor = "Bench CPU";
  for (int p = 0; p < 1000; ++p)
    s.packages.push_back({"deb", "package-" + std::to_string(p) + (p % 7 == 0 ? "-with-a-long-name-here" : ""),
                          "1." + std::to_string(p % 13) + (p == round % 1000 ? "." + std::to_string(round) : ""),
                          "generated package number " + std::to_string(p), "2026-06-01"});
  s.devices = {{"CPU", "Bench CPU", "Intel", "", "8 threads"},
               {"MEM", "Memory 16 GiB", "", "", "System memory"},
               {"NIC", "eth0", "", "02FC0000" + std::to_string(1000 + i), "eth0"}};
  s.sourcesUsed = {"dpkg", "cpuinfo", "meminfo", "ip"};
  return s;
}

// Writes the scans of systems [0, n) for round r as files; their names.
std::vector<std::string> writeFleet(const fs::path& dir, int first, int n, int round) {
  std::vector<std::string> files;
  for (int i = first; i < first + n; ++i) {
    const std::string path = (dir / ("scan" + std::to_string(i) + ".json")).string();
    std::ofstream(path, std::ios::binary) << kv::discover::scanToJson(fleetScan(i, round));
    files.push_back(path);
  }
  return files;
}

void Discover_Rerecord100(benchmark::State& state) {
  const fs::path dir = freshInventory("fleet");
  const fs::path scans = dir.string() + "-scans";
  fs::create_directories(scans);
  kv::cli::DiscoverRequest request;
  request.scanFiles = writeFleet(scans, 0, 100, 0);
  run(dir, request, false);
  int round = 1;
  for (auto _ : state) {
    state.PauseTiming();
    request.scanFiles = writeFleet(scans, 0, 100, round++);
    state.ResumeTiming();
    run(dir, request, false);
  }
  state.counters["software_records"] = 100000;
  fs::remove_all(dir);
  fs::remove_all(scans);
}
BENCHMARK(Discover_Rerecord100)->Unit(benchmark::kMillisecond)->Iterations(3);

void Discover_RerecordOne(benchmark::State& state) {
  const int held = static_cast<int>(state.range(0));
  const fs::path dir = freshInventory("one" + std::to_string(held));
  const fs::path scans = dir.string() + "-scans";
  fs::create_directories(scans);
  kv::cli::DiscoverRequest request;
  request.scanFiles = writeFleet(scans, 0, held, 0);
  run(dir, request, false);
  int round = 1;
  for (auto _ : state) {
    state.PauseTiming();
    request.scanFiles = writeFleet(scans, held / 2, 1, round++);
    state.ResumeTiming();
    run(dir, request, false);
  }
  state.counters["software_records"] = held * 1000.0;
  fs::remove_all(dir);
  fs::remove_all(scans);
}
BENCHMARK(Discover_RerecordOne)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
