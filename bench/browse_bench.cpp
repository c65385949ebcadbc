// The maintenance browse (ZBROWSE) over a generated softwre table, driven headless key by key as a
// person types (no key is typed ahead: each one arrives when the browse waits for it), against
// SQLite fetching the same pages: after each key, the page of 8 rows the browse then shows, from
// the same first row (found on the screen by its registration number), by keyset (WHERE
// (k, rowid) >= (?, ?) ORDER BY k, rowid LIMIT 8) from the same records.
//
// The script, played 20 times in one browse: Home, 20 x PgDn, End, 5 x PgUp, Home, a search by
// system number (typed into the search field, then Enter), 10 x Down, 10 x Up, F10 with "Program
// Type" chosen from the list and F10 back to "Product Name"; Esc at the end. The cost of a key is
// the time from the moment the browse takes it to the moment it waits for the next one: moving,
// reading the records, building the rows and the frame into the screen buffer (the headless
// terminal shows nothing, so no terminal output is counted on either side).
//
// Fairness:
// - Both sides read real files in one temporary folder under /tmp; both find them in the OS page
//   cache, having just written them. Our table is opened as the program opens it in single-user
//   mode (exclusive use, through the store), the index files softwre0 and softwre1 built before;
//   SQLite runs with locking_mode=EXCLUSIVE to match (its lock taken once and kept).
// - SQLite keeps its default durability (rollback journal, a page cache of about 2 MiB). Its rows
//   hold the key (the same text as our index key, upper-cased and padded) and the fields the
//   browse page shows (system number, registration number, product name); it reads these three
//   columns of each of the 8 rows, through one prepared statement.
// - Compared per kind of key, page for page: the median cost of a PgDn (say) against the median
//   time SQLite takes to fetch the pages the PgDns showed. Keys in the F10 list and the program
//   type order are not compared (SQLite's table holds the product name order only).
// - Also reported: how much the resident memory grew during the browse (run on 10,000 and on
//   1,000,000 records, to show it does not grow with the table), and, in Browse_Calls_SharedPage,
//   the file system calls (each one system call) a PgDn of a shared open makes, per page and per
//   record shown.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "browse/browse.h"
#include "browse/browse_runtime.h"
#include "counting_fs.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "platform/terminal.h"
#include "screen/colours.h"
#include "screen/runtime.h"
#include "store/catalogue.h"
#include "store/data_path.h"
#include "store/file_access.h"
#include "store/store_runtime.h"
#include "table/dbf_file.h"
#include "table/engine.h"
#include "table/memo_file.h"

namespace {

namespace fs = std::filesystem;
namespace key = kv::key;
using Clock = std::chrono::steady_clock;
using kv::bench::check;
using kv::bench::checkSql;
using kv::bench::padded;
using kv::bench::trimmed;
using kv::bench::upper;

constexpr int kSystems = 20000;
constexpr int kRounds = 20;

// One step of the generator from z: the same mix for a given z.
std::uint64_t mix(std::uint64_t z) { return kv::bench::Rng{z}.next(); }

// One software record's texts in the order of the table's fields (the memo reference apart).
std::vector<std::string> makeRow(std::uint32_t i) {
  static const char* const products[] = {"Writer Pro", "Sheet Plus", "Draw Kit",  "Mail Desk", "Paint Lab",
                                         "Term Link",  "File Tool",  "Disk Care", "Plan Desk", "Chart Pro",
                                         "Code Kit",   "Net Link",   "Back Up",   "Zip Pack",  "Menu Kit",
                                         "Type Set",   "Calc Pad",   "Task Desk", "Scan Kit",  "Font Lab"};
  static const char* const types[] = {"WP", "SS", "DB", "UTL", "OS", "NET", "GRA", "CAD", "ACC", "DEV"};
  std::uint64_t r = mix(i * 7919ull + 17);
  const int sys = int(r % kSystems);
  char sysNo[16], reg[16], prod[32], cost[12], date[12];
  std::snprintf(sysNo, sizeof sysNo, "NET-%05d", sys);
  std::snprintf(reg, sizeof reg, "R%010llu", static_cast<unsigned long long>(mix(r) % 10000000000ull));
  std::snprintf(prod, sizeof prod, "%s %u", products[(r >> 20) % 20], unsigned((r >> 28) % 100));
  std::snprintf(cost, sizeof cost, "%7.2f", double((r >> 36) % 99999) / 100.0);
  std::snprintf(date, sizeof date, "%04d%02d%02d", 1985 + int((r >> 44) % 10), 1 + int((r >> 48) % 12),
                1 + int((r >> 52) % 28));
  return {sysNo,
          reg,
          prod,
          "Licence for the office copy",
          types[(r >> 8) % 10],
          "C",
          "2.1",
          date,
          date,
          "1-800-555-0100",
          "Y",
          cost,
          "3.5",
          "MICROPRO"};
}

// A folder holding softwre.dbf/.dbt with count records and both index files, and browse.db with
// the same records for SQLite.
struct Data {
  std::string dir;
  std::uint32_t count;
  std::vector<std::string> pageStarts;  // keys SQLite starts its page fetches after

  explicit Data(std::uint32_t n) : count(n) {
    char tmpl[] = "/tmp/kvb_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    const kv::store::TableDef* def = kv::store::findTable("softwre");
    const kv::table::FieldList& fields = def->fields;
    auto& pfs = kv::platform::posixFileSystem();
    const std::string base = dir + "/softwre";
    check(kv::table::MemoFile::create(pfs, base + ".dbt"), "memo file");
    std::ofstream out(base + ".dbf", std::ios::binary | std::ios::trunc);
    out << kv::table::dbfHeader(fields, count, {2024, 1, 1});

    sqlite3* db = nullptr;
    checkSql(nullptr, sqlite3_open((dir + "/browse.db").c_str(), &db), "sqlite open");
    checkSql(db,
             sqlite3_exec(db, "CREATE TABLE softwre(k TEXT, sys_no TEXT, reg_no TEXT, prodname TEXT)", nullptr, nullptr,
                          nullptr),
             "create");
    checkSql(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
    sqlite3_stmt* ins = nullptr;
    checkSql(db, sqlite3_prepare_v2(db, "INSERT INTO softwre VALUES(?,?,?,?)", -1, &ins, nullptr), "prepare");
    std::string rec;
    for (std::uint32_t i = 1; i <= count; ++i) {
      std::vector<std::string> row = makeRow(i);
      rec.assign(1, ' ');
      for (std::size_t f = 0; f < row.size(); ++f) rec += padded(row[f], std::size_t(fields[f].width));
      rec += kv::table::memoReference(0);
      out << rec;
      const std::string k = upper(padded(row[0], 15)) + upper(padded(row[2], 25));
      sqlite3_bind_text(ins, 1, k.data(), int(k.size()), SQLITE_TRANSIENT);
      for (int c = 0; c < 3; ++c) {
        const std::string& v = row[c == 0 ? 0 : c == 1 ? 1 : 2];
        sqlite3_bind_text(ins, c + 2, v.data(), int(v.size()), SQLITE_TRANSIENT);
      }
      checkSql(db, sqlite3_step(ins), "insert");
      sqlite3_reset(ins);
      if (i % 997 == 0 && pageStarts.size() < 5000) pageStarts.push_back(k);
    }
    out << char(0x1A);
    out.close();
    sqlite3_finalize(ins);
    checkSql(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    checkSql(db, sqlite3_exec(db, "CREATE INDEX softwre_k ON softwre(k)", nullptr, nullptr, nullptr), "index");
    // Only to find the row a page of the browse starts with, outside the timing.
    checkSql(db, sqlite3_exec(db, "CREATE INDEX softwre_reg ON softwre(reg_no)", nullptr, nullptr, nullptr), "index");
    sqlite3_close(db);

    kv::table::Engine e(pfs);
    kv::table::OpenOptions o;
    o.indexes = kv::store::indexSpecs({"softwre0", "softwre1"});
    check(e.open(base, o), "building the index files");
  }
  ~Data() { fs::remove_all(dir); }
};

Data& data(std::uint32_t n) {
  static std::map<std::uint32_t, std::unique_ptr<Data>> made;
  auto& d = made[n];
  if (!d) d = std::make_unique<Data>(n);
  return *d;
}

long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The first registration number ("R" and ten digits) on the screen, top to bottom: the first row
// of the page the browse shows; empty when no page is shown.
std::string firstRegNo(const kv::platform::ScreenBuffer& screen) {
  for (int row = 0; row < 25; ++row) {
    const std::string text = screen.rowText(row);
    for (std::size_t at = text.find('R'); at != std::string::npos; at = text.find('R', at + 1)) {
      if (at + 11 > text.size()) break;
      if (std::all_of(text.begin() + std::ptrdiff_t(at) + 1, text.begin() + std::ptrdiff_t(at) + 11,
                      [](char c) { return c >= '0' && c <= '9'; }))
        return text.substr(at, 11);
    }
  }
  return {};
}

// Plays a key script: a key becomes available only when the program waits for one (peeks see
// nothing typed ahead), and the time from taking a key to the next wait is that key's cost. After
// each key it notes the first row of the page shown, and, given a counter, the calls the key made.
class TimingTerminal final : public kv::platform::Terminal {
 public:
  struct Key {
    int code;
    const char* kind;
  };
  explicit TimingTerminal(std::vector<Key> script, std::function<std::uint64_t()> counter = {})
      : script_(std::move(script)), counter_(std::move(counter)) {}

  void present(const kv::platform::ScreenBuffer& screen) override { shown_ = screen; }
  bool waitForKey(int timeoutMs) override {
    if (staged_) return true;
    if (timeoutMs == 0) return false;
    const Clock::time_point now = Clock::now();
    if (next_ > 0) {
      cost_.push_back(std::chrono::duration<double, std::micro>(now - taken_).count());
      if (counter_) calls_.push_back(counter_() - callsAtTake_);
      pageStart_.push_back(firstRegNo(shown_));
    }
    peakKb_ = std::max(peakKb_, residentKb());
    if (next_ >= script_.size()) throw std::runtime_error("the browse waited after the end of the script");
    staged_ = true;
    return true;
  }
  std::optional<int> takeKey() override {
    if (!staged_) return std::nullopt;
    staged_ = false;
    if (counter_) callsAtTake_ = counter_();
    taken_ = Clock::now();
    return script_[next_++].code;
  }
  bool hasColour() const override { return true; }
  void bell() override {}
  void shutdown() override {}

  // The keys of a kind ("" for all) that were followed by a wait: their costs, calls, pages.
  std::vector<std::size_t> played(const std::string& kind) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < cost_.size(); ++i)
      if (kind.empty() || kind == script_[i].kind) out.push_back(i);
    return out;
  }
  std::vector<double> costs(const std::string& kind) const {
    std::vector<double> out;
    for (std::size_t i : played(kind)) out.push_back(cost_[i]);
    return out;
  }
  std::uint64_t calls(std::size_t i) const { return calls_[i]; }
  const std::string& pageStart(std::size_t i) const { return pageStart_[i]; }
  long peakKb() const { return peakKb_; }
  std::size_t playedCount() const { return next_; }

 private:
  std::vector<Key> script_;
  std::function<std::uint64_t()> counter_;
  std::size_t next_ = 0;
  bool staged_ = false;
  Clock::time_point taken_;
  std::uint64_t callsAtTake_ = 0;
  std::vector<double> cost_;
  std::vector<std::uint64_t> calls_;
  std::vector<std::string> pageStart_;
  kv::platform::ScreenBuffer shown_;
  long peakKb_ = 0;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<TimingTerminal::Key> browseScript(const Data& d) {
  std::vector<TimingTerminal::Key> s;
  for (int round = 0; round < kRounds; ++round) {
    s.push_back({key::Home, "Home"});
    for (int i = 0; i < 20; ++i) s.push_back({key::PgDn, "PgDn"});
    s.push_back({key::End, "End"});
    for (int i = 0; i < 5; ++i) s.push_back({key::PgUp, "PgUp"});
    s.push_back({key::Home, "Home"});
    // A system number from the table, typed as a person would, then Enter.
    const std::string sys = trimmed(d.pageStarts[std::size_t(round * 37) % d.pageStarts.size()].substr(0, 15));
    for (char c : sys) s.push_back({static_cast<unsigned char>(c), "typing"});
    s.push_back({key::Enter, "search"});
    for (int i = 0; i < 10; ++i) s.push_back({key::Down, "Down"});
    for (int i = 0; i < 10; ++i) s.push_back({key::Up, "Up"});
    s.push_back({key::F10, "F10 list"});
    s.push_back({key::Down, "list move"});
    s.push_back({key::Enter, "F10 chosen"});
    s.push_back({key::F10, "F10 list"});
    s.push_back({key::Up, "list move"});
    s.push_back({key::Enter, "F10 chosen"});
  }
  s.push_back({key::Esc, "Esc"});
  return s;
}

// Runs ZBROWSE over the softwre table of d as the maintenance screen does, through files, in
// shared use (network mode, every table opened shared) or in exclusive use; gives the resident
// memory before the browse started.
long playBrowse(benchmark::State& state, Data& d, TimingTerminal& terminal, kv::platform::FileSystem& files,
                bool shared, std::size_t keys) {
  kv::platform::ManualClock clock;
  kv::platform::RecordingSound sound;
  kv::platform::Platform os;
  os.terminal = &terminal;
  os.clock = &clock;
  os.sound = &sound;
  os.files = &files;
  os.getenv = [](const std::string&) { return std::string(); };
  kv::screen::Runtime screen(os);
  kv::screen::RuntimeScope screenScope(screen);
  screen.settings.set(kv::screen::slot::Network, shared);
  kv::store::StoreRuntime store(*os.files, &clock);
  kv::store::StoreScope storeScope(store);
  kv::store::ZDOSPATH(d.dir + "/");
  kv::browse::BrowseRuntime browse;
  kv::browse::BrowseScope browseScope(browse);
  kv::screen::ZCOLORS(kv::screen::kDefaultColourCode);

  kv::store::OwnerScope owner("SOFTWRE");
  kv::store::ZOF("softwre", {"softwre0"});
  const long before = residentKb();
  int level = 0;
  const int code =
      kv::browse::ZBROWSE(level, "Software Records File", "AED", 8, 6, 3, "", kv::values::Value(""), "SOFTWARE.HLP");
  if (code != kv::browse::code::Leave || terminal.playedCount() != keys)
    state.SkipWithError("the browse did not play the whole script");
  return before;
}

// The kinds of key compared with SQLite: those that show a page in the product name order.
const char* const kPageKinds[] = {"Home", "PgDn", "End", "PgUp", "search", "Down", "Up"};

void Browse_Keys_Kovasto(benchmark::State& state) {
  Data& d = data(std::uint32_t(state.range(0)));
  for (auto _ : state) {
    const auto script = browseScript(d);
    TimingTerminal terminal(script);
    const long before = playBrowse(state, d, terminal, kv::platform::posixFileSystem(), false, script.size());

    // SQLite: after each key, the page the browse showed, from the same first row.
    sqlite3* db = nullptr;
    checkSql(nullptr, sqlite3_open((d.dir + "/browse.db").c_str(), &db), "sqlite open");
    checkSql(db, sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr), "locking mode");
    const char* pageSql =
        "SELECT k, sys_no, reg_no, prodname FROM softwre WHERE (k, rowid) >= (?1, ?2) ORDER BY k, rowid LIMIT 8";
    sqlite3_stmt* plan = nullptr;
    checkSql(db, sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + pageSql).c_str(), -1, &plan, nullptr),
             "plan");
    while (sqlite3_step(plan) == SQLITE_ROW)
      if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3))).find("TEMP B-TREE") !=
          std::string::npos)
        state.SkipWithError("SQLite sorts instead of reading its index");
    sqlite3_finalize(plan);
    sqlite3_stmt* q = nullptr;
    sqlite3_stmt* where = nullptr;
    checkSql(db, sqlite3_prepare_v2(db, pageSql, -1, &q, nullptr), "prepare");
    checkSql(db, sqlite3_prepare_v2(db, "SELECT k, rowid FROM softwre WHERE reg_no = ?", -1, &where, nullptr),
             "prepare");
    std::size_t bytes = 0;
    for (const char* kind : kPageKinds) {
      std::vector<double> pages;
      std::size_t rows = 0;
      for (std::size_t i : terminal.played(kind)) {
        // The page's first row, looked up outside the timing.
        const std::string& reg = terminal.pageStart(i);
        sqlite3_bind_text(where, 1, reg.data(), int(reg.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(where) != SQLITE_ROW) {
          state.SkipWithError("a page start is not in SQLite's table");
          break;
        }
        const std::string k(reinterpret_cast<const char*>(sqlite3_column_text(where, 0)));
        const sqlite3_int64 rowid = sqlite3_column_int64(where, 1);
        sqlite3_reset(where);
        const Clock::time_point t0 = Clock::now();
        sqlite3_bind_text(q, 1, k.data(), int(k.size()), SQLITE_STATIC);
        sqlite3_bind_int64(q, 2, rowid);
        while (sqlite3_step(q) == SQLITE_ROW) {
          for (int c = 1; c < 4; ++c)
            bytes += std::size_t(sqlite3_column_bytes(q, c)) + (sqlite3_column_text(q, c) != nullptr);
          ++rows;
        }
        sqlite3_reset(q);
        pages.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      }
      const double ours = median(terminal.costs(kind)), theirs = median(pages);
      state.counters[std::string(kind) + "_us"] = ours;
      state.counters[std::string(kind) + "_sqlite_us"] = theirs;
      state.counters[std::string(kind) + "/sqlite"] = theirs > 0 ? ours / theirs : 0;
      state.counters[std::string(kind) + "_sqlite_rows"] = pages.empty() ? 0 : double(rows) / double(pages.size());
    }
    sqlite3_finalize(q);
    sqlite3_finalize(where);
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
    for (const char* kind : {"typing", "F10 chosen"})
      state.counters[std::string(kind) + "_us"] = median(terminal.costs(kind));
    state.counters["rss_growth_kB"] = double(std::max(0L, terminal.peakKb() - before));
  }
}
BENCHMARK(Browse_Keys_Kovasto)
    ->ArgName("records")
    ->Arg(10000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The file system calls of a page down in shared use (Home, then 40 x PgDn over the 1,000,000
// records), counted through the file layer; per page and per record of the 8 shown.
void Browse_Calls_SharedPage(benchmark::State& state) {
  Data& d = data(1000000);
  for (auto _ : state) {
    std::vector<TimingTerminal::Key> script = {{key::Home, "Home"}};
    for (int i = 0; i < 40; ++i) script.push_back({key::PgDn, "PgDn"});
    script.push_back({key::Esc, "Esc"});
    kv::bench::CountingFileSystem counting(kv::platform::posixFileSystem());
    TimingTerminal terminal(script, [&counting] { return counting.calls(); });
    playBrowse(state, d, terminal, counting, true, script.size());
    std::vector<double> perPage;
    for (std::size_t i : terminal.played("PgDn")) perPage.push_back(double(terminal.calls(i)));
    state.counters["calls_per_page"] = median(perPage);
    state.counters["calls_per_record"] = median(perPage) / 8;
  }
}
BENCHMARK(Browse_Calls_SharedPage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
