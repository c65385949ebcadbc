// The table engine at a distance: 3,000 software records (one in three with a comment memo) in a
// shared open, each operation run over an emulated file server (delay_fs.h: every call one round
// trip, waited for at the delay given, 5 ms each way by default) and the same operation on the
// local disk. Printed per operation: the round trips, the time at that delay, the time locally and
// the file system calls locally (each one system call; reads from a mapping make none).
//
// The operations, as the program makes them in shared use:
// - open: the table with both index files (what start-up and every list pay per table);
// - list: every record in product-name order, its six printed fields and its memo text read (the
//   software list's reads, without the formatting);
// - page: a browse page down: refresh() and 8 rows read (the mean over 20 pages);
// - check: the table and both index files checked against each other (--check).
// KV_NET_DELAY_US sets the one-way delay in microseconds (0: count only).
//
// Network_Report runs two whole reports as the program runs them, on an inventory the program's
// own command line made (--init, then --import of generated CSV files: 100 systems, 3,000
// software records, a comments memo in one row of three) with one stored report added:
// - softlist: the software list by product name (the fixed report, its temporary index built
//   inside the timing), printed to a printer folder;
// - stored: the stored report "Software by system" (six columns of softwre in its first order),
//   printed to a text file, as --report prints it.
// With KV_NET_FOLDER naming a folder on a real network mount (the lab of scripts/netlab), the
// inventory is made there once and the figure "ms_at_delay" is the run on that mount (round trips
// are not counted there); otherwise the emulated server's as above.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_station.h"
#include "bench_support.h"
#include "cli/cli_main.h"
#include "counting_fs.h"
#include "delay_fs.h"
#include "freeform/definition.h"
#include "freeform/report_run.h"
#include "platform/headless.h"
#include "platform/printer.h"
#include "platform/sound.h"
#include "print/output_state.h"
#include "reports/list_reports.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/catalogue.h"
#include "store/data_path.h"
#include "store/store_runtime.h"
#include "table/engine.h"
#include "table/table_check.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kv::bench::check;
using kv::table::Engine;
using kv::table::OpenOptions;
using kv::table::WorkArea;
using kv::values::Value;

constexpr std::uint32_t kRecords = 3000;
const char* const kShown[] = {"SYS_NO", "PRODNAME", "PTYPE", "PVERSION", "DTPURCH", "SCOST"};

std::chrono::microseconds oneWay() {
  const char* v = std::getenv("KV_NET_DELAY_US");
  return std::chrono::microseconds(v ? std::atol(v) : 5000);
}

OpenOptions sharedUse() {
  OpenOptions o;
  o.shared = true;
  o.indexes = {{"softwre0", "UPPER(prodname)+UPPER(sys_no)"}, {"softwre1", "UPPER(sys_no)+UPPER(ptype)"}};
  return o;
}

// The folder with softwre.dbf/.dbt and both index files, made once.
const std::string& folder() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kvb_net_XXXXXX";
    std::string d = mkdtemp(tmpl);
    Engine e(kv::platform::posixFileSystem());
    check(e.create(d + "/softwre", kv::store::findTable("softwre")->fields), "create");
    OpenOptions o = sharedUse();
    o.shared = false;
    WorkArea* a = nullptr;
    check(e.open(d + "/softwre", o, &a), "open");
    check(a->beginTransaction(), "begin");
    kv::bench::Rng rng{42};
    static const char* const products[] = {"Writer Pro", "Sheet Plus", "Draw Kit",  "Mail Desk", "Paint Lab",
                                           "Term Link",  "File Tool",  "Disk Care", "Plan Desk", "Chart Pro"};
    for (std::uint32_t i = 1; i <= kRecords; ++i) {
      const std::uint64_t r = rng.next();
      char sys[16], prod[32];
      std::snprintf(sys, sizeof sys, "PC-%05u", unsigned(r % 300));
      std::snprintf(prod, sizeof prod, "%s %u", products[(r >> 12) % 10], unsigned((r >> 20) % 100));
      kv::table::FieldValues v = {{"SYS_NO", Value(sys)},
                                  {"PRODNAME", Value(prod)},
                                  {"PTYPE", Value("WP")},
                                  {"PVERSION", Value("2.1")},
                                  {"SCOST", Value(double(r % 99999) / 100)}};
      if (i % 3 == 0) v.push_back({"COMMENTS", Value("Site licence, " + std::to_string(i) + " seats, renewed yearly")});
      check(a->appendRecord(v), "append");
    }
    check(a->commit(), "commit");
    return d;
  }();
  return dir;
}

// The operation on a shared open of the table through fs (open is the operation itself).
void runOperation(const std::string& op, kv::platform::FileSystem& fs, const std::function<void()>& mark) {
  Engine e(fs);
  WorkArea* a = nullptr;
  if (op == "open") mark();
  check(e.open(folder() + "/softwre", sharedUse(), &a), "open");
  if (op != "open") mark();
  Value v;
  if (op == "list") {
    const int memo = a->fieldIndex("COMMENTS");
    std::vector<int> cols;
    for (const char* f : kShown) cols.push_back(a->fieldIndex(f));
    for (check(a->goTop(), "top"); !a->eof();) {
      for (int c : cols) check(a->get(c, &v), "get");
      check(a->get(memo, &v), "memo");
      check(a->skip(1), "skip");
    }
  } else if (op == "page") {
    check(a->goTo(kRecords / 2), "goto");
    for (int page = 0; page < 20; ++page) {
      a->refresh();
      for (int row = 0; row < 8; ++row) {
        for (const char* f : kShown) check(a->get(f, &v), "get");
        check(a->skip(1), "skip");
      }
    }
  } else if (op == "check") {
    kv::table::TableCheck tc;
    check(a->check(&tc), "check");
  }
  mark();
}

void Network_Operation(benchmark::State& state, const std::string& op) {
  const double per = op == "page" ? 20.0 : 1.0;
  for (auto _ : state) {
    // At a distance.
    kv::bench::DelayFileSystem far(oneWay());
    std::uint64_t trips = 0;
    Clock::time_point t0;
    double farMs = 0;
    runOperation(op, far, [&, first = true]() mutable {
      if (first) {
        trips = far.roundTrips();
        t0 = Clock::now();
      } else {
        trips = far.roundTrips() - trips;
        farMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      }
      first = false;
    });
    // Locally.
    kv::bench::CountingFileSystem near(kv::platform::posixFileSystem());
    std::uint64_t calls = 0;
    double nearMs = 0;
    runOperation(op, near, [&, first = true]() mutable {
      if (first) {
        calls = near.calls();
        t0 = Clock::now();
      } else {
        calls = near.calls() - calls;
        nearMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      }
      first = false;
    });
    state.counters["round_trips"] = double(trips) / per;
    state.counters["ms_at_delay"] = farMs / per;
    state.counters["ms_local"] = nearMs / per;
    state.counters["calls_local"] = double(calls) / per;
    if (op == "list") state.counters["calls_local_per_record"] = double(calls) / kRecords;
  }
}

BENCHMARK_CAPTURE(Network_Operation, open, std::string("open"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Network_Operation, list, std::string("list"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Network_Operation, page, std::string("page"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Network_Operation, check, std::string("check"))->Iterations(1)->Unit(benchmark::kMillisecond);

// --- whole reports ---------------------------------------------------------------------------

constexpr int kSystems = 100;
const char* const kReportTitle = "Software by system";
const char* const kReportFields[] = {"sys_no", "prodname", "ptype", "pversion", "dtpurch", "scost"};

// Stops the benchmark with what went wrong unless ok.
void require(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

int commandLine(std::vector<std::string> args) {
  args.insert(args.begin(), "kovasto");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return kv::cli::runCommandLine(static_cast<int>(args.size()), argv.data());
}

// Appends records to a table of the inventory, keeping every index file of the table up to date.
void addRecords(const std::string& dir, const std::string& table, const std::vector<kv::table::FieldValues>& records) {
  Engine e(kv::platform::posixFileSystem());
  OpenOptions o;
  o.shared = true;
  std::vector<std::string> files;
  for (const kv::store::IndexDef& i : kv::store::findTable(table)->indexes) files.push_back(i.file);
  o.indexes = kv::store::indexSpecs(files);
  WorkArea* a = nullptr;
  check(e.open(dir + "/" + table, o, &a), "open");
  for (const kv::table::FieldValues& r : records) {
    check(a->appendRecord(r), "append");
    check(a->unlockRecord(), "unlock");
  }
}

// The stored report: a configuration printing to a file, its header and its columns as the
// report generator stores them (each column copied from the table's dictionary row).
void storeReport(const std::string& dir) {
  addRecords(dir, "prnlist",
             {{{"pcno", Value("LAB")},
               {"prnname", Value("Lab file")},
               {"printern", Value(9)},
               {"outfile", Value("lab.txt")},
               {"prnw1", Value(80)},
               {"prnlen1", Value(60)},
               {"prnw2", Value(132)},
               {"prnlen2", Value(60)},
               {"prnw3", Value(160)},
               {"prnlen3", Value(60)}}});
  const std::string identity = "2027010300:00:00";
  addRecords(dir, "apireps",
             {{{"program", Value("KOVA")},
               {"filename", Value("softwre")},
               {"title", Value(kReportTitle)},
               {"identity", Value(identity)},
               {"pcno", Value("LAB")}}});
  Engine e(kv::platform::posixFileSystem());
  OpenOptions o;
  o.shared = true;
  WorkArea* dictionary = nullptr;
  check(e.open(dir + "/filespec", o, &dictionary), "open filespec");
  std::vector<kv::table::FieldValues> columns;
  for (const char* field : kReportFields) {
    bool found = false;
    for (check(dictionary->goTop(), "top"); !dictionary->eof() && !found; check(dictionary->skip(1), "skip")) {
      const kv::freeform::ColumnSpec c = kv::freeform::columnFromRecord(*dictionary);
      if (kv::bench::trimmed(dictionary->value("filename").text()) != "softwre" || c.fieldName != field) continue;
      found = true;
      columns.push_back({{"program", Value("KOVA")},
                         {"filename", Value("softwre")},
                         {"identity", Value(identity)},
                         {"field_name", Value(c.fieldName)},
                         {"field_type", Value(c.type)},
                         {"field_len", Value(c.length)},
                         {"field_dec", Value(c.decimals)},
                         {"title", Value(c.title)},
                         {"phrase", Value(c.phrase)},
                         {"phrasel", Value(c.width)},
                         {"fieldexp", Value(c.fieldExp)},
                         {"fieldmask", Value(c.mask)}});
    }
    require(found, std::string("no dictionary row for ") + field);
  }
  addRecords(dir, "repspec", columns);
}

// The inventory folder, made once (KV_NET_FOLDER, or a new folder under /tmp).
const std::string& inventory() {
  static const std::string dir = [] {
    const char* given = std::getenv("KV_NET_FOLDER");
    std::string d;
    if (given && *given) {
      d = given;
    } else {
      char tmpl[] = "/tmp/kvb_netinv_XXXXXX";
      d = mkdtemp(tmpl);
      // A folder of the benchmark's own goes with it; one given is the caller's to keep.
      static const struct Removed {
        std::string folder;
        ~Removed() { fs::remove_all(folder); }
      } removed{d};
      d += "/inv";
    }
    if (fs::exists(d + "/softwre.dbf")) return d;
    char tmpl[] = "/tmp/kvb_netcsv_XXXXXX";
    const std::string csv = mkdtemp(tmpl);
    kv::bench::Rng rng{7};
    {
      std::ofstream out(csv + "/sys.csv");
      out << "sys_no,sys_ser,desc,name,city\n";
      for (int i = 1; i <= kSystems; ++i)
        out << "PC-" << 10000 + i << ",SER" << 50000 + i << ",Desk " << i << ",User " << i << ",Turku\n";
    }
    {
      static const char* const products[] = {"Writer Pro", "Sheet Plus", "Draw Kit",  "Mail Desk", "Paint Lab",
                                             "Term Link",  "File Tool",  "Disk Care", "Plan Desk", "Chart Pro"};
      std::ofstream out(csv + "/sw.csv");
      out << "sys_no,reg_no,prodname,ptype,pversion,dtpurch,scost,vendor,comments\n";
      for (std::uint32_t i = 1; i <= kRecords; ++i) {
        const std::uint64_t r = rng.next();
        out << "PC-" << 10001 + r % kSystems << ",R" << i << "," << products[(r >> 12) % 10] << " " << (r >> 20) % 100
            << ",WP,2." << (r >> 30) % 10 << ",1993-0" << 1 + (r >> 34) % 9 << "-1" << (r >> 38) % 9 << ","
            << double(r % 99999) / 100 << ",VEND" << (r >> 42) % 20 << ",";
        if (i % 3 == 0) out << "\"Site licence, " << i << " seats, renewed yearly\"";
        out << "\n";
      }
    }
    require(commandLine({"--data", d, "--init", "--owner", "Lab"}) == 0, "--init failed");
    for (const auto& [table, file] : {std::pair<std::string, std::string>{"system", "sys.csv"}, {"softwre", "sw.csv"}})
      require(commandLine({"--data", d, "--import", table, csv + "/" + file, "--add-codes"}) == 0,
              "--import " + table + " failed");
    fs::remove_all(csv);
    storeReport(d);
    return d;
  }();
  return dir;
}

// One station of the program in network mode on the inventory through files, printing to out.
struct Station : kv::bench::Station {
  Station(kv::platform::FileSystem& files, const std::string& out)
      : kv::bench::Station(files, inventory(), out + "/", true) {
    kv::screen::ZWINSTATIC(kv::screen::slot::AppId, Value("KOVA"));
  }
};

// The stored report's definition and file entry, as --report finds them.
struct StoredReport {
  kv::freeform::ReportDefinition definition;
  kv::freeform::FileEntry entry;
};

StoredReport findStoredReport() {
  Engine e(kv::platform::posixFileSystem());
  auto openWith = [&](const std::string& table) {
    OpenOptions o;
    o.shared = true;
    o.indexes = kv::store::indexSpecs({kv::store::findTable(table)->indexes.front().file});
    WorkArea* a = nullptr;
    check(e.open(inventory() + "/" + table, o, &a), "open");
    return a;
  };
  StoredReport r;
  WorkArea* headers = openWith("apireps");
  for (check(headers->goTop(), "top"); !headers->eof(); check(headers->skip(1), "skip"))
    if (kv::bench::trimmed(headers->value("title").text()) == kReportTitle)
      r.definition = kv::freeform::headerFromRecord(*headers);
  r.definition.columns = kv::freeform::readColumns(*openWith("repspec"), r.definition.identity);
  WorkArea* files = openWith("filelist");
  for (check(files->goTop(), "top"); !files->eof(); check(files->skip(1), "skip"))
    if (kv::bench::trimmed(files->value("filename").text()) == "softwre")
      r.entry = kv::freeform::fileFromRecord(*files);
  require(!r.definition.columns.empty() && !r.entry.table.empty(), "the stored report is not on file");
  return r;
}

// One run of the report through files, its output into a fresh folder under /tmp.
double runWholeReport(const std::string& which, kv::platform::FileSystem& files) {
  char tmpl[] = "/tmp/kvb_netout_XXXXXX";
  const std::string out = mkdtemp(tmpl);
  double ms = 0;
  {
    Station station(files, out);
    const StoredReport stored = which == "stored" ? findStoredReport() : StoredReport{};
    const Clock::time_point t0 = Clock::now();
    if (which == "softlist") {
      kv::reports::SWRPT("P");
      require(!station.screen->layers.get<kv::print::OutputState>().lastWhere.empty(),
              "the software list printed nothing");
    } else {
      kv::freeform::RunOptions options;
      options.outputFile = out + "/stored.txt";
      options.interactive = false;
      const kv::freeform::RunResult r = kv::freeform::runReport(stored.definition, stored.entry, options);
      require(r.printed && r.records == long(kRecords), "the stored report did not print: " + r.message);
    }
    ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  fs::remove_all(out);
  return ms;
}

void Network_Report(benchmark::State& state, const std::string& which) {
  const bool lab = std::getenv("KV_NET_FOLDER") != nullptr;
  (void)inventory();
  for (auto _ : state) {
    double farMs = 0, nearMs = 0;
    std::uint64_t trips = 0;
    if (lab) {
      farMs = runWholeReport(which, kv::platform::posixFileSystem());
    } else {
      kv::bench::DelayFileSystem far(oneWay());
      farMs = runWholeReport(which, far);
      trips = far.roundTrips();
      nearMs = runWholeReport(which, kv::platform::posixFileSystem());
    }
    state.counters["round_trips"] = double(trips);
    state.counters["ms_at_delay"] = farMs;
    state.counters["ms_local"] = nearMs;
  }
}

BENCHMARK_CAPTURE(Network_Report, softlist, std::string("softlist"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Network_Report, stored, std::string("stored"))->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
