// The fixed reports against SQLite on the same generated inventory: 1,000 systems, 1,000,000
// software records and 100,000 hardware records. Each side writes the same rows in the same order
// into a file: the full detail report (systems by number, each with its software and hardware in
// entry order) and the software list by product name (then system number, case distinct).
//
// Fairness:
// - Our reports run in both sharing modes (see the registrations below).
// - Both sides read real files in one temporary folder under /tmp, found in the OS page cache.
// - Our reports run as the menu runs them, through the real print service with the local printer
//   a folder: they open the tables shared, build their temporary indexes (the sort) inside the
//   timing, print page headings and every column, and hand the job file over (synced).
// - SQLite keeps its default settings and has no index that serves the ORDER BY, so it sorts as
//   our temporary indexes do; its software rows are joined to their system, and the rows it
//   fetches are formatted into the file with the same columns.
// - Memory: the process's peak resident size is reported after each benchmark (peak_rss_mib); it
//   counts the pages of the table files the engine maps, which are the OS page cache's. How far
//   private memory rose while the benchmark ran (private_growth_mib) is what the run itself holds.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_station.h"
#include "bench_support.h"
#include "platform/headless.h"
#include "platform/sound.h"
#include "print/output_state.h"
#include "reports/full_report.h"
#include "reports/list_reports.h"
#include "screen/runtime.h"
#include "store/catalogue.h"
#include "store/data_path.h"
#include "store/store_runtime.h"
#include "table/dbf_file.h"
#include "table/memo_file.h"
#include "values/number_format.h"

namespace {

namespace fs = std::filesystem;
using kv::bench::check;
using kv::bench::checkSql;
using kv::bench::padded;
using kv::bench::Rng;
using kv::bench::trimmed;

constexpr int kSystems = 1000;
constexpr int kSoftware = 1000000;
constexpr int kHardware = 100000;

std::string sysNo(int i) { return "PC-" + std::to_string(10000 + i); }

const char* const kProducts[] = {"Writer Pro", "Sheet Plus", "Draw Kit",  "Mail Desk", "Paint Lab",
                                 "Term Link",  "File Tool",  "Disk Care", "Plan Desk", "Chart Pro",
                                 "Code Kit",   "Net Link",   "Back Up",   "Zip Pack",  "Menu Kit",
                                 "Type Set",   "Calc Pad",   "Task Desk", "Scan Kit",  "Font Lab"};

// Writes a table file of count records, each field's text given by make (field index, record).
template <typename Make>
void writeTable(const std::string& dir, const std::string& name, int count, Make make, sqlite3* db) {
  const kv::table::FieldList& fields = kv::store::findTable(name)->fields;
  auto& pfs = kv::platform::posixFileSystem();
  std::ofstream out(dir + "/" + name + ".dbf", std::ios::binary | std::ios::trunc);
  out << kv::table::dbfHeader(fields, std::uint32_t(count), {2024, 1, 1});
  bool memo = false;
  std::string cols, marks;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    memo = memo || fields[f].type == 'M';
    if (fields[f].type == 'M') continue;
    cols += (cols.empty() ? "" : ", ") + std::string("\"") + fields[f].name + "\"";
    marks += marks.empty() ? "?" : ",?";
  }
  if (memo) check(kv::table::MemoFile::create(pfs, dir + "/" + name + ".dbt"), "memo file");
  checkSql(db, sqlite3_exec(db, ("CREATE TABLE " + name + "(" + cols + ")").c_str(), nullptr, nullptr, nullptr),
           "create");
  sqlite3_stmt* ins = nullptr;
  checkSql(db, sqlite3_prepare_v2(db, ("INSERT INTO " + name + " VALUES(" + marks + ")").c_str(), -1, &ins, nullptr),
           "prep");
  std::string rec;
  for (int i = 0; i < count; ++i) {
    rec.assign(1, ' ');
    int col = 0;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      if (fields[f].type == 'M') {
        rec += kv::table::memoReference(0);
        continue;
      }
      std::string v = make(fields[f].name, i);
      if (fields[f].type == 'N') {
        rec += kv::values::formatNumber(std::atof(v.c_str()), fields[f].width, fields[f].decimals);
        sqlite3_bind_double(ins, ++col, std::atof(v.c_str()));
      } else {
        rec += padded(v, std::size_t(fields[f].width));
        const std::string t = trimmed(padded(v, std::size_t(fields[f].width)));
        sqlite3_bind_text(ins, ++col, t.data(), int(t.size()), SQLITE_TRANSIENT);
      }
    }
    out << rec;
    checkSql(db, sqlite3_step(ins), "insert");
    sqlite3_reset(ins);
  }
  out << char(0x1A);
  sqlite3_finalize(ins);
}

struct Data {
  std::string dir;
  sqlite3* db = nullptr;
  Data() {
    char tmpl[] = "/tmp/kvr_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    fs::create_directory(dir + "/out");
    checkSql(nullptr, sqlite3_open((dir + "/inventory.db").c_str(), &db), "open");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    writeTable(
        dir, "system", kSystems,
        [](const std::string& f, int i) -> std::string {
          if (f == "SYS_NO") return sysNo((i * 7919) % kSystems);
          if (f == "NAME") return "Owner " + std::to_string(i);
          if (f == "CITY") return "Springfield";
          if (f == "PRIPHONE") return "5551234567";
          return "";
        },
        db);
    writeTable(
        dir, "softwre", kSoftware,
        [](const std::string& f, int i) -> std::string {
          Rng r{std::uint64_t(i) * 2654435761u};
          const int sys = int(r.pick(kSystems));
          const std::string prod = kProducts[r.pick(20)] + std::string(" ") + std::to_string(r.pick(50));
          if (f == "SYS_NO") return sysNo(sys);
          if (f == "PRODNAME") return prod;
          if (f == "REG_NO") return "R" + std::to_string(i);
          if (f == "PTYPE") return "WP";
          if (f == "PVERSION") return "5.1";
          if (f == "VENDOR") return "ACME";
          if (f == "SCOST") return "99.50";
          if (f == "DTPURCH") return "20240309";
          return "";
        },
        db);
    writeTable(
        dir, "hardwre", kHardware,
        [](const std::string& f, int i) -> std::string {
          Rng r{std::uint64_t(i) * 40503u + 7};
          if (f == "SYS_NO") return sysNo(int(r.pick(kSystems)));
          if (f == "PRODNAME") return "Device " + std::to_string(r.pick(100));
          if (f == "SER_NO") return "S" + std::to_string(i);
          if (f == "DTYPE") return "MON";
          return "";
        },
        db);
    writeTable(
        dir, "options", 1, [](const std::string&, int) { return std::string(); }, db);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~Data() {
    sqlite3_close(db);
    fs::remove_all(dir);
  }
};

Data& data() {
  static Data d;
  return d;
}

// One station of the program on the data folder, printing to the folder "out/".
struct Station : kv::bench::Station {
  Station(const std::string& dir, bool shared)
      : kv::bench::Station(kv::platform::posixFileSystem(), dir, dir + "/out/", shared) {}
};

void clearOut(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir + "/out")) fs::remove(e.path());
}

void runReport(benchmark::State& state, void (*report)()) {
  Data& d = data();
  Station station(d.dir, state.range(0) != 0);
  kv::bench::PrivatePeak memory;
  for (auto _ : state) {
    report();
    state.PauseTiming();
    if (station.screen->layers.get<kv::print::OutputState>().lastWhere.empty())
      state.SkipWithError("the report printed nothing");
    clearOut(d.dir);
    state.ResumeTiming();
  }
  state.counters["private_growth_mib"] = memory.stopped();
  state.counters["peak_rss_mib"] = kv::bench::peakRssMib();
}

void Report_Full_Kovasto(benchmark::State& state) { runReport(state, kv::reports::FRPT); }
void Report_SoftwareByProduct_Kovasto(benchmark::State& state) {
  runReport(state, [] { kv::reports::SWRPT("P"); });
}

// Runs the query, writing each row's columns at their widths into the file.
void writeRows(sqlite3* db, const char* sql, std::FILE* out, std::size_t* rows) {
  sqlite3_stmt* st = nullptr;
  checkSql(db, sqlite3_prepare_v2(db, sql, -1, &st, nullptr), sql);
  const int n = sqlite3_column_count(st);
  std::string line;
  while (sqlite3_step(st) == SQLITE_ROW) {
    line.assign("\r\n");
    for (int c = 0; c < n; ++c) {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      line += padded(t ? t : "", 16);
    }
    std::fwrite(line.data(), 1, line.size(), out);
    ++*rows;
  }
  sqlite3_finalize(st);
}

// mmap 1 (the benchmark's argument): SQLite reads its file through a mapping (mmap_size), as our
// tables are read; 0: through its page cache, its default.
void runSql(benchmark::State& state, std::initializer_list<const char*> queries) {
  Data& d = data();
  std::size_t rows = 0;
  char* error = nullptr;
  const std::string mmap = "PRAGMA mmap_size=" + std::string(state.range(0) ? "4294967296" : "0");
  checkSql(d.db, sqlite3_exec(d.db, mmap.c_str(), nullptr, nullptr, &error), "mmap_size");
  kv::bench::PrivatePeak memory;
  for (auto _ : state) {
    std::FILE* out = std::fopen((d.dir + "/out/sqlite.txt").c_str(), "wb");
    for (const char* q : queries) writeRows(d.db, q, out, &rows);
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
  }
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["private_growth_mib"] = memory.stopped();
  state.counters["peak_rss_mib"] = kv::bench::peakRssMib();
}

// The full report's rows: the systems in order, and for each its software (joined) and its
// hardware; a merge by system number as the report makes it is left to the reader of the file.
void Report_Full_Sqlite(benchmark::State& state) {
  runSql(state, {"SELECT sys_no, sys_ser, \"desc\", name, address1, address2, city, state, zip, priphone, priext, "
                 "secphone, secext FROM system ORDER BY sys_no",
                 "SELECT w.sys_no, w.prodname, w.reg_no, w.ptype, w.pversion, w.vendor FROM softwre w JOIN system s "
                 "ON s.sys_no = w.sys_no ORDER BY w.sys_no, w.rowid",
                 "SELECT sys_no, prodname, ser_no, dtype, vendor FROM hardwre ORDER BY sys_no, rowid"});
}

void Report_SoftwareByProduct_Sqlite(benchmark::State& state) {
  runSql(state, {"SELECT w.sys_no, w.prodname, w.ptype, w.swtype, w.pversion, w.dtpurch, w.wexpdt, w.support, "
                 "w.regflag, w.scost, w.dsksize, w.vendor FROM softwre w ORDER BY w.prodname, w.sys_no, w.rowid"});
}

// shared 1: network mode (tables opened shared, every move sees other stations' changes);
// shared 0: one user.
BENCHMARK(Report_Full_Kovasto)->ArgName("shared")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Report_Full_Sqlite)->ArgName("mmap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Report_SoftwareByProduct_Kovasto)
    ->ArgName("shared")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(Report_SoftwareByProduct_Sqlite)
    ->ArgName("mmap")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
