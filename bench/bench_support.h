// Small helpers the benchmarks share: stopping at once on a failed engine or SQLite call (a
// benchmark that goes on after one measures nothing), and the fixed-width text forms both sides
// build their keys and records from.
#pragma once

#include <sqlite3.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace kv::bench
