// Stations sharing a table on a network file system (MountKind::Network on a local disk, so that
// its path runs here: no mappings, reads past the client's cache, a batch's records read
// together): what one station commits, the other sees at its next move, in index order too.
#include <algorithm>
#include <map>

#include "table_test_util.h"

namespace kv::table {
namespace {

using test::TempDir;
using values::Value;

const FieldList kFields = {{"code", 'C', 8, 0}, {"qty", 'N', 6, 0}, {"notes", 'M', 10, 0}};

OpenOptions sharedUse() {
  OpenOptions o;
  o.shared = true;
  o.indexes = {{"netcode", "UPPER(code)"}};
  return o;
}

// A code that puts the records out of record order in the index, so that a batch's records lie
// apart in the file: record i gets code (i * 37) mod n, spelled out.
std::string codeOf(std::uint32_t i, std::uint32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%05u", (i * 37u) % n);
  return buf;
}

TEST(NetworkMount, StationsSeeEachOthersChangesInIndexOrder) {
  TempDir dir;
  auto fsA = platform::makePosixFileSystem(platform::MountKind::Network);
  auto fsB = platform::makePosixFileSystem(platform::MountKind::Network);
  Engine one(*fsA), two(*fsB);
  KV_OK(one.create(dir.file("t"), kFields));
  WorkArea *a = nullptr, *b = nullptr;
  KV_OK(one.open(dir.file("t"), sharedUse(), &a));
  KV_OK(two.open(dir.file("t"), sharedUse(), &b));
  constexpr std::uint32_t kRecords = 500;  // several index pages, batches of many records
  for (std::uint32_t i = 1; i <= kRecords; ++i) {
    KV_OK(a->appendRecord({{"code", Value(codeOf(i, kRecords))},
                           {"qty", Value(double(i))},
                           {"notes", Value(i % 3 == 0 ? "note " + std::to_string(i) : std::string())}}));
    KV_OK(a->unlockRecord());
  }
  // B's pass in index order meets every record once, in key order, with its values and memo.
  using Seen = std::map<std::string, std::pair<double, std::string>>;
  auto pass = [&](Seen* out) {
    Seen& seen = *out;
    seen.clear();
    std::string last;
    KV_OK(b->goTop());
    while (!b->eof()) {
      std::string code = b->value("code").text();
      code.erase(code.find_last_not_of(' ') + 1);
      EXPECT_LT(last, code);
      last = code;
      seen[code] = {b->value("qty").number(), b->value("notes").text()};
      KV_OK(b->skip());
    }
  };
  Seen seen;
  pass(&seen);
  ASSERT_EQ(seen.size(), kRecords);
  EXPECT_EQ(seen[codeOf(300, kRecords)], std::make_pair(300.0, std::string("note 300")));

  // A changes a value, a memo text and a key; B sees each at its next move.
  KV_OK(a->goTo(300));
  KV_OK(a->lockRecord());
  KV_OK(a->put("qty", Value(7)));
  KV_OK(a->put("notes", Value("changed")));
  KV_OK(a->write());
  KV_OK(a->unlockRecord());
  KV_OK(a->goTo(7));
  KV_OK(a->lockRecord());
  KV_OK(a->put("code", Value("ZZZ")));
  KV_OK(a->write());
  KV_OK(a->unlockRecord());
  KV_OK(a->goTo(8));
  KV_OK(a->markDeleted());
  pass(&seen);
  EXPECT_EQ(seen.size(), kRecords - 1);
  EXPECT_EQ(seen[codeOf(300, kRecords)], std::make_pair(7.0, std::string("changed")));
  EXPECT_EQ(seen.count(codeOf(7, kRecords)), 0u);
  EXPECT_EQ(seen.count("ZZZ"), 1u);
  EXPECT_EQ(seen.count(codeOf(8, kRecords)), 0u);
  // A lock re-reads the record B stands on as it is on file now.
  KV_OK(b->seek("ZZZ"));
  KV_OK(a->goTo(7));
  KV_OK(a->lockRecord());
  KV_OK(a->put("qty", Value(99)));
  KV_OK(a->write());
  KV_OK(a->unlockRecord());
  KV_OK(b->lockRecord());
  EXPECT_EQ(b->value("qty"), Value(99.0));
  KV_OK(b->unlockRecord());
  std::uint32_t n = 0;
  KV_OK(b->recordCount(&n));
  EXPECT_EQ(n, kRecords);
}

}  // namespace
}  // namespace kv::table
