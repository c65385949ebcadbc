// The command-line companions against SQLite on the same generated software records (the fields
// of table softwre, one in ten with a comment memo, both index files):
//   --check of 1,000,000 records against PRAGMA integrity_check of the same rows with both indexes;
//   --export of 1,000,000 records as CSV against a SELECT of every row written as CSV by hand, as
//     the SQLite shell's ".mode csv" does, both to a file in the same folder;
//   --import of 100,000 rows from one CSV file into an empty table with both indexes, checked
//     against their system, program type and vendor, against SQLite reading the same CSV (with the
//     same CSV reader) and inserting it in one transaction into a table with the same two indexes,
//     as the shell's ".import" does, and against SQLite inserting it into a table without indexes
//     and creating the two indexes after (".import" followed by two CREATE INDEX);
//   --import of 1,000,000 rows from one CSV file into an empty table with both indexes, against
//     SQLite inserting them into a table without indexes and creating the two indexes after;
//   --import of 100 rows into a table already holding 10,000 or 1,000,000 records with both index
//     files (one transaction in place), against SQLite inserting the same 100 rows in one
//     transaction into a table of as many rows with the same two indexes.
//
// Fairness: both sides work on real files in one folder under /tmp, found in the page cache;
// SQLite keeps its default settings (rollback journal, synchronous=FULL). Our import also checks
// every row against the lookups and syncs the new table and both rebuilt index files.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "bench_support.h"
#include "cli/check_files.h"
#include "cli/csv_reader.h"
#include "cli/export_csv.h"
#include "cli/import_csv.h"
#include "platform/clock.h"
#include "store/catalogue.h"
#include "table/dbf_file.h"
#include "table/memo_file.h"

namespace {

namespace fs = std::filesystem;
using kv::bench::check;
using kv::bench::checkSql;
using kv::bench::padded;
using kv::bench::trimmed;

// Both data sets and the item counts of the check and export benchmarks use this number; the
// summary table in bench_main.cpp quotes row counts only as text.
constexpr std::uint32_t kRecords = 1000000;
constexpr std::uint32_t kImportRows = 100000;
// makeFolder appends one system record for each value from 0 to kSystems - 1, so raising this also
// lengthens the setup.
constexpr int kSystems = 20000;

// rowOf picks from this list and from kVendors with i % 8, so both must keep eight entries.
// makeFolder loads the same lists into the lookup tables, which is why the import finds every type
// and vendor it checks.
const char* const kTypes[] = {"WP", "SS", "DB", "UTL", "OS", "NET", "GRA", "CAD"};
const char* const kVendors[] = {"MICROPRO", "LOTUS", "ASHFORD", "BORLAND", "SYMANTEC", "NETCORP", "INTUIT", "STAC"};

// For i from 0 up the number lies between 10000 and 29999, so it has five digits: 23757 % 20000 =
// 3757 gives SYS-13757.
std::string sysNo(int i) { return "SYS-" + std::to_string(10000 + i % kSystems); }

// The texts of record i in the order of the table's fields (memo last).
std::vector<std::string> rowOf(std::uint32_t i) {
  char date[16], cost[16];
  std::snprintf(date, sizeof date, "%04u%02u%02u", 1985 + i % 30, 1 + i % 12, 1 + i % 28);
  std::snprintf(cost, sizeof cost, "%7.2f", double(i % 99999) / 100.0);
  // Taken apart in 64 bits: past 271,000 rows the product leaves 32 bits, and a wrapped one gave
  // system numbers that are not on file.
  return {sysNo(int(std::uint64_t(i) * 7919u % kSystems)),
          "REG" + std::to_string(i),
          "Product " + std::to_string(i % 997),
          "Licence for the office",
          kTypes[i % 8],
          "C",
          "1." + std::to_string(i % 10),
          date,
          i % 4 ? date : "",
          "1-800-555-0100",
          i % 3 ? "Y" : "N",
          cost,
          "3.5",
          kVendors[i % 8],
          i % 10 == 0 ? "Bought with the second batch, see the folder" : ""};
}

void exec(sqlite3* db, const std::string& sql) {
  checkSql(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql.c_str());
}

// The column order must match rowOf, since the insert binds by position. scost is the one REAL
// column: its affinity turns the text bound by the import into a number.
const char* const kSqlCreate =
    "CREATE TABLE softwre(sys_no TEXT, reg_no TEXT, prodname TEXT, \"desc\" TEXT, ptype TEXT, swtype TEXT, "
    "pversion TEXT, dtpurch TEXT, wexpdt TEXT, support TEXT, regflag TEXT, scost REAL, dsksize TEXT, vendor TEXT, "
    "comments TEXT)";
const char* const kSqlIndexes[] = {"CREATE INDEX softwre0 ON softwre(upper(sys_no), upper(prodname))",
                                   "CREATE INDEX softwre1 ON softwre(upper(sys_no), upper(ptype))"};
// Fifteen placeholders, one for each column of kSqlCreate; the binding loops count to the same 15.
const char* const kSqlInsert = "INSERT INTO softwre VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// A data folder: every table of the catalogue (empty) with its indexes, and softwre with the
// given rows, beside a SQLite database holding the same rows.
void makeFolder(const std::string& dir, std::uint32_t rows) {
  fs::create_directories(dir);
  auto& pfs = kv::platform::posixFileSystem();
  // Every table must exist before the second loop below opens it with its indexes.
  for (const auto& t : kv::store::catalogue()) {
    kv::table::Engine e(pfs);
    check(e.create(dir + "/" + t.name, t.fields), "create");
  }
  const auto* sw = kv::store::findTable("softwre");
  if (rows > 0) {
    // The records go straight to the table and memo files, without the engine, so no index is kept
    // up row by row; the indexes come from the open further down. Both handles end with this
    // block, before the engine opens the same table.
    std::unique_ptr<kv::table::DbfFile> dbf;
    std::unique_ptr<kv::table::MemoFile> memo;
    check(kv::table::DbfFile::open(pfs, dir + "/softwre.dbf", false, &dbf), "open");
    check(kv::table::MemoFile::open(pfs, dir + "/softwre.dbt", false, &memo), "memo");
    std::string batch;
    std::uint32_t n = 0;
    for (std::uint32_t i = 1; i <= rows; ++i) {
      auto row = rowOf(i);
      // The leading blank is the deletion mark of a DBF record: blank means not deleted.
      std::string rec = " ";
      for (std::size_t f = 0; f < 14; ++f) rec += padded(row[f], std::size_t(sw->fields[f].width));
      // The memo has to be written first, because the record stores the block number that write
      // gives back. A record without a memo keeps 0.
      std::uint32_t block = 0;
      if (!row[14].empty()) check(memo->write(row[14], &block), "memo write");
      rec += kv::table::memoReference(block);
      batch += rec;
      // Appending 2,000 records at a time keeps the buffer small and spares a call per record.
      if (++n == 2000) {
        check(dbf->appendRecords(batch, n, {2024, 1, 1}), "append");
        batch.clear();
        n = 0;
      }
    }
    // Takes what is left when rows is not a multiple of 2,000: 5,000 rows would leave 1,000 here.
    if (n) check(dbf->appendRecords(batch, n, {2024, 1, 1}), "append");
    check(memo->sync(), "sync");
    check(dbf->sync(), "sync");
  }
  // Lookups an import checks against: the systems, program types and vendors.
  kv::table::Engine e(pfs);
  for (const auto& t : kv::store::catalogue()) {
    std::vector<kv::table::IndexSpec> indexDefs;
    for (const auto& d : t.indexes) indexDefs.push_back({d.file, d.expression});
    kv::table::OpenOptions o;
    o.indexes = indexDefs;
    kv::table::WorkArea* a = nullptr;
    check(e.open(dir + "/" + t.name, o, &a), "index");
    // appendBlank must come first: put and write then work on that new record. The table is open
    // with its indexes at this point.
    auto add = [&](const char* field, const std::string& value) {
      check(a->appendBlank(), "append");
      check(a->put(field, kv::values::Value(value)), "put");
      check(a->write(), "write");
    };
    if (t.name == "system")
      for (int s = 0; s < kSystems; ++s) add("sys_no", sysNo(s));
    if (t.name == "types")
      for (const char* c : kTypes) add("mtype", c);
    if (t.name == "vendor")
      for (const char* c : kVendors) add("vendor", c);
    check(e.close(a->alias()), "close");
  }
}

// Loads all rows in one transaction and builds the indexes afterwards, which spares updating them
// for each row.
void fillSqlite(const std::string& path, std::uint32_t rows) {
  sqlite3* db = nullptr;
  checkSql(nullptr, sqlite3_open(path.c_str(), &db), "sqlite open");
  exec(db, kSqlCreate);
  exec(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  checkSql(db, sqlite3_prepare_v2(db, kSqlInsert, -1, &ins, nullptr), "prepare");
  for (std::uint32_t i = 1; i <= rows; ++i) {
    auto row = rowOf(i);
    for (int f = 0; f < 15; ++f) {
      // Trailing blanks go, but the cost keeps its leading ones; atof skips those.
      std::string v = trimmed(row[std::size_t(f)]);
      if (f == 11) sqlite3_bind_double(ins, f + 1, std::atof(v.c_str()));
      else if (f == 14 && v.empty()) sqlite3_bind_null(ins, f + 1);
      else sqlite3_bind_text(ins, f + 1, v.data(), int(v.size()), SQLITE_TRANSIENT);
    }
    checkSql(db, sqlite3_step(ins), "insert");
    // A reset keeps the old bindings, so every column is bound anew in each round, the empty memo
    // explicitly as null.
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  exec(db, "COMMIT");
  for (const char* ix : kSqlIndexes) exec(db, ix);
  sqlite3_close(db);
}

// Rows first .. first+n-1 as CSV, as our export writes them.
void writeCsv(const std::string& path, std::uint32_t first, std::uint32_t n) {
  std::ofstream out(path, std::ios::binary);
  out << "sys_no,reg_no,prodname,desc,ptype,swtype,pversion,dtpurch,wexpdt,support,regflag,scost,dsksize,vendor,comments\r\n";
  for (std::uint32_t i = first; i < first + n; ++i) {
    auto row = rowOf(i);
    for (std::size_t f = 0; f < 15; ++f) {
      std::string v = trimmed(row[f]);
      if ((f == 7 || f == 8) && v.size() == 8) v = v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2);
      if (f == 11) v = v.substr(v.find_first_not_of(' '));
      if (v.find(',') != std::string::npos) v = "\"" + v + "\"";
      out << (f ? "," : "") << v;
    }
    out << "\r\n";
  }
}

struct Data {
  std::string dir;
  std::string folder() const { return dir + "/inventory"; }
  std::string empty() const { return dir + "/empty"; }
  std::string csv() const { return dir + "/import.csv"; }
  Data() {
    char tmpl[] = "/tmp/kvc_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    makeFolder(folder(), kRecords);
    makeFolder(empty(), 0);
    fillSqlite(dir + "/inventory.db", kRecords);
    // The CSV of the import: 100,000 rows as our export writes them.
    writeCsv(csv(), 1, kImportRows);
  }
  ~Data() { fs::remove_all(dir); }
};

// Built on the first call and shared by all benchmarks here. Each calls it before its timing loop,
// so the setup is not measured; the folder is removed when the program ends.
Data& data() {
  static Data d;
  return d;
}

// Members are initialised in declaration order, so clock and messages must stay above cx, which is
// built from them.
struct Context {
  kv::platform::SystemClock clock;
  std::ostringstream messages;
  kv::cli::CliContext cx;
  explicit Context(const std::string& folder) : cx{folder, kv::platform::posixFileSystem(), clock, 0, messages} {}
};

void Cli_Check_Kovasto(benchmark::State& state) {
  Data& d = data();
  Context c(d.folder());
  for (auto _ : state) {
    auto findings = kv::cli::checkFiles(c.cx);
    for (const auto& f : findings)
      if (!f.problem.empty()) state.SkipWithError((f.file + ": " + f.problem).c_str());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
// The iteration count becomes part of the reported name, as in Cli_Check_Kovasto/iterations:3.
// kComparisons looks results up by that full name, so changing the count here alone drops the line
// from the summary.
BENCHMARK(Cli_Check_Kovasto)->Unit(benchmark::kMillisecond)->Iterations(3);

void Cli_Check_Sqlite(benchmark::State& state) {
  Data& d = data();
  sqlite3* db = nullptr;
  checkSql(nullptr, sqlite3_open((d.dir + "/inventory.db").c_str(), &db), "open");
  for (auto _ : state) {
    sqlite3_stmt* q = nullptr;
    checkSql(db, sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr), "prepare");
    // One step is enough: a sound database gives the single row "ok", and otherwise the first row
    // already describes a problem.
    checkSql(db, sqlite3_step(q), "integrity_check");
    if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) != "ok") state.SkipWithError("not ok");
    sqlite3_finalize(q);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(Cli_Check_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

void Cli_Export_Kovasto(benchmark::State& state) {
  Data& d = data();
  Context c(d.folder());
  const auto* t = kv::store::findTable("softwre");
  for (auto _ : state) {
    std::FILE* out = std::fopen((d.dir + "/ours.csv").c_str(), "wb");
    check(kv::cli::exportTable(c.cx, *t,
                               [&](std::string_view piece) {
                                 std::fwrite(piece.data(), 1, piece.size(), out);
                                 return kv::table::Status::success();
                               }),
          "export");
    std::fclose(out);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(Cli_Export_Kovasto)->Unit(benchmark::kMillisecond)->Iterations(3);

void Cli_Export_Sqlite(benchmark::State& state) {
  Data& d = data();
  sqlite3* db = nullptr;
  checkSql(nullptr, sqlite3_open((d.dir + "/inventory.db").c_str(), &db), "open");
  for (auto _ : state) {
    std::FILE* out = std::fopen((d.dir + "/theirs.csv").c_str(), "wb");
    sqlite3_stmt* q = nullptr;
    checkSql(db, sqlite3_prepare_v2(db, "SELECT * FROM softwre", -1, &q, nullptr), "prepare");
    std::string line;
    const int n = sqlite3_column_count(q);
    for (int i = 0; i < n; ++i) line += (i ? "," : "") + std::string(sqlite3_column_name(q, i));
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
    while (sqlite3_step(q) == SQLITE_ROW) {
      line.clear();
      for (int i = 0; i < n; ++i) {
        if (i) line += ',';
        // The text form is asked for even for the REAL cost. A null memo comes back as a null
        // pointer and is written as an empty field.
        const char* v = reinterpret_cast<const char*>(sqlite3_column_text(q, i));
        std::string_view text = v ? v : "";
        if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
          line += text;
        } else {
          line += '"';
          // A quote inside a quoted field is doubled, so a"b is written as "a""b".
          for (char ch : text) line += ch == '"' ? std::string("\"\"") : std::string(1, ch);
          line += '"';
        }
      }
      line += "\r\n";
      std::fwrite(line.data(), 1, line.size(), out);
    }
    sqlite3_finalize(q);
    std::fclose(out);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(Cli_Export_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

void copyFolder(const std::string& from, const std::string& to) {
  // Removing a folder that is not there is no error, so the first round works too. The copy below
  // takes the files directly in the folder, not subfolders.
  fs::remove_all(to);
  fs::copy(from, to);
}

void Cli_Import_Kovasto(benchmark::State& state) {
  Data& d = data();
  const std::string work = d.dir + "/import_work";
  for (auto _ : state) {
    state.PauseTiming();
    // The import fills the table, so each round needs a fresh empty copy, made while the clock is
    // stopped.
    copyFolder(d.empty(), work);
    Context c(work);
    std::ostringstream out;
    state.ResumeTiming();
    if (kv::cli::runImport(c.cx, "softwre", d.csv(), false, out) != 0) {
      std::fprintf(stderr, "%s", c.messages.str().substr(0, 2000).c_str());
      std::exit(1);
    }
  }
  state.SetItemsProcessed(state.iterations() * kImportRows);
}
BENCHMARK(Cli_Import_Kovasto)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rows of the CSV file read, parsed and inserted in one transaction, as an import into the
// same table would put them in.
void insertCsvRows(benchmark::State& state, sqlite3* db, const std::string& csv) {
  std::ifstream in(csv, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::vector<kv::cli::CsvRow> rows;
  std::string error;
  if (!kv::cli::parseCsv(text, &rows, &error)) state.SkipWithError(error.c_str());
  exec(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  checkSql(db, sqlite3_prepare_v2(db, kSqlInsert, -1, &ins, nullptr), "prepare");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    for (int f = 0; f < 15; ++f) {
      const std::string& v = rows[r].fields[std::size_t(f)];
      sqlite3_bind_text(ins, f + 1, v.data(), int(v.size()), SQLITE_STATIC);
    }
    checkSql(db, sqlite3_step(ins), "insert");
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  exec(db, "COMMIT");
}

void Cli_Import_Sqlite(benchmark::State& state) {
  Data& d = data();
  const std::string path = d.dir + "/import.db";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(path);
    sqlite3* db = nullptr;
    checkSql(nullptr, sqlite3_open(path.c_str(), &db), "open");
    exec(db, kSqlCreate);
    for (const char* ix : kSqlIndexes) exec(db, ix);
    state.ResumeTiming();
    insertCsvRows(state, db, d.csv());
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kImportRows);
}
BENCHMARK(Cli_Import_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows inserted into a table without indexes, the two indexes created after them, as
// the shell's ".import" followed by two CREATE INDEX does.
void Cli_Import_SqliteThenIndex(benchmark::State& state) {
  Data& d = data();
  const std::string path = d.dir + "/import_then_index.db";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(path);
    sqlite3* db = nullptr;
    checkSql(nullptr, sqlite3_open(path.c_str(), &db), "open");
    exec(db, kSqlCreate);
    state.ResumeTiming();
    insertCsvRows(state, db, d.csv());
    for (const char* ix : kSqlIndexes) exec(db, ix);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kImportRows);
}
BENCHMARK(Cli_Import_SqliteThenIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- a large import into an empty table ------------------------------------------------------------

// The CSV of 1,000,000 rows, written when a benchmark first needs it.
const std::string& millionCsv() {
  static const std::string path = [] {
    const std::string p = data().dir + "/million.csv";
    writeCsv(p, 1, kRecords);
    return p;
  }();
  return path;
}

void Cli_ImportMillion_Kovasto(benchmark::State& state) {
  Data& d = data();
  const std::string& csv = millionCsv();
  const std::string work = d.dir + "/million_work";
  for (auto _ : state) {
    state.PauseTiming();
    copyFolder(d.empty(), work);
    ::sync();
    Context c(work);
    std::ostringstream out;
    state.ResumeTiming();
    if (kv::cli::runImport(c.cx, "softwre", csv, false, out) != 0) {
      std::fprintf(stderr, "%s", c.messages.str().substr(0, 2000).c_str());
      std::exit(1);
    }
  }
  fs::remove_all(work);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(Cli_ImportMillion_Kovasto)->Unit(benchmark::kMillisecond)->Iterations(2);

// As the shell's ".import" followed by its two CREATE INDEX.
void Cli_ImportMillion_SqliteThenIndex(benchmark::State& state) {
  Data& d = data();
  const std::string& csv = millionCsv();
  const std::string path = d.dir + "/million.db";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(path);
    ::sync();
    sqlite3* db = nullptr;
    checkSql(nullptr, sqlite3_open(path.c_str(), &db), "open");
    exec(db, kSqlCreate);
    state.ResumeTiming();
    insertCsvRows(state, db, csv);
    for (const char* ix : kSqlIndexes) exec(db, ix);
    sqlite3_close(db);
  }
  fs::remove(path);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(Cli_ImportMillion_SqliteThenIndex)->Unit(benchmark::kMillisecond)->Iterations(2);

// --- a small import into a large table ------------------------------------------------------------

constexpr std::uint32_t kSmallImport = 100;

// A folder of n software records with both index files (the 1,000,000 of Data, or 10,000 of its
// own), a SQLite database of the same rows, and the CSV of 100 rows more.
struct Small {
  std::string dir, folder, db, csv;
  explicit Small(std::uint32_t n) {
    Data& d = data();
    dir = d.dir + "/small" + std::to_string(n);
    fs::create_directories(dir);
    if (n == kRecords) {
      folder = d.folder();
      db = d.dir + "/inventory.db";
    } else {
      folder = dir + "/inventory";
      db = dir + "/inventory.db";
      makeFolder(folder, n);
      fillSqlite(db, n);
    }
    csv = dir + "/import.csv";
    writeCsv(csv, 1, kSmallImport);  // rows like the first ones (their system numbers are on file)
  }
};

Small& small(std::uint32_t n) {
  static std::map<std::uint32_t, std::unique_ptr<Small>> made;
  auto& s = made[n];
  if (!s) s = std::make_unique<Small>(n);
  return *s;
}

void Cli_ImportSmall_Kovasto(benchmark::State& state) {
  Small& s = small(std::uint32_t(state.range(0)));
  const std::string work = s.dir + "/work";
  for (auto _ : state) {
    state.PauseTiming();
    copyFolder(s.folder, work);
    ::sync();  // the copy's own writes are not the import's to flush
    Context c(work);
    std::ostringstream out;
    state.ResumeTiming();
    if (kv::cli::runImport(c.cx, "softwre", s.csv, false, out) != 0) {
      std::fprintf(stderr, "%s", c.messages.str().substr(0, 2000).c_str());
      std::exit(1);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSmallImport);
}
BENCHMARK(Cli_ImportSmall_Kovasto)
    ->ArgName("records")
    ->Arg(10000)
    ->Arg(kRecords)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void Cli_ImportSmall_Sqlite(benchmark::State& state) {
  Small& s = small(std::uint32_t(state.range(0)));
  const std::string path = s.dir + "/work.db";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(path);
    fs::copy_file(s.db, path);
    ::sync();
    sqlite3* db = nullptr;
    checkSql(nullptr, sqlite3_open(path.c_str(), &db), "open");
    state.ResumeTiming();
    insertCsvRows(state, db, s.csv);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kSmallImport);
}
BENCHMARK(Cli_ImportSmall_Sqlite)
    ->ArgName("records")
    ->Arg(10000)
    ->Arg(kRecords)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The engine's part of the small import alone: the same 100 records, made beforehand, appended in
// one transaction into the table open shared with both index files (the import adds reading the
// CSV, checking every row against the lookups and opening the tables), against SQLite's 100
// INSERTs in one transaction on its open connection.
void Cli_ImportSmall_EngineOnly(benchmark::State& state) {
  Small& s = small(std::uint32_t(state.range(0)));
  const std::string work = s.dir + "/engine_work";
  const auto* sw = kv::store::findTable("softwre");
  std::vector<kv::table::WorkArea::StoredRecord> records;
  for (std::uint32_t i = 1; i <= kSmallImport; ++i) {
    auto row = rowOf(i);
    std::string rec = " ";
    for (std::size_t f = 0; f < 14; ++f) rec += padded(row[f], std::size_t(sw->fields[f].width));
    rec += std::string(10, ' ');
    kv::table::WorkArea::StoredRecord r{rec, {}};
    if (!row[14].empty()) r.memos.emplace_back(14, row[14]);
    records.push_back(std::move(r));
  }
  std::vector<kv::table::IndexSpec> indexes;
  for (const auto& d : sw->indexes) indexes.push_back({d.file, d.expression});
  for (auto _ : state) {
    state.PauseTiming();
    copyFolder(s.folder, work);
    ::sync();
    kv::table::Engine e(kv::platform::posixFileSystem());
    kv::table::OpenOptions o;
    o.shared = true;
    o.indexes = indexes;
    kv::table::WorkArea* a = nullptr;
    check(e.open(work + "/softwre", o, &a), "open");
    state.ResumeTiming();
    check(a->beginTransaction(), "begin");
    check(a->appendStoredMany(records), "append");
    check(a->commit(), "commit");
  }
  state.SetItemsProcessed(state.iterations() * kSmallImport);
}
BENCHMARK(Cli_ImportSmall_EngineOnly)
    ->ArgName("records")
    ->Arg(10000)
    ->Arg(kRecords)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
