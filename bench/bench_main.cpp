// Runs every benchmark of this folder and ends with a summary: the time of each of our operations
// divided by the time SQLite (or the floor named) takes for the same work, next to the ratio that
// is the target, each pair run again in turns (see printPairs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
    {"FSORT vs cp -r of the folder + sync", "Softwre_Fsort_Kovasto/iterations:2",
     "Softwre_Fsort_CopyCommand/iterations:2", 3.0},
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
    {"stored report vs SQLite's SELECT", "Freeform_Report_Kovasto/iterations:3",
     "Freeform_Report_Sqlite/mmap:0/iterations:3", 0.3},
    {"stored report vs SQLite's SELECT, mapped", "Freeform_Report_Kovasto/iterations:3",
     "Freeform_Report_Sqlite/mmap:1/iterations:3", 0.3},
    {"stored report vs its floor", "Freeform_Report_Kovasto/iterations:3", "Freeform_Report_Floor/iterations:3", 3.0},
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

  bool ran(const std::string& name) const { return seconds_.count(name) != 0; }
  double seconds(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

// Keeps the times of a run without printing it: the rounds of the pairs below.
class QuietReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
  }
  double seconds = 0;
};

double runAlone(const std::string& name) {
  QuietReporter quiet;
  benchmark::RunSpecifiedBenchmarks(&quiet, "^" + name + "$");
  return quiet.seconds;
}

// Each pair that the run took in, run again in turns, ours then theirs, rounds times: the ratio
// of each round is taken from two runs made one after the other, under the same load, and the
// summary gives their median and range rather than one ratio of two runs made minutes apart.
void printPairs(const SummaryReporter& first, int rounds) {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) < 0) load[0] = -1;
  std::printf("\nSummary (time ours / time theirs in %d interleaved rounds; lower is better; load %.1f)\n", rounds,
              load[0]);
  for (const Comparison& c : kComparisons) {
    if (!first.ran(c.ours) || !first.ran(c.theirs)) continue;
    std::vector<double> ratios;
    double ours = 0, theirs = 0;
    for (int r = 0; r < rounds; ++r) {
      const double a = runAlone(c.ours), b = runAlone(c.theirs);
      if (a <= 0 || b <= 0) continue;
      ratios.push_back(a / b);
      ours += a;
      theirs += b;
    }
    if (ratios.empty()) continue;
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    const auto n = static_cast<double>(ratios.size());
    std::printf("  %-42s %10.4g s vs %10.4g s  ratio %5.2f (%.2f-%.2f)  (target <= %.1f: %s)\n", c.what, ours / n,
                theirs / n, median, ratios.front(), ratios.back(), c.target, median <= c.target ? "met" : "MISSED");
  }
}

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
  // KOVASTO_BENCH_ROUNDS: how many rounds each pair runs in turns (3 unless set).
  const char* rounds = std::getenv("KOVASTO_BENCH_ROUNDS");
  printPairs(reporter, rounds ? std::max(1, std::atoi(rounds)) : 3);
  benchmark::Shutdown();
  return 0;
}
