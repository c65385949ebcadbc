// A stored free-form report against SQLite on the same 1,000,000 generated software records:
// a report with a lower and an upper limit on the product name, a total on the cost and
// subtotals by the key (the system number of the first order), written to a text file, against
// SQLite selecting the same rows in the same order (WHERE ... ORDER BY on an index of the same
// key) and writing them with the same subtotals and total to a file in the same folder.
//
// The report runs through the very function the command line calls (no terminal), with page
// headings every 56 lines. Memory: the largest resident size after the run (which counts the
// pages of the table files the engine maps, the OS page cache's), and how far private memory rose
// during the run, next to the table's size, show whether the run's memory grows with the table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "freeform/unattended.h"
#include "store/catalogue.h"
#include "table/dbf_file.h"
#include "table/index_cursor.h"
#include "table/work_area.h"

namespace {

namespace fs = std::filesystem;
using kv::bench::check;
using kv::bench::checkSql;
using kv::bench::padded;
using kv::values::Value;

// Both sides load exactly this many rows, numbered from 1, from the same three generators below,
// so their outputs can be compared.
constexpr std::uint32_t kRecords = 1000000;

// Every result has five digits, 10000 to 29999, so text order is also number order. Record 1 gives
// SYS-17919 and record 3 gives 3 * 7919 = 23757, hence SYS-13757. The product passes 32 bits from
// record 542363 on and wraps, which is well defined for unsigned values and repeats identically
// for both sides.
std::string sysNo(std::uint32_t i) { return "SYS-" + std::to_string(10000 + (i * 7919u) % 20000); }
std::string product(std::uint32_t i) { return "Product " + std::to_string(i % 997); }
// Runs from 0.00 to 999.98, so it fits a numeric field of width 8 with 2 decimals.
double cost(std::uint32_t i) { return double(i % 99999) / 100.0; }

// The blank record has to exist before the puts fill it, and the write comes last so that it
// covers every field.
void append(kv::table::WorkArea* a, const std::vector<std::pair<const char*, Value>>& fields) {
  check(a->appendBlank(), "append");
  for (const auto& [name, v] : fields) check(a->put(name, v), name);
  check(a->write(), "write");
}

struct Data {
  std::string dir;
  std::string folder() const { return dir + "/inventory"; }
  std::string db() const { return dir + "/inventory.db"; }
  Data() {
    char tmpl[] = "/tmp/kvf_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    fs::create_directories(folder());
    auto& pfs = kv::platform::posixFileSystem();
    for (const auto& t : kv::store::catalogue()) {
      kv::table::Engine e(pfs);
      check(e.create(folder() + "/" + t.name, t.fields), "create");
    }
    const auto* sw = kv::store::findTable("softwre");
    {
      std::unique_ptr<kv::table::DbfFile> dbf;
      check(kv::table::DbfFile::open(pfs, folder() + "/softwre.dbf", false, &dbf), "open");
      std::string batch;
      std::uint32_t n = 0;
      for (std::uint32_t i = 1; i <= kRecords; ++i) {
        std::string rec = " ";
        for (const auto& f : sw->fields) {
          std::string v;
          if (f.name == "SYS_NO") v = sysNo(i);
          else if (f.name == "PRODNAME") v = product(i);
          else if (f.name == "SCOST") {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%*.*f", f.width, f.decimals, cost(i));
            v = buf;
          } else if (f.type == 'M') v = std::string(10, ' ');
          else if (f.type == 'D') v = "        ";
          rec += padded(v, std::size_t(f.width));
        }
        batch += rec;
        if (++n == 2000) {
          check(dbf->appendRecords(batch, n, {2024, 1, 1}), "append");
          batch.clear();
          n = 0;
        }
      }
      if (n) check(dbf->appendRecords(batch, n, {2024, 1, 1}), "append");
      check(dbf->sync(), "sync");
    }
    kv::table::Engine e(pfs);
    auto open = [&](const char* table, std::vector<kv::table::IndexSpec> ix) {
      kv::table::OpenOptions o;
      o.indexes = std::move(ix);
      kv::table::WorkArea* a = nullptr;
      check(e.open(folder() + "/" + table, o, &a), table);
      return a;
    };
    check(e.close(open("softwre", {{"softwre0", "UPPER(sys_no)+UPPER(prodname)"}})->alias()), "close");
    append(open("filelist", {}), {{"filename", Value("softwre")},
                                  {"program", Value("KOVA")},
                                  {"title", Value("Software Records")},
                                  {"findex1", Value("softwre0")}});
    append(open("prnlist", {}), {{"pcno", Value("BEN")},
                                 {"printern", Value(0)},
                                 {"prnw1", Value(80)},
                                 {"prnlen1", Value(60)},
                                 {"prnw2", Value(132)},
                                 {"prnlen2", Value(60)},
                                 {"prnw3", Value(160)},
                                 {"prnlen3", Value(60)},
                                 {"outfile", Value("report.txt")}});
    const char* id = "2026010112:00:00";
    append(open("apireps", {}), {{"program", Value("KOVA")},
                                 {"filename", Value("softwre")},
                                 {"title", Value("Bench")},
                                 {"identity", Value(id)},
                                 {"pcno", Value("BEN")}});
    kv::table::WorkArea* cols = open("repspec", {});
    auto column = [&](const char* name, const char* type, int len, int dec, const char* title, const char* phrase,
                      int width, const char* mask, const char* lower, const char* upper, const char* total) {
      append(cols, {{"program", Value("KOVA")},
                    {"filename", Value("softwre")},
                    {"identity", Value(id)},
                    {"field_name", Value(name)},
                    {"field_type", Value(type)},
                    {"field_len", Value(len)},
                    {"field_dec", Value(dec)},
                    {"title", Value(title)},
                    {"phrase", Value(phrase)},
                    {"phrasel", Value(width)},
                    {"fieldexp", Value(std::string("_FIELD->") + name)},
                    {"fieldmask", Value(mask)},
                    {"lowerlimit", Value(lower)},
                    {"upperlimit", Value(upper)},
                    {"total", Value(total)}});
    };
    column("sys_no", "C", 15, 0, "System Number", "sys_no", 15, "", "", "", "");
    column("prodname", "C", 25, 0, "Product Name", "prodname", 25, "", "PRODUCT 1", "PRODUCT 5", "");
    column("scost", "N", 8, 2, "Purchased Price", "PADL(TRANS(scost,'#####.##'),15)", 15, "#####.##", "", "", "Y");
    e.closeAll();

    sqlite3* sdb = nullptr;
    checkSql(nullptr, sqlite3_open(db().c_str(), &sdb), "sqlite open");
    checkSql(sdb,
             sqlite3_exec(sdb, "CREATE TABLE softwre(sys_no TEXT, prodname TEXT, scost REAL); BEGIN", nullptr, nullptr,
                          nullptr),
             "create");
    sqlite3_stmt* ins = nullptr;
    checkSql(sdb, sqlite3_prepare_v2(sdb, "INSERT INTO softwre VALUES(?,?,?)", -1, &ins, nullptr), "prepare");
    for (std::uint32_t i = 1; i <= kRecords; ++i) {
      const std::string s = sysNo(i), p = product(i);
      sqlite3_bind_text(ins, 1, s.data(), int(s.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, p.data(), int(p.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(ins, 3, cost(i));
      checkSql(sdb, sqlite3_step(ins), "insert");
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    checkSql(sdb,
             sqlite3_exec(sdb, "COMMIT; CREATE INDEX softwre0 ON softwre(upper(sys_no), upper(prodname))", nullptr,
                          nullptr, nullptr),
             "index");
    sqlite3_close(sdb);
  }
  ~Data() { fs::remove_all(dir); }
};

Data& data() {
  // Built on first use and shared by both benchmarks, then destroyed at program exit.
  static Data d;
  return d;
}

void Freeform_Report_Kovasto(benchmark::State& state) {
  Data& d = data();
  const double before = kv::bench::peakRssMib();
  long records = 0;
  kv::bench::PrivatePeak memory;
  // The configuration's output file is a name inside the data folder: the run is made from
  // there, as the command line makes it.
  const fs::path before_cwd = fs::current_path();
  fs::current_path(d.folder());
  for (auto _ : state) {
    kv::freeform::UnattendedRun run(d.folder());
    const auto r = run.run("Bench", kv::freeform::TotalsMode::Subtotals, std::nullopt);
    if (!r.printed) state.SkipWithError(r.message.c_str());
    records = r.records;
  }
  fs::current_path(before_cwd);
  state.counters["rows"] = double(records);
  state.counters["private_growth_MB"] = memory.stopped();
  state.counters["maxrss_MB"] = kv::bench::peakRssMib();
  state.counters["rss_growth_MB"] = kv::bench::peakRssMib() - before;
  state.counters["table_MB"] = double(fs::file_size(d.folder() + "/softwre.dbf")) / 1e6;
}
BENCHMARK(Freeform_Report_Kovasto)->Unit(benchmark::kMillisecond)->Iterations(3);

void Freeform_Report_Sqlite(benchmark::State& state) {
  Data& d = data();
  long records = 0;
  kv::bench::PrivatePeak memory;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    checkSql(nullptr, sqlite3_open(d.db().c_str(), &db), "open");
    const std::string mmap = "PRAGMA mmap_size=" + std::string(state.range(0) ? "4294967296" : "0");
    checkSql(db, sqlite3_exec(db, mmap.c_str(), nullptr, nullptr, nullptr), "mmap_size");
    sqlite3_stmt* q = nullptr;
    checkSql(db,
             sqlite3_prepare_v2(db,
                                "SELECT sys_no, prodname, scost FROM softwre WHERE upper(prodname) >= 'PRODUCT 1' "
                                "AND (upper(prodname) <= 'PRODUCT 5' OR substr(upper(prodname), 1, 9) = 'PRODUCT 5') "
                                "ORDER BY upper(sys_no), upper(prodname)",
                                -1, &q, nullptr),
             "prepare");
    std::FILE* out = std::fopen((d.dir + "/sqlite.txt").c_str(), "wb");
    std::string group;
    double sub = 0, total = 0;
    long n = 0;
    char line[128];
    while (sqlite3_step(q) == SQLITE_ROW) {
      const std::string sys = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      if (n && sys != group) {
        std::fprintf(out, "\r\n%17s---------------\r\n%32.2f\r\n", "", sub);
        sub = 0;
      }
      group = sys;
      const double c = sqlite3_column_double(q, 2);
      std::snprintf(line, sizeof line, "\r\n %-15s %-25s %15.2f", sys.c_str(),
                    reinterpret_cast<const char*>(sqlite3_column_text(q, 1)), c);
      std::fputs(line, out);
      sub += c;
      total += c;
      ++n;
    }
    if (n) std::fprintf(out, "\r\n%17s---------------\r\n%32.2f\r\n", "", sub);
    std::fprintf(out, "\r\n%17s===============\r\n%32.2f\r\n", "", total);
    // Synced as our output file is before it takes its name.
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
    sqlite3_finalize(q);
    sqlite3_close(db);
    records = n;
  }
  state.counters["rows"] = double(records);
  state.counters["private_growth_MB"] = memory.stopped();
}
// mmap 1: SQLite reads through a mapping (mmap_size) as our tables are read; 0: its default.
BENCHMARK(Freeform_Report_Sqlite)->ArgName("mmap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor of the same run: the records in the index's order read straight from a mapping of
// the table file, the limits tested and the three columns, subtotals and total written into one
// buffer with no page headings: what any program producing these rows must do at the least. The
// report's time over this one says how much the report adds to the work itself.
void Freeform_Report_Floor(benchmark::State& state) {
  Data& d = data();
  long records = 0;
  auto& pfs = kv::platform::posixFileSystem();
  for (auto _ : state) {
    std::unique_ptr<kv::table::DbfFile> dbf;
    check(kv::table::DbfFile::open(pfs, d.folder() + "/softwre.dbf", true, &dbf), "open");
    std::unique_ptr<kv::table::IndexFile> index;
    check(kv::table::IndexFile::openForReading(pfs, d.folder() + "/softwre0.kvx", &index), "index");
    const int fd = ::open((d.folder() + "/softwre.dbf").c_str(), O_RDONLY);
    const auto size = static_cast<std::size_t>(fs::file_size(d.folder() + "/softwre.dbf"));
    const auto* map = static_cast<const char*>(::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0));
    const std::size_t header = dbf->headerLength(), length = dbf->recordLength();
    std::size_t sysAt = 0, nameAt = 0, costAt = 0;
    const auto& fields = kv::store::findTable("softwre")->fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name == "SYS_NO") sysAt = dbf->fieldOffset(i);
      if (fields[i].name == "PRODNAME") nameAt = dbf->fieldOffset(i);
      if (fields[i].name == "SCOST") costAt = dbf->fieldOffset(i);
    }
    auto upperBegins = [](const char* text, std::string_view limit) {
      for (std::size_t i = 0; i < limit.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != limit[i])
          return std::toupper(static_cast<unsigned char>(text[i])) < limit[i] ? -1 : 1;
      return 0;
    };
    std::string out, group;
    double sub = 0, total = 0;
    long n = 0;
    char line[128];
    auto cursor = index->cursor();
    cursor.setFollow(kv::table::IndexFile::Cursor::Follow::EachPage);
    for (check(cursor.first(), "first"); cursor.onEntry(); check(cursor.next(), "next")) {
      const char* rec = map + header + (cursor.recno() - 1) * length;
      if (upperBegins(rec + nameAt, "PRODUCT 1") < 0 || upperBegins(rec + nameAt, "PRODUCT 5") > 0) continue;
      const std::string_view sys(rec + sysAt, 15);
      if (n && sys != group) {
        out += "\r\n                 ---------------\r\n";
        out += std::to_string(sub);
        sub = 0;
      }
      group = sys;
      const double c = std::strtod(std::string(rec + costAt, 8).c_str(), nullptr);
      const int len = std::snprintf(line, sizeof line, "\r\n %.15s %.25s %15.2f", rec + sysAt, rec + nameAt, c);
      out.append(line, static_cast<std::size_t>(len));
      sub += c;
      total += c;
      ++n;
    }
    out += "\r\n" + std::to_string(total);
    std::FILE* f = std::fopen((d.dir + "/floor.txt").c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), f);
    std::fflush(f);
    fsync(fileno(f));
    std::fclose(f);
    ::munmap(const_cast<char*>(map), size);
    ::close(fd);
    records = n;
  }
  state.counters["rows"] = double(records);
}
BENCHMARK(Freeform_Report_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
