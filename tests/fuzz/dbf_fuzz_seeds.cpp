// Writes a starting corpus for dbf_fuzz into the folder given: small tables made by the engine
// (one of each field type, with and without memo texts, deleted records), each framed as
// dbf_fuzz reads its input, once per run mode.
// Run: dbf_fuzz_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/headless.h"
#include "table/engine.h"
#include "table/index_test_fs.h"

namespace {

using kv::table::FieldList;
using kv::values::Value;

// One table of the corpus. With records at 0 it has its fields but no rows.
struct Table {
  const char* name;
  FieldList fields;
  int records;
};

// Builds the table in a memory file system that ends with this call, so both files are handed back
// as strings. Returns false as soon as an engine step fails. The engine gets a fixed date instead
// of the day of the run.
bool make(const Table& t, std::string* dbf, std::string* dbt) {
  kv::test::MemFileSystem fs;
  kv::platform::ManualClock clock(2026, 3, 14);
  kv::table::Engine engine(fs, &clock);
  if (!engine.create("t", t.fields)) return false;
  kv::table::WorkArea* a = nullptr;
  if (!engine.open("t", {}, &a)) return false;
  for (int r = 0; r < t.records; ++r) {
    if (!a->appendBlank()) return false;
    for (const auto& f : t.fields) {
      Value v;
      switch (f.type) {
        // Rows 0 to 3 get -4, -0.75, 2.5 and 5.75, so both signs and fractions occur.
        case 'N': v = Value(r * 3.25 - 4); break;
        case 'D': v = Value(*kv::values::Date::fromYmd(1999 + r, 12, 31)); break;
        case 'L': v = Value(r % 2 == 1); break;
        // Rows 0, 1 and 3 get 200, 650 and 1550 equal letters (k, l and n); row 2 gets an empty
        // memo.
        case 'M': v = Value(r % 3 == 2 ? std::string() : std::string(200 + 450 * r, static_cast<char>('k' + r))); break;
        default: v = Value("row " + std::to_string(r));
      }
      if (!a->put(f.name, v)) return false;
    }
    if (!a->write()) return false;
    // Only the second row is marked, after it has been written.
    if (r == 1 && !a->markDeleted()) return false;
  }
  if (!engine.close("t")) return false;
  *dbf = fs.bytes("t.dbf");
  *dbt = fs.exists("t.dbt") ? fs.bytes("t.dbt") : std::string();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dbf_fuzz_seeds <folder>\n");
    return 2;
  }
  const Table tables[] = {
      {"text", {{"code", 'C', 8, 0}}, 3},
      {"number", {{"qty", 'N', 7, 2}, {"count", 'N', 5, 0}}, 3},
      {"date", {{"bought", 'D', 8, 0}}, 2},
      {"logical", {{"ok", 'L', 1, 0}}, 2},
      {"memo", {{"notes", 'M', 10, 0}}, 4},
      {"all",
       {{"name", 'C', 10, 0}, {"qty", 'N', 7, 2}, {"bought", 'D', 8, 0}, {"ok", 'L', 1, 0}, {"notes", 'M', 10, 0}},
       4},
      {"empty", {{"name", 'C', 10, 0}, {"notes", 'M', 10, 0}}, 0},
  };
  const unsigned char modes[] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x0A};
  for (const auto& t : tables) {
    std::string dbf, dbt;
    if (!make(t, &dbf, &dbt)) {
      std::fprintf(stderr, "cannot make table %s\n", t.name);
      return 1;
    }
    for (unsigned char m : modes) {
      std::string framed(1, static_cast<char>(m));
      // The table's length goes low byte first, 300 as 0x2C 0x01, and tells where the memo bytes
      // begin. Two bytes hold at most 65535, so a table added above must stay within that size.
      framed += static_cast<char>(dbf.size() & 0xFF);
      framed += static_cast<char>((dbf.size() >> 8) & 0xFF);
      framed += dbf + dbt;
      char name[64];
      std::snprintf(name, sizeof name, "/%s-%02x", t.name, m);
      // Seven tables in six modes give 42 files, such as memo-0a.
      std::ofstream(std::string(argv[1]) + name, std::ios::binary) << framed;
    }
  }
  return 0;
}
