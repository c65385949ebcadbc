// Small helpers the benchmarks share: stopping at once on a failed engine or SQLite call (a
// benchmark that goes on after one measures nothing), and the fixed-width text forms both sides
// build their keys and records from.
#pragma once

#include <sqlite3.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "table/engine.h"

namespace kv::bench {

inline void check(const kv::table::Status& s, const char* what) {
  if (!s) {
    std::fprintf(stderr, "%s: %s\n", what, s.message().c_str());
    std::exit(1);
  }
}

inline void checkSql(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// Cut or padded with blanks to width, as a fixed-width field holds it.
inline std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

inline std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

inline std::string trimmed(const std::string& s) {
  auto end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// A small deterministic generator, so that any generated record can be made again from its
// number.
struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t pick(std::size_t n) { return std::size_t(next() % n); }
};

// The process's peak resident size so far, in MiB (mapped file pages included).
inline double peakRssMib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// How far the process's private resident memory rose while this lived, above what it held at the
// start: resident pages less the file pages it maps (the tables the engine reads through mappings
// are the OS page cache's pages, shared with every process and dropped under memory pressure like
// any cached file), sampled every millisecond on a thread of its own. The peak resident size
// (getrusage) counts those mapped pages too, so it grows with a table that is read all over; this
// shows what the run itself holds.
class PrivatePeak {
 public:
  PrivatePeak()
      : start_(pages()), thread_([this] {
          while (!stop_) {
            sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~PrivatePeak() { stopped(); }
  PrivatePeak(const PrivatePeak&) = delete;
  PrivatePeak& operator=(const PrivatePeak&) = delete;
  // Stops sampling (after one last sample) and gives the rise in MiB.
  double stopped() {
    if (!stop_.exchange(true)) thread_.join();
    sample();
    return double(std::max(0L, peakPages_ - start_)) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
  }

 private:
  static long pages() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0, shared = 0;
    return statm >> size >> resident >> shared ? resident - shared : 0;
  }
  void sample() { peakPages_ = std::max(peakPages_.load(), pages()); }
  const long start_;
  std::atomic<bool> stop_{false};
  std::atomic<long> peakPages_{0};
  std::thread thread_;
};

}  // namespace kv::bench
