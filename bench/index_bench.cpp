// Index files against SQLite on the same 1,000,000 generated keys: building the index, keyed point
// lookups and a full ordered scan. Both sides use the real file system in one temporary folder and
// their default durability (SQLite syncs its journal and database; the index build syncs its pages
// and header). Each side builds from its own table, filled once outside the timing: CREATE INDEX
// reads SQLite's table and sorts its keys, and our build reads the table file keys.dbf (one text
// field holding the key), takes each record's key from the key expression and sorts the entries,
// as every index build of the program does.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "table/dbf_file.h"
#include "table/engine.h"
#include "table/index_file.h"

namespace {

using kv::table::IndexFile;

constexpr int kKeys = 1000000;
constexpr int kWidth = 15;

struct Data {
  std::string dir;
  std::vector<std::string> keys;  // keys[i] belongs to record i + 1
  std::vector<int> probes;        // record indexes looked up in random order
  sqlite3* db = nullptr;
  std::unique_ptr<IndexFile> ix;  // built once for the lookup and scan benchmarks

  Data() {
    char tmpl[] = "/tmp/kvx_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    std::mt19937_64 rng(42);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    keys.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) {
      std::string k(kWidth, ' ');
      for (int j = 0; j < 10; ++j) k[std::size_t(j)] = alphabet[rng() % 36];
      keys.push_back(k);
    }
    for (int i = 0; i < 100000; ++i) probes.push_back(int(rng() % kKeys));

    sqlite3_open((dir + "/bench.db").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t(k TEXT)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(rowid, k) VALUES(?, ?)", -1, &ins, nullptr);
    for (int i = 0; i < kKeys; ++i) {
      sqlite3_bind_int(ins, 1, i + 1);
      sqlite3_bind_text(ins, 2, keys[std::size_t(i)].data(), kWidth, SQLITE_STATIC);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE INDEX tk ON t(k)", nullptr, nullptr, nullptr);

    // The same keys as a table file, record i + 1 holding keys[i], and its index file built.
    {
      std::ofstream out(dir + "/keys.dbf", std::ios::binary | std::ios::trunc);
      out << kv::table::dbfHeader({{"K", 'C', kWidth, 0}}, kKeys, {2024, 1, 1});
      for (const std::string& k : keys) out << ' ' << k;
      out << char(0x1A);
    }
    auto& fs = kv::platform::posixFileSystem();
    {
      kv::table::Engine e(fs);
      kv::table::OpenOptions o;
      o.indexes = {{"keys", "K"}};
      kv::bench::check(e.open(dir + "/keys", o), "building the index file");
    }
    kv::bench::check(IndexFile::open(fs, dir + "/keys.kvx", &ix), "opening the index file");
  }
  ~Data() {
    ix.reset();
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
  }
};

Data& data() {
  static Data d;
  return d;
}

// The table read, a key per record from the key expression, the sort and the pages written.
void BM_Build_Index(benchmark::State& state) {
  Data& d = data();
  kv::table::Engine e(kv::platform::posixFileSystem());
  kv::table::OpenOptions o;
  o.indexes = {{"build", "K"}};
  kv::table::WorkArea* a = nullptr;
  kv::bench::check(e.open(d.dir + "/keys", o, &a), "open");
  for (auto _ : state) kv::bench::check(a->reindex(), "build");
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_Build_Index)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Build_Sqlite(benchmark::State& state) {
  Data& d = data();
  for (auto _ : state) {
    if (sqlite3_exec(d.db, "CREATE INDEX tb ON t(k)", nullptr, nullptr, nullptr) != SQLITE_OK)
      state.SkipWithError("create index");
    state.PauseTiming();
    sqlite3_exec(d.db, "DROP INDEX tb", nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_Build_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

// One keyed lookup per iteration, each a separate read of a shared file: the index takes its read
// lock and checks the change counter, SQLite (outside a transaction) its shared lock and header.
void BM_Seek_Index(benchmark::State& state) {
  Data& d = data();
  auto c = d.ix->cursor();
  std::size_t i = 0;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    bool matched = false;
    (void)c.seek(d.keys[std::size_t(d.probes[i++ % d.probes.size()])], &matched);
    sum += c.recno();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Seek_Index);

// range(0): SQLite's page cache in KiB; 0 keeps its default (about 2 MiB), 65536 matches the
// index's default cache of 64 MiB.
void BM_Seek_Sqlite(benchmark::State& state) {
  Data& d = data();
  if (state.range(0) > 0)
    sqlite3_exec(d.db, ("PRAGMA cache_size=-" + std::to_string(state.range(0))).c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(d.db, "SELECT rowid FROM t WHERE k = ?", -1, &q, nullptr);
  std::size_t i = 0;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    sqlite3_bind_text(q, 1, d.keys[std::size_t(d.probes[i++ % d.probes.size()])].data(), kWidth, SQLITE_STATIC);
    if (sqlite3_step(q) == SQLITE_ROW) sum += std::uint64_t(sqlite3_column_int64(q, 0));
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  benchmark::DoNotOptimize(sum);
  sqlite3_exec(d.db, "PRAGMA cache_size=-2000", nullptr, nullptr, nullptr);
}
BENCHMARK(BM_Seek_Sqlite)->Arg(0)->Arg(65536);

// The whole index in key order, key and record number of every entry.
void scanIndex(benchmark::State& state, IndexFile::Cursor::Follow follow) {
  Data& d = data();
  for (auto _ : state) {
    auto c = d.ix->cursor();
    c.setFollow(follow);
    std::uint64_t n = 0, sum = 0;
    for (auto st = c.first(); st.isOk() && c.onEntry(); st = c.next()) {
      sum += c.recno() + std::uint8_t(c.key()[0]);
      ++n;
    }
    if (n != kKeys) state.SkipWithError("short scan");
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
void BM_Scan_Index_EachPage(benchmark::State& state) { scanIndex(state, IndexFile::Cursor::Follow::EachPage); }
void BM_Scan_Index_EachMove(benchmark::State& state) { scanIndex(state, IndexFile::Cursor::Follow::EachMove); }
BENCHMARK(BM_Scan_Index_EachPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan_Index_EachMove)->Unit(benchmark::kMillisecond);

void BM_Scan_Sqlite(benchmark::State& state) {
  Data& d = data();
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(d.db, "SELECT k, rowid FROM t ORDER BY k", -1, &q, nullptr);
  for (auto _ : state) {
    std::uint64_t n = 0, sum = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
      sum += std::uint64_t(sqlite3_column_int64(q, 1)) + sqlite3_column_text(q, 0)[0];
      ++n;
    }
    sqlite3_reset(q);
    if (n != kKeys) state.SkipWithError("short scan");
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(q);
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_Scan_Sqlite)->Unit(benchmark::kMillisecond);

}  // namespace
