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
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "counting_fs.h"
#include "delay_fs.h"
#include "store/catalogue.h"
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
    static const char* const products[] = {"WordStar", "WordPerfect",  "Lotus 1-2-3", "Paradox",   "Quattro Pro",
                                           "PC Tools", "ProComm Plus", "AutoCAD",     "PageMaker", "Turbo C"};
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

}  // namespace
