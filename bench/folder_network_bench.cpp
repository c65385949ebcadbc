// A whole inventory folder at a distance: 100 systems and 3,000 software records (one in three
// with a comment memo) made by --init and two --import runs, and two things done on the folder as
// a whole, each over an emulated file server (delay_fs.h: every call one round trip) with no
// delay and with the delay given (5 ms each way by default), and on the local disk:
// - check: --check of every file of the folder (about thirty);
// - start: the file work of a start of the program up to its main menu: the configuration file
//   read, the station's work files erased, the copies a killed run left looked for, the table
//   of systems looked up.
// Printed per operation: the time with no delay, the time at the delay, the time locally, the
// round trips (all of them, also those made at once), and the file system calls locally, in all
// and per file of the folder (each one system call).
// KV_NET_DELAY_US sets the one-way delay in microseconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "cli/check_files.h"
#include "cli/import_csv.h"
#include "cli/maintenance.h"
#include "counting_fs.h"
#include "delay_fs.h"
#include "platform/clock.h"
#include "store/configuration.h"
#include "store/data_path.h"
#include "store/leftovers.h"
#include "store/store_runtime.h"
#include "store/work_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSystems = 100;
constexpr int kSoftware = 3000;

std::chrono::microseconds oneWay() {
  const char* v = std::getenv("KV_NET_DELAY_US");
  return std::chrono::microseconds(v ? std::atol(v) : 5000);
}

// The inventory folder, made once; its files are the check's (the CSV files lie beside it).
const std::string& folder() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kvb_folder_XXXXXX";
    const std::string top = mkdtemp(tmpl);
    const std::string d = top + "/inventory";
    fs::create_directory(d);
    {
      std::ofstream sys(top + "/sys.csv");
      sys << "sys_no,name\n";
      for (int i = 0; i < kSystems; ++i) sys << "SYS" << 100 + i << ",Owner " << i << "\n";
      std::ofstream sw(top + "/sw.csv");
      sw << "sys_no,prodname,ptype,pversion,vendor,comments\n";
      for (int i = 0; i < kSoftware; ++i)
        sw << "SYS" << 100 + i % kSystems << ",Product " << (i * 7919) % kSoftware << "," << (i % 2 ? "WP" : "DB")
           << ",1." << i % 10 << "," << (i % 3 ? "ACME" : "INITECH") << ","
           << (i % 3 == 0 ? "Licence " + std::to_string(i) + " renewed yearly" : "") << "\n";
    }
    std::ostringstream said;
    kv::cli::CliContext cx{d, kv::platform::posixFileSystem(), kv::platform::systemClock(), 0, said};
    if (kv::cli::runInit(cx, "Bench", true, said) != 0 ||
        kv::cli::runImport(cx, "system", top + "/sys.csv", false, said) != 0 ||
        kv::cli::runImport(cx, "softwre", top + "/sw.csv", true, said) != 0) {
      std::fprintf(stderr, "cannot make the inventory: %s\n", said.str().c_str());
      std::exit(1);
    }
    return d;
  }();
  return dir;
}

// The operation on the folder through files; its file count (for the calls per file).
std::size_t runOperation(const std::string& op, kv::platform::FileSystem& files) {
  if (op == "check") {
    std::ostringstream messages;
    kv::cli::CliContext cx{folder(), files, kv::platform::systemClock(), 0, messages};
    return kv::cli::checkFiles(cx).size();
  }
  kv::store::StoreRuntime runtime(files, &kv::platform::systemClock());
  kv::store::StoreScope scope(runtime);
  kv::store::ZDOSPATH(folder() + "/");
  (void)kv::store::readConfiguration(files, kv::store::dataFile("KOVA.CNF"));
  kv::store::setWorkFileNames("BENCH");
  (void)kv::store::eraseWorkFiles("BENCH");
  kv::platform::FolderNames listing(files, kv::store::ZDOSPATH());
  (void)kv::store::removeLeftovers(files, kv::store::ZDOSPATH(), listing);
  (void)listing.exists(kv::store::dataFile("system.dbf"));
  std::size_t n = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder())) n += e.is_regular_file() ? 1 : 0;
  return n;
}

double msOf(const std::function<void()>& work) {
  const Clock::time_point t0 = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void Network_Folder(benchmark::State& state, const std::string& op) {
  (void)folder();
  for (auto _ : state) {
    kv::bench::DelayFileSystem still(std::chrono::microseconds(0));
    const double stillMs = msOf([&] { runOperation(op, still); });
    kv::bench::DelayFileSystem far(oneWay());
    const double farMs = msOf([&] { runOperation(op, far); });
    kv::bench::CountingFileSystem near(kv::platform::posixFileSystem());
    std::size_t files = 0;
    const double nearMs = msOf([&] { files = runOperation(op, near); });
    state.counters["ms_no_delay"] = stillMs;
    state.counters["ms_at_delay"] = farMs;
    state.counters["ms_local"] = nearMs;
    state.counters["round_trips"] = double(far.roundTrips());
    state.counters["calls_local"] = double(near.calls());
    state.counters["calls_local_per_file"] = files ? double(near.calls()) / double(files) : 0.0;
  }
}

BENCHMARK_CAPTURE(Network_Folder, check, std::string("check"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Network_Folder, start, std::string("start"))->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
