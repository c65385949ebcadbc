// Runs every benchmark of this folder and ends with a summary: the time of each of our operations
// divided by the time SQLite takes for the same work, next to the ratio that is the target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Comparison {
  const char* what;
  const char* ours;
  const char* theirs;
  double target;  // ours / theirs must not exceed this
};

// Names as the benchmarks report them (with their arguments).
const std::vector<Comparison> kComparisons = {
    {"index build, 1,000,000 softwre records", "Softwre_Build_Kovasto/iterations:3",
     "Softwre_Build_Sqlite/iterations:3", 0.5},
    {"keyed seek, shared open", "Softwre_Seek_Kovasto/shared:1", "Softwre_Seek_Sqlite/exclusive:0", 1.0},
    {"keyed seek, exclusive open", "Softwre_Seek_Kovasto/shared:0", "Softwre_Seek_Sqlite/exclusive:1", 0.8},
    {"scan in index order, shared open", "Softwre_Scan_Kovasto/shared:1", "Softwre_Scan_Sqlite/exclusive:0", 1.0},
    {"scan in index order, exclusive open", "Softwre_Scan_Kovasto/shared:0", "Softwre_Scan_Sqlite/exclusive:1", 1.0},
    {"FSORT vs VACUUM + 2 x CREATE INDEX", "Softwre_Fsort_Kovasto/iterations:2", "Softwre_Fsort_Sqlite/iterations:2",
     1.5},
    {"FSORT vs copying its files + sync", "Softwre_Fsort_Kovasto/iterations:2", "Softwre_Fsort_CopyFiles/iterations:2",
     3.0},
    {"index only: table read + build", "BM_Build_Index/iterations:3", "BM_Build_Sqlite/iterations:3", 0.5},
    {"--check vs PRAGMA integrity_check", "Cli_Check_Kovasto/iterations:3", "Cli_Check_Sqlite/iterations:3", 2.0},
    {"--export vs CSV of a SELECT", "Cli_Export_Kovasto/iterations:3", "Cli_Export_Sqlite/iterations:3", 2.0},
    {"--import 100,000 rows vs CSV insert", "Cli_Import_Kovasto/iterations:3", "Cli_Import_Sqlite/iterations:3", 2.0},
    {"--import 100,000 rows vs insert + 2 x CREATE INDEX", "Cli_Import_Kovasto/iterations:3",
     "Cli_Import_SqliteThenIndex/iterations:3", 1.0},
    {"--import 1,000,000 rows vs insert + 2 x CREATE INDEX", "Cli_ImportMillion_Kovasto/iterations:2",
     "Cli_ImportMillion_SqliteThenIndex/iterations:2", 1.0},
    {"--import 100 rows into 10,000 vs 100 INSERTs", "Cli_ImportSmall_Kovasto/records:10000/iterations:3",
     "Cli_ImportSmall_Sqlite/records:10000/iterations:3", 1.5},
    {"--import 100 rows into 1,000,000 vs 100 INSERTs", "Cli_ImportSmall_Kovasto/records:1000000/iterations:3",
     "Cli_ImportSmall_Sqlite/records:1000000/iterations:3", 1.5},
    {"100 records appended in a transaction into 10,000", "Cli_ImportSmall_EngineOnly/records:10000/iterations:3",
     "Cli_ImportSmall_Sqlite/records:10000/iterations:3", 1.5},
    {"100 records appended in a transaction into 1,000,000", "Cli_ImportSmall_EngineOnly/records:1000000/iterations:3",
     "Cli_ImportSmall_Sqlite/records:1000000/iterations:3", 1.5},
};

// Prints as the console reporter does and keeps the real time per iteration of every run.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      seconds_[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
  }

  void printSummary() const {
    std::printf("\nSummary (time ours / time SQLite; lower is better)\n");
    for (const Comparison& c : kComparisons) {
      auto a = seconds_.find(c.ours), b = seconds_.find(c.theirs);
      if (a == seconds_.end() || b == seconds_.end() || b->second <= 0) continue;
      double ratio = a->second / b->second;
      std::printf("  %-42s %10.4g s vs %10.4g s  ratio %5.2f  (target <= %.1f: %s)\n", c.what, a->second, b->second,
                  ratio, c.target, ratio <= c.target ? "met" : "MISSED");
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  // The benchmarks named "Large" (10,000,000 records) run only when a filter names them.
  std::vector<char*> args(argv, argv + argc);
  bool filtered = false;
  for (int i = 1; i < argc; ++i) filtered = filtered || std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
  std::string skipLarge = "--benchmark_filter=-Large";
  if (!filtered) args.push_back(skipLarge.data());
  argc = int(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary();
  benchmark::Shutdown();
  return 0;
}
