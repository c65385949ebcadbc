// The private memory of --import at 1,000,000 rows, which must stay within 64 MiB at any file
// size: a CSV of a million software rows (175 MB) imported into an empty inventory; the same file
// again with --key, one row in a hundred changed (updates, the rest unchanged, matched through
// the index); and a dry run with --key on a field no index covers (matched through the digests of
// every record). Each import runs in a child process of its own, its heap trimmed first, so that
// memory an earlier run freed but kept cannot hide a rise; each reports the rise of the process's
// private resident memory over the run (PrivatePeak) as private_MiB; the time is for information
// only.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench_support.h"
#include "cli/cli_context.h"
#include "cli/import_csv.h"
#include "platform/clock.h"
#include "store/catalogue.h"

namespace {

namespace fs = std::filesystem;
using kv::bench::check;

constexpr std::uint32_t kRows = 1000000;
constexpr int kSystems = 2000;

std::string sysNo(std::uint32_t i) { return "S" + std::to_string(10000 + i % kSystems); }

// Row i of the file; changed gives another description (the rows a keyed import updates).
std::string row(std::uint32_t i, bool changed) {
  static const char* const types[] = {"WP", "SS", "DB", "UTL"};
  static const char* const vendors[] = {"ACME", "GLOBEX", "INITECH"};
  std::string r = sysNo(i) + ",Product " + std::to_string(i) + "," + (changed ? "Changed " : "Package ") +
                  std::to_string(i % 977) + "," + types[i % 4] + "," + vendors[i % 3] + ",2024-0" +
                  std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "," + std::to_string(i % 5000) + "." +
                  std::to_string(10 + i % 90) + ",";
  if (i % 7 == 0) r += "\"A note on product " + std::to_string(i) + ", kept in the memo file\"";
  return r + "\r\n";
}

void writeCsv(const std::string& path, bool someChanged) {
  std::ofstream out(path, std::ios::binary);
  out << "sys_no,prodname,desc,ptype,vendor,dtpurch,scost,comments\r\n";
  for (std::uint32_t i = 0; i < kRows; ++i) out << row(i, someChanged && i % 100 == 0);
}

// Every table of the catalogue with its indexes, and the systems, types and vendors the rows name.
void makeFolder(const std::string& dir) {
  fs::create_directories(dir);
  auto& pfs = kv::platform::posixFileSystem();
  kv::table::Engine e(pfs);
  for (const auto& t : kv::store::catalogue()) check(e.create(dir + "/" + t.name, t.fields), "create");
  for (const auto& t : kv::store::catalogue()) {
    kv::table::OpenOptions o;
    for (const auto& d : t.indexes) o.indexes.push_back({d.file, d.expression});
    kv::table::WorkArea* a = nullptr;
    check(e.open(dir + "/" + t.name, o, &a), "open");
    auto add = [&](const char* field, const std::string& value) {
      check(a->appendBlank(), "append");
      check(a->put(field, kv::values::Value(value)), "put");
      check(a->write(), "write");
    };
    if (t.name == "system")
      for (int s = 0; s < kSystems; ++s) add("sys_no", sysNo(std::uint32_t(s)));
    if (t.name == "types")
      for (const char* c : {"WP", "SS", "DB", "UTL"}) add("mtype", c);
    if (t.name == "vendor")
      for (const char* c : {"ACME", "GLOBEX", "INITECH"}) add("vendor", c);
    check(e.close(a->alias()), "close");
  }
}

struct Files {
  std::string dir;
  Files() {
    char tmpl[] = "/tmp/kvi_mem_XXXXXX";
    dir = mkdtemp(tmpl);
    makeFolder(dir + "/inventory");
    writeCsv(dir + "/rows.csv", false);
    writeCsv(dir + "/changed.csv", true);
  }
  ~Files() { fs::remove_all(dir); }
};

Files& files() {
  static Files f;
  return f;
}

// One import, measured in a child process; the folder is left as the import leaves it (the next
// case builds on it).
void measure(benchmark::State& state, const std::string& csv, const kv::cli::ImportOptions& o) {
  Files& f = files();
  for (auto _ : state) {
    int result[2];
    if (pipe(result) != 0) std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
      malloc_trim(0);
      kv::platform::SystemClock clock;
      std::ostringstream messages, out;
      kv::cli::CliContext cx{f.dir + "/inventory", kv::platform::posixFileSystem(), clock, 0, messages};
      kv::bench::PrivatePeak peak;
      const int status = kv::cli::runImport(cx, "softwre", f.dir + "/" + csv, o, out);
      const double mib = peak.stopped();
      std::fprintf(stderr, "  %s%s", out.str().c_str(), status == 0 ? "" : messages.str().substr(0, 2000).c_str());
      if (write(result[1], &mib, sizeof mib) != sizeof mib) _exit(1);
      _exit(status);
    }
    close(result[1]);
    double mib = -1;
    if (read(result[0], &mib, sizeof mib) != sizeof mib) mib = -1;
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
    state.counters["private_MiB"] = mib;
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void Cli_ImportMemory_AddMillionRows(benchmark::State& state) { measure(state, "rows.csv", {}); }
BENCHMARK(Cli_ImportMemory_AddMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void Cli_ImportMemory_KeyedMillionRows(benchmark::State& state) {
  kv::cli::ImportOptions o;
  o.key = {"sys_no", "prodname"};
  measure(state, "changed.csv", o);
}
BENCHMARK(Cli_ImportMemory_KeyedMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void Cli_ImportMemory_DryRunByDigests(benchmark::State& state) {
  kv::cli::ImportOptions o;
  o.key = {"prodname"};
  o.dryRun = true;
  measure(state, "rows.csv", o);
}
BENCHMARK(Cli_ImportMemory_DryRunByDigests)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
