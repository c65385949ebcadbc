// The table engine against SQLite on the same 1,000,000 generated software records (the fields of
// table softwre, one in ten with a comment memo): building the index "UPPER(sys_no)+UPPER(prodname)",
// keyed seeks, a full scan in index order reading the records, and the reorganisation of the table
// (pack and rebuild of both index files, the same engine calls as the store's FSORT) against
// VACUUM plus two CREATE INDEX and against copying the same files and syncing them. Besides:
// the peak memory of an index build (1,000,000 records; 10,000,000 in the "Large" benchmark, run
// only when asked for by name), and the file system calls per record of a scan of a shared open.
//
// Fairness:
// - Both sides read and write real files in one temporary folder under /tmp (the disk, not memory),
//   and both find their files in the OS page cache, having just written or copied them.
// - SQLite keeps its default durability: rollback journal (journal_mode=DELETE), synchronous=FULL,
//   a page cache of about 2 MiB. Its locking follows ours: against a shared open of ours it keeps
//   its normal locking, so every statement outside a transaction takes and drops its shared lock
//   and checks the file's change counter, as a shared open of ours checks the index's counter and
//   reads records from the file; against an exclusive open of ours it runs with
//   locking_mode=EXCLUSIVE, taking its lock once and keeping it, as our exclusive open does. The
//   engine syncs what it writes (index builds, the reorganised table) as it always does.
// - SQLite's rows hold the same values with trailing blanks removed (its natural form; it stores
//   less than our fixed-width records); its indexes are on upper(sys_no), upper(prodname) and
//   upper(sys_no), upper(ptype), so it applies UPPER to every key just as our key expressions do.
// - A seek fetches the record and two of its fields; the scan reads six fields of every record.
// - FSORT's table has every twentieth record marked deleted; SQLite's copy has the same records
//   deleted (leaving free pages that VACUUM removes). Each run starts from a fresh copy of the
//   files, made outside the timing. The engine's reorganisation also keeps an old and a new file
//   synced and journals the swap (crash safety); VACUUM does the same through its journal. The
//   floor for it is copying the table, memo and both index files it starts from and syncing each.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "counting_fs.h"
#include "table/dbf_file.h"
#include "table/engine.h"
#include "table/index_build.h"
#include "table/memo_file.h"

namespace {

namespace fs = std::filesystem;
using kv::bench::check;
using kv::bench::checkSql;
using kv::bench::padded;
using kv::bench::trimmed;
using kv::bench::upper;
using kv::table::Engine;
using kv::table::FieldList;
using kv::table::IndexSpec;
using kv::table::OpenOptions;
using kv::table::WorkArea;

constexpr std::uint32_t kRecords = 1000000;
constexpr int kSystems = 20000;
constexpr std::uint32_t kDeletedEvery = 20;  // in FSORT's table
constexpr std::size_t kProbes = 100000;

const IndexSpec kIndex0{"softwre0", "UPPER(sys_no)+UPPER(prodname)"};
const IndexSpec kIndex1{"softwre1", "UPPER(sys_no)+UPPER(ptype)"};

const FieldList& softwreFields() {
  static const FieldList f = {
      {"SYS_NO", 'C', 15, 0}, {"REG_NO", 'C', 15, 0},  {"PRODNAME", 'C', 25, 0}, {"DESC", 'C', 45, 0},
      {"PTYPE", 'C', 3, 0},   {"SWTYPE", 'C', 1, 0},   {"PVERSION", 'C', 6, 0},  {"DTPURCH", 'D', 8, 0},
      {"WEXPDT", 'D', 8, 0},  {"SUPPORT", 'C', 15, 0}, {"REGFLAG", 'C', 1, 0},   {"SCOST", 'N', 7, 2},
      {"DSKSIZE", 'C', 5, 0}, {"VENDOR", 'C', 15, 0},  {"COMMENTS", 'M', 10, 0},
  };
  return f;
}

using kv::bench::Rng;

template <std::size_t N>
const char* oneOf(Rng& r, const char* const (&list)[N]) {
  return list[r.pick(N)];
}

// One software record: field texts as typed (not padded) and its comment, often empty.
struct Row {
  std::string text[14];
  std::string comment;
};

Row makeRow(std::uint32_t i) {
  static const char* const products[] = {
      "Writer Pro", "Sheet Pro", "Draw Pro",  "Mail Pro",  "Paint Pro",   "Term Pro",   "File Pro",  "Disk Pro",
      "Plan Pro",   "Chart Pro", "Code Pro",  "Net Pro",   "Tape Pro",    "Zip Pro",    "Menu Pro",  "Type Pro",
      "Calc Pro",   "Task Pro",  "Scan Pro",  "Font Pro",  "Writer Plus", "Sheet Plus", "Draw Plus", "Mail Plus",
      "Paint Plus", "Term Plus", "File Plus", "Disk Plus", "Plan Plus",   "Chart Plus", "Code Plus", "Net Plus",
      "Tape Plus",  "Zip Plus",  "Menu Plus", "Type Plus", "Calc Plus",   "Task Plus",  "Scan Plus", "Font Plus"};
  static const char* const editions[] = {"", " Pro", " Plus", " Network", " Deluxe", " Lite", " II", " Gold"};
  static const char* const types[] = {"WP", "SS", "DB", "UTL", "OS", "NET", "GRA", "CAD", "ACC", "DEV", "COM", "GAM"};
  static const char* const vendors[] = {"MICROPRO", "WPCORP",  "LOTUS",      "ASHFORD",    "BORLAND",
                                        "SYMANTEC", "CENTRAL", "DATASTORM",  "SPC",        "AUTODESK",
                                        "XEROX",    "ALDUS",   "MICROSOFT",  "NETCORP",    "ARTISOFT",
                                        "PKWARE",   "INTUIT",  "BRODERBUND", "QUARTERDEC", "STAC"};
  static const char* const words[] = {"licence", "for",     "accounting", "office",  "copy", "upgrade",
                                      "from",    "version", "site",       "network", "user", "installed",
                                      "by",      "support", "department", "second",  "disk", "set",
                                      "manual",  "missing", "original"};
  Rng r{0x5EEDull * 1000003u + i};
  Row row;
  int sys = int(r.pick(kSystems));
  static const char* const prefixes[] = {"NET-", "LAB-", "ACC-", "ENG-"};
  std::string sysNo = std::string(prefixes[sys % 4]) + std::to_string(10000 + sys);
  if (r.pick(20) == 0)
    for (auto& c : sysNo) c = char(std::tolower(static_cast<unsigned char>(c)));  // typed in small letters
  std::string prod = std::string(oneOf(r, products)) + oneOf(r, editions);
  if (r.pick(10) == 0) prod[0] = char(std::tolower(static_cast<unsigned char>(prod[0])));
  std::string reg;
  for (int k = 0; k < 12; ++k) reg += "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789"[r.pick(34)];
  std::string desc;
  for (int k = 0, n = 3 + int(r.pick(5)); k < n; ++k) desc += (k ? " " : "") + std::string(oneOf(r, words));
  desc[0] = char(std::toupper(static_cast<unsigned char>(desc[0])));
  std::string ptype = oneOf(r, types);
  if (r.pick(15) == 0) ptype[0] = char(std::tolower(static_cast<unsigned char>(ptype[0])));
  char version[8], purch[12], expiry[12], cost[12];
  std::snprintf(version, sizeof version, "%d.%d", 1 + int(r.pick(7)), int(r.pick(10)));
  int y = 1984 + int(r.pick(12)), m = 1 + int(r.pick(12)), d = 1 + int(r.pick(28));
  std::snprintf(purch, sizeof purch, "%04d%02d%02d", y, m, d);
  std::snprintf(expiry, sizeof expiry, "%04d%02d%02d", y + 1 + int(r.pick(3)), m, d);
  std::snprintf(cost, sizeof cost, "%7.2f", double(r.pick(99999)) / 100.0);
  std::string vendor = oneOf(r, vendors);
  row.text[0] = sysNo;
  row.text[1] = reg;
  row.text[2] = prod;
  row.text[3] = desc;
  row.text[4] = ptype;
  row.text[5] = std::string(1, "CSPFU"[r.pick(5)]);
  row.text[6] = version;
  row.text[7] = r.pick(30) == 0 ? "" : purch;
  row.text[8] = r.pick(4) == 0 ? "" : expiry;
  row.text[9] = r.pick(3) == 0 ? "" : "1-800-" + std::to_string(5550000 + r.pick(9999));
  row.text[10] = r.pick(3) ? "Y" : "N";
  row.text[11] = cost;
  row.text[12] = r.pick(2) ? "3.5" : "5.25";
  row.text[13] = vendor;
  if (r.pick(10) == 0) {
    for (int k = 0, n = 15 + int(r.pick(50)); k < n; ++k) row.comment += (k ? " " : "") + std::string(oneOf(r, words));
  }
  return row;
}

void exec(sqlite3* db, const std::string& sql) {
  checkSql(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql.c_str());
}

const char* const kSqlCreate =
    "CREATE TABLE softwre(sys_no TEXT, reg_no TEXT, prodname TEXT, \"desc\" TEXT, ptype TEXT, swtype TEXT, "
    "pversion TEXT, dtpurch TEXT, wexpdt TEXT, support TEXT, regflag TEXT, scost REAL, dsksize TEXT, vendor TEXT, "
    "comments TEXT)";
const char* const kSqlIndex0 = "CREATE INDEX softwre0 ON softwre(upper(sys_no), upper(prodname))";
const char* const kSqlIndex1 = "CREATE INDEX softwre1 ON softwre(upper(sys_no), upper(ptype))";

struct Data {
  std::string dir;
  std::vector<std::string> probeKeys;                         // our seek keys (40 bytes) ...
  std::vector<std::pair<std::string, std::string>> probeSql;  // ... and SQLite's two values

  std::string live() const { return dir + "/live"; }
  std::string master() const { return dir + "/master"; }
  std::string work() const { return dir + "/work"; }

  Data() {
    char tmpl[] = "/tmp/kvt_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    for (const auto& sub : {live(), master(), work()}) fs::create_directories(sub);
    writeTables();
    auto& pfs = kv::platform::posixFileSystem();
    for (const std::string& where : {live(), master()}) {
      Engine e(pfs);
      OpenOptions o;
      o.indexes = {kIndex0, kIndex1};
      check(e.open(where + "/softwre", o), "building the indexes");
    }
    Rng r{99};
    for (std::size_t k = 0; k < kProbes; ++k) {
      Row row = makeRow(std::uint32_t(r.pick(kRecords)));
      probeKeys.push_back(upper(padded(row.text[0], 15)) + upper(padded(row.text[2], 25)));
      probeSql.emplace_back(upper(row.text[0]), upper(row.text[2]));
    }
  }
  ~Data() { fs::remove_all(dir); }

  // live/softwre: all records; master/softwre: the same with every twentieth one deleted. The same
  // rows go into live.db and (without the deleted ones, removed after insertion) master.db.
  void writeTables() {
    auto& pfs = kv::platform::posixFileSystem();
    const FieldList& fields = softwreFields();
    std::string header = kv::table::dbfHeader(fields, kRecords, {2024, 1, 1});
    std::vector<std::size_t> width;
    for (const auto& f : fields) width.push_back(std::size_t(f.width));
    std::unique_ptr<kv::table::MemoFile> memos[2];
    std::ofstream out[2];
    std::string base[2] = {live() + "/softwre", master() + "/softwre"};
    for (int t = 0; t < 2; ++t) {
      check(kv::table::MemoFile::create(pfs, base[t] + ".dbt"), "memo file");
      check(kv::table::MemoFile::open(pfs, base[t] + ".dbt", false, &memos[t]), "memo file");
      out[t].open(base[t] + ".dbf", std::ios::binary | std::ios::trunc);
      out[t] << header;
    }
    sqlite3* db[2];
    sqlite3_stmt* ins[2];
    for (int t = 0; t < 2; ++t) {
      std::string path = dir + (t ? "/master.db" : "/live.db");
      checkSql(nullptr, sqlite3_open(path.c_str(), &db[t]), "sqlite open");
      exec(db[t], kSqlCreate);
      exec(db[t], "BEGIN");
      checkSql(
          db[t],
          sqlite3_prepare_v2(db[t], "INSERT INTO softwre VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &ins[t], nullptr),
          "prepare");
    }
    std::string rec;
    for (std::uint32_t i = 1; i <= kRecords; ++i) {
      Row row = makeRow(i);
      rec.assign(1, ' ');
      for (std::size_t f = 0; f < 14; ++f) rec += padded(row.text[f], fields[f].width);
      for (int t = 0; t < 2; ++t) {
        std::uint32_t block = 0;
        if (!row.comment.empty()) check(memos[t]->write(row.comment, &block), "memo write");
        std::string r = rec + kv::table::memoReference(block);
        if (t == 1 && i % kDeletedEvery == 7) r[0] = '*';
        out[t] << r;
        for (int f = 0; f < 14; ++f) {
          std::string v = trimmed(padded(row.text[f], fields[std::size_t(f)].width));
          if (f == 11) sqlite3_bind_double(ins[t], f + 1, std::atof(v.c_str()));
          else sqlite3_bind_text(ins[t], f + 1, v.data(), int(v.size()), SQLITE_TRANSIENT);
        }
        if (row.comment.empty()) sqlite3_bind_null(ins[t], 15);
        else sqlite3_bind_text(ins[t], 15, row.comment.data(), int(row.comment.size()), SQLITE_TRANSIENT);
        checkSql(db[t], sqlite3_step(ins[t]), "insert");
        sqlite3_reset(ins[t]);
      }
    }
    for (int t = 0; t < 2; ++t) {
      out[t] << char(0x1A);
      out[t].close();
      check(memos[t]->sync(), "memo sync");
      sqlite3_finalize(ins[t]);
      exec(db[t], "COMMIT");
    }
    exec(db[0], kSqlIndex0);
    exec(db[0], kSqlIndex1);
    exec(db[1], "DELETE FROM softwre WHERE rowid % " + std::to_string(kDeletedEvery) + " = 7");
    for (int t = 0; t < 2; ++t) sqlite3_close(db[t]);
  }
};

Data& data() {
  static Data d;
  return d;
}

// exclusive: locking_mode=EXCLUSIVE, the lock taken by the first statement and kept.
sqlite3* openSql(const std::string& path, bool exclusive = false) {
  sqlite3* db = nullptr;
  checkSql(nullptr, sqlite3_open(path.c_str(), &db), "sqlite open");
  if (exclusive) exec(db, "PRAGMA locking_mode=EXCLUSIVE");
  return db;
}

// --- 1. index build ---------------------------------------------------------------------------

void Softwre_Build_Kovasto(benchmark::State& state) {
  Data& d = data();
  Engine e(kv::platform::posixFileSystem());
  OpenOptions o;
  o.indexes = {kIndex0};
  WorkArea* a = nullptr;
  check(e.open(d.live() + "/softwre", o, &a), "open");
  for (auto _ : state) check(a->reindex(), "reindex");
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(Softwre_Build_Kovasto)->Unit(benchmark::kMillisecond)->Iterations(3);

void Softwre_Build_Sqlite(benchmark::State& state) {
  Data& d = data();
  sqlite3* db = openSql(d.dir + "/live.db");
  for (auto _ : state) {
    exec(db, "CREATE INDEX build0 ON softwre(upper(sys_no), upper(prodname))");
    state.PauseTiming();
    exec(db, "DROP INDEX build0");
    state.ResumeTiming();
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(Softwre_Build_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

// The benchmark's softwre table with both index files, shared or for exclusive use.
WorkArea* openLive(Engine& e, Data& d, bool shared) {
  OpenOptions o;
  o.shared = shared;
  o.indexes = {kIndex0, kIndex1};
  WorkArea* a = nullptr;
  check(e.open(d.live() + "/softwre", o, &a), "open");
  return a;
}

// --- 2. keyed seeks ---------------------------------------------------------------------------

void Softwre_Seek_Kovasto(benchmark::State& state) {
  Data& d = data();
  Engine e(kv::platform::posixFileSystem());
  WorkArea* a = openLive(e, d, state.range(0) != 0);
  const int regNo = a->fieldIndex("REG_NO"), desc = a->fieldIndex("DESC");
  std::size_t i = 0, found = 0, bytes = 0;
  kv::values::Value v;
  for (auto _ : state) {
    check(a->seek(d.probeKeys[i++ % kProbes]), "seek");
    if (a->found()) {
      ++found;
      check(a->get(regNo, &v), "get");
      bytes += v.text().size();
      check(a->get(desc, &v), "get");
      bytes += v.text().size();
    }
  }
  if (found != std::size_t(state.iterations())) state.SkipWithError("a probe was not found");
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(Softwre_Seek_Kovasto)->ArgName("shared")->Arg(0)->Arg(1);

void Softwre_Seek_Sqlite(benchmark::State& state) {
  Data& d = data();
  sqlite3* db = openSql(d.dir + "/live.db", state.range(0) != 0);
  sqlite3_stmt* q = nullptr;
  checkSql(
      db,
      sqlite3_prepare_v2(db, "SELECT reg_no, \"desc\" FROM softwre WHERE upper(sys_no) = ?1 AND upper(prodname) = ?2",
                         -1, &q, nullptr),
      "prepare");
  std::size_t i = 0, found = 0, bytes = 0;
  for (auto _ : state) {
    const auto& [sys, prod] = d.probeSql[i++ % kProbes];
    sqlite3_bind_text(q, 1, sys.data(), int(sys.size()), SQLITE_STATIC);
    sqlite3_bind_text(q, 2, prod.data(), int(prod.size()), SQLITE_STATIC);
    if (sqlite3_step(q) == SQLITE_ROW) {
      ++found;
      bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))).size();
      bytes += std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 1))).size();
    }
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  if (found != std::size_t(state.iterations())) state.SkipWithError("a probe was not found");
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(Softwre_Seek_Sqlite)->ArgName("exclusive")->Arg(0)->Arg(1);

// --- 3. full scan in index order --------------------------------------------------------------

void Softwre_Scan_Kovasto(benchmark::State& state) {
  Data& d = data();
  Engine e(kv::platform::posixFileSystem());
  WorkArea* a = openLive(e, d, state.range(0) != 0);
  std::vector<int> cols;
  for (const char* name : {"SYS_NO", "PRODNAME", "REG_NO", "DESC", "SCOST", "DTPURCH"})
    cols.push_back(a->fieldIndex(name));
  kv::values::Value v;
  for (auto _ : state) {
    std::uint32_t n = 0;
    std::size_t sum = 0;
    for (check(a->goTop(), "top"); !a->eof(); check(a->skip(1), "skip")) {
      for (int c : cols) {
        check(a->get(c, &v), "get");
        sum += v.isText() ? v.text().size() : 1;
      }
      ++n;
    }
    if (n != kRecords) state.SkipWithError("short scan");
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(Softwre_Scan_Kovasto)->ArgName("shared")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Softwre_Scan_Sqlite(benchmark::State& state) {
  Data& d = data();
  sqlite3* db = openSql(d.dir + "/live.db", state.range(0) != 0);
  const char* sql =
      "SELECT sys_no, prodname, reg_no, \"desc\", scost, dtpurch FROM softwre ORDER BY upper(sys_no), upper(prodname)";
  sqlite3_stmt* q = nullptr;
  checkSql(db, sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + sql).c_str(), -1, &q, nullptr), "plan");
  while (sqlite3_step(q) == SQLITE_ROW)
    if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 3))).find("TEMP B-TREE") != std::string::npos)
      state.SkipWithError("SQLite sorts instead of reading its index");
  sqlite3_finalize(q);
  checkSql(db, sqlite3_prepare_v2(db, sql, -1, &q, nullptr), "prepare");
  for (auto _ : state) {
    std::uint32_t n = 0;
    std::size_t sum = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
      for (int c = 0; c < 6; ++c)
        sum += c == 4 ? std::size_t(sqlite3_column_double(q, c) > 0)
                      : std::size_t(sqlite3_column_bytes(q, c)) + (sqlite3_column_text(q, c) != nullptr);
      ++n;
    }
    sqlite3_reset(q);
    if (n != kRecords) state.SkipWithError("short scan");
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(Softwre_Scan_Sqlite)->ArgName("exclusive")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// --- 4. reorganisation ------------------------------------------------------------------------

void copyInto(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// The calls of the store's reorganisation for one table: open it exclusively without indexes,
// copy the visible records into the work table, move that into place, then build each index file
// by one pass (the old file removed first, so that the pass of its open is the only one) and
// open them all.
void Softwre_Fsort_Kovasto(benchmark::State& state) {
  Data& d = data();
  auto& pfs = kv::platform::posixFileSystem();
  std::uint32_t after = 0;
  long ticks = 0;
  kv::table::Progress progress = [&ticks](long, long) { ++ticks; };
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* f : {"softwre.dbf", "softwre.dbt", "softwre0.kvx", "softwre1.kvx"})
      copyInto(d.master() + "/" + f, d.work() + "/" + f);
    state.ResumeTiming();
    {
      Engine e(pfs);
      WorkArea* a = nullptr;
      check(e.open(d.work() + "/softwre", OpenOptions{}, &a), "open");
      const std::string temp = d.work() + "/BENCHA";
      check(e.copyTo(*a, temp, progress), "copy");
      check(e.replaceTable(*a, temp, progress), "replace");
      // As the reorganisation builds them: every index afresh, all by one pass over the table.
      std::vector<IndexSpec> all;
      for (IndexSpec def : {kIndex0, kIndex1}) {
        def.rebuild = true;
        all.push_back(def);
      }
      check(a->setIndexes(all, progress), "indexes");
      check(a->recordCount(&after), "count");
      e.closeAll();
    }
  }
  if (after != kRecords - kRecords / kDeletedEvery) state.SkipWithError("wrong count after the reorganisation");
  benchmark::DoNotOptimize(ticks);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(Softwre_Fsort_Kovasto)->Unit(benchmark::kMillisecond)->Iterations(2);

void Softwre_Fsort_Sqlite(benchmark::State& state) {
  Data& d = data();
  for (auto _ : state) {
    state.PauseTiming();
    copyInto(d.dir + "/master.db", d.work() + "/fsort.db");
    state.ResumeTiming();
    sqlite3* db = openSql(d.work() + "/fsort.db");
    exec(db, "VACUUM");
    exec(db, kSqlIndex0);
    exec(db, kSqlIndex1);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(Softwre_Fsort_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(2);

// The floor of the reorganisation: the files it starts from, copied a megabyte at a time into
// new files and each synced, through the same file layer.
void Softwre_Fsort_CopyFiles(benchmark::State& state) {
  Data& d = data();
  auto& pfs = kv::platform::posixFileSystem();
  std::string buf(1 << 20, '\0');
  for (auto _ : state) {
    for (const char* f : {"softwre.dbf", "softwre.dbt", "softwre0.kvx", "softwre1.kvx"}) {
      std::unique_ptr<kv::platform::File> in, out;
      if (!pfs.open(d.master() + "/" + f, kv::platform::OpenMode::ReadOnly, &in) ||
          !pfs.open(d.work() + "/copy_" + f, kv::platform::OpenMode::Create, &out))
        state.SkipWithError("open");
      std::uint64_t at = 0;
      for (std::size_t got = 1; got > 0; at += got) {
        if (!in->read(at, buf.size(), buf.data(), &got) || (got && !out->write(at, std::string_view(buf.data(), got))))
          state.SkipWithError("copy");
      }
      if (!out->sync()) state.SkipWithError("sync");
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(Softwre_Fsort_CopyFiles)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same floor as a user measures it: the folder copied by the system's copy command, then
// the file system synced.
void Softwre_Fsort_CopyCommand(benchmark::State& state) {
  Data& d = data();
  const std::string copy = d.work() + "/copied";
  const std::string command = "cp -r '" + d.master() + "' '" + copy + "' && sync -f '" + copy + "'";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(copy);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("copy");
  }
  fs::remove_all(copy);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(Softwre_Fsort_CopyCommand)->Unit(benchmark::kMillisecond)->Iterations(2);

// --- 5. peak memory of an index build ---------------------------------------------------------

long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

// A table of the two key fields of n generated records (the key of "UPPER(sys_no)+UPPER(prodname)"
// is as wide as in the whole table; the other fields would only make the file longer to read).
std::string keyTable(const std::string& dir, std::uint32_t n) {
  const std::string base = dir + "/keys" + std::to_string(n);
  if (fs::exists(base + ".dbf")) return base;
  const FieldList fields = {{"SYS_NO", 'C', 15, 0}, {"PRODNAME", 'C', 25, 0}};
  std::ofstream out(base + ".dbf", std::ios::binary | std::ios::trunc);
  out << kv::table::dbfHeader(fields, n, {2024, 1, 1});
  std::string rec;
  for (std::uint32_t i = 1; i <= n; ++i) {
    Row row = makeRow(i);
    rec.assign(1, ' ');
    rec += padded(row.text[0], 15);
    rec += padded(row.text[2], 25);
    out << rec;
  }
  out << char(0x1A);
  return base;
}

// The growth of the resident set at its peak while the index is rebuilt, over what it was before
// (the peak mark reset first), against the build's fixed memory budget.
void buildMemory(benchmark::State& state) {
  Data& d = data();
  const std::uint32_t n = std::uint32_t(state.range(0));
  const std::string base = keyTable(d.dir, n);
  Engine e(kv::platform::posixFileSystem());
  OpenOptions o;
  o.indexes = {{"keys" + std::to_string(n), kIndex0.expression}};  // keys<n>.kvx beside keys<n>.dbf
  WorkArea* a = nullptr;
  check(e.open(base, o, &a), "open");
  // The allocator as the program runs it (no tuning of its thresholds): the figure is what a
  // user's build holds. Only what the benchmarks before left free goes back first, so that the
  // build's growth is not hidden by memory it reuses.
  malloc_trim(0);
  long peakKb = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKb("VmRSS:");
    check(a->reindex(), "reindex");
    peakKb = std::max(peakKb, statusKb("VmHWM:") - before);
  }
  state.counters["peak_growth_MB"] = double(peakKb) / 1024.0;
  state.counters["budget_MB"] = double(kv::table::IndexFile::BulkLoader::kDefaultBudget >> 20);
  state.SetItemsProcessed(state.iterations() * n);
  e.closeAll();
  for (const char* ext : {".dbf", ".kvx"}) fs::remove(base + ext);  // the index is named after the table
}
void Softwre_BuildMemory(benchmark::State& state) { buildMemory(state); }
void Softwre_BuildMemoryLarge(benchmark::State& state) { buildMemory(state); }
BENCHMARK(Softwre_BuildMemory)->ArgName("records")->Arg(kRecords)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Softwre_BuildMemoryLarge)
    ->ArgName("records")
    ->Arg(10 * kRecords)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// --- 6. system calls per record of a shared scan ----------------------------------------------

// The scan in index order of a shared open, as Softwre_Scan_Kovasto/shared:1 makes it, over the
// first 100,000 records, counting every call of the file layer (each one system call).
void Softwre_Calls_SharedScan(benchmark::State& state) {
  Data& d = data();
  constexpr std::uint32_t kScanned = 100000;
  kv::bench::CountingFileSystem counting(kv::platform::posixFileSystem());
  Engine e(counting);
  OpenOptions o;
  o.shared = true;
  o.indexes = {kIndex0, kIndex1};
  WorkArea* a = nullptr;
  check(e.open(d.live() + "/softwre", o, &a), "open");
  std::vector<int> cols;
  for (const char* name : {"SYS_NO", "PRODNAME", "REG_NO", "DESC", "SCOST", "DTPURCH"})
    cols.push_back(a->fieldIndex(name));
  kv::values::Value v;
  double perRecord = 0;
  for (auto _ : state) {
    check(a->goTop(), "top");
    const std::uint64_t before = counting.calls();
    std::uint32_t n = 0;
    for (; n < kScanned && !a->eof(); ++n) {
      for (int c : cols) check(a->get(c, &v), "get");
      check(a->skip(1), "skip");
    }
    perRecord = double(counting.calls() - before) / n;
  }
  state.counters["calls_per_record"] = perRecord;
}
BENCHMARK(Softwre_Calls_SharedScan)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
