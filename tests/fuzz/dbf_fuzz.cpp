// Opens fuzzed bytes as a .dbf table with its .dbt memo file and walks it: every record and
// field, memo texts, skips both ways; some runs then change, append and pack. What must hold:
// no crash, hang or sanitizer report; a failure is a Status that names the file; a table that
// was only read is left byte for byte as it was; a memo that was written reads back.
//
// Input: byte 0 chooses the run (bit 0 shared, bit 1 change and append, bit 2 read-only, bit 3
// pack, bit 4 no memo file at all); bytes 1-2 (little-endian) the length of the .dbf part; the
// rest is the .dbt. dbf_fuzz_seeds writes a starting corpus of this shape made by the engine.
// Run: dbf_fuzz_seeds corpus && dbf_fuzz -max_total_time=120 corpus
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/headless.h"
#include "table/engine.h"
#include "table/index_test_fs.h"

namespace {

using kv::table::Status;
using kv::values::Value;

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "dbf_fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

// A failure must be one of the expected kinds and say which file it is about.
void checkFailure(const Status& s) {
  if (s.isOk()) return;
  if (s.code() != Status::Code::Corrupt && s.code() != Status::Code::Invalid && s.code() != Status::Code::NotFound &&
      s.code() != Status::Code::IoError)
    fail("unexpected status kind", s.message());
  if (s.message().find("t.") == std::string::npos && s.message().find(" T") == std::string::npos &&
      s.message().find("T:") == std::string::npos)
    fail("status does not name the file", s.message());
}

std::string fileBytes(kv::test::MemFileSystem& fs, const std::string& path) {
  return fs.exists(path) ? fs.bytes(path) : std::string("(none)");
}

void readAll(kv::table::WorkArea& a) {
  for (int i = 0; i < static_cast<int>(a.fields().size()); ++i) {
    Value v;
    checkFailure(a.get(i, &v));
  }
}

void walk(kv::table::WorkArea& a) {
  std::uint32_t n = 0;
  Status s = a.recordCount(&n);
  checkFailure(s);
  if (!s) return;
  for (std::uint32_t r = 1; r <= n && r <= 5000; ++r) {
    Status g = a.goTo(r);
    checkFailure(g);
    if (g) readAll(a);
  }
  // Skips must end: at most one step per record, then eof (or bof going back).
  std::uint32_t steps = 0;
  for (s = a.goTop(); s && !a.eof(); s = a.skip(1)) {
    readAll(a);
    if (++steps > n + 1) fail("skipping forward does not end", std::to_string(n));
  }
  checkFailure(s);
  steps = 0;
  for (s = a.goBottom(); s && !a.bof() && !a.eof(); s = a.skip(-1))
    if (++steps > n + 1) fail("skipping back does not end", std::to_string(n));
  checkFailure(s);
  std::uint32_t visible = 0;
  checkFailure(a.visibleCount(&visible));
}

Value sampleValue(const kv::table::FieldDef& f, int k) {
  switch (f.type) {
    case 'N': return Value(12.5 * k);
    case 'D': return Value(*kv::values::Date::fromYmd(2020 + k, 2, 29 - k));
    case 'L': return Value(k % 2 == 0);
    case 'M': return Value(std::string(300 + 400 * k, static_cast<char>('a' + k)));
    default: return Value(std::string("v") + std::to_string(k));
  }
}

// Puts a value into every field of the current record and writes it; when that worked, each
// memo must read back as written.
void change(kv::table::WorkArea& a, int k) {
  for (int i = 0; i < static_cast<int>(a.fields().size()); ++i) checkFailure(a.put(i, sampleValue(a.fields()[i], k)));
  Status s = a.write();
  checkFailure(s);
  if (!s) {
    checkFailure(a.reread());
    return;
  }
  checkFailure(a.reread());
  for (int i = 0; i < static_cast<int>(a.fields().size()); ++i) {
    if (a.fields()[i].type != 'M') continue;
    Value v;
    Status g = a.get(i, &v);
    if (!g || v != sampleValue(a.fields()[i], k))
      fail("memo does not read back", a.fields()[i].name + " " + g.message());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t mode = data[0];
  std::size_t dbfLength = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
  const std::string dbf(reinterpret_cast<const char*>(data + 3), dbfLength);
  const std::string dbt(reinterpret_cast<const char*>(data + 3 + dbfLength), size - 3 - dbfLength);

  kv::test::MemFileSystem fs;
  std::unique_ptr<kv::platform::File> f;
  if (!fs.open("t.dbf", kv::platform::OpenMode::Create, &f)) return 0;
  (void)f->write(0, dbf);
  if (!(mode & 16)) {
    if (!fs.open("t.dbt", kv::platform::OpenMode::Create, &f)) return 0;
    (void)f->write(0, dbt);
  }
  f.reset();

  kv::platform::ManualClock clock(2026, 3, 14);
  const bool writes = (mode & 2) && !(mode & 4);
  {
    kv::table::Engine engine(fs, &clock);
    kv::table::OpenOptions options;
    options.shared = mode & 1;
    options.readOnly = mode & 4;
    kv::table::WorkArea* a = nullptr;
    Status s = engine.open("t.dbf", options, &a);
    checkFailure(s);
    if (s) {
      walk(*a);
      if (writes) {
        std::uint32_t n = 0;
        if (a->recordCount(&n) && n > 0 && a->goTo(1)) change(*a, 1);
        Status b = a->appendBlank();
        checkFailure(b);
        if (b) change(*a, 2);
        checkFailure(a->unlockRecord());
        walk(*a);
      }
      if ((mode & 8) && !(mode & 1) && !(mode & 4)) {
        checkFailure(engine.pack(*a));
        if (engine.isOpen("t")) walk(*a);
      }
      checkFailure(engine.close("t"));
    }
  }
  if (!writes && !(mode & 8)) {
    if (fileBytes(fs, "t.dbf") != dbf) fail("the table was changed by reading it", "t.dbf");
    if (!(mode & 16) && fileBytes(fs, "t.dbt") != dbt) fail("the memo file was changed by reading it", "t.dbt");
  }
  return 0;
}
