// Stations sharing a table on a network file system (MountKind::Network on a local disk, so that
// its path runs here: no mappings, reads past the client's cache, a batch's records read
// together): what one station commits, the other sees at its next move, in index order too. A run
// of shared opens answers the names beside its tables from one listing of the folder, and a
// transaction that dies after that listing is still rolled back before anything is changed.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "../../bench/counting_fs.h"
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

// Two stations, each with a file system of its own in network mode, with table t open shared.
struct TwoStations {
  TwoStations() {
    EXPECT_TRUE(one.create(dir.file("t"), kFields).isOk());
    EXPECT_TRUE(one.open(dir.file("t"), sharedUse(), &a).isOk());
    EXPECT_TRUE(two.open(dir.file("t"), sharedUse(), &b).isOk());
  }
  TempDir dir;
  std::unique_ptr<platform::FileSystem> fsA = platform::makePosixFileSystem(platform::MountKind::Network);
  std::unique_ptr<platform::FileSystem> fsB = platform::makePosixFileSystem(platform::MountKind::Network);
  Engine one{*fsA}, two{*fsB};
  WorkArea* a = nullptr;
  WorkArea* b = nullptr;
};

// A code that puts the records out of record order in the index, so that a batch's records lie
// apart in the file: record i gets code (i * 37) mod n, spelled out.
std::string codeOf(std::uint32_t i, std::uint32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%05u", (i * 37u) % n);
  return buf;
}

TEST(NetworkMount, StationsSeeEachOthersChangesInIndexOrder) {
  TwoStations st;
  ASSERT_TRUE(st.a && st.b);
  WorkArea* a = st.a;
  WorkArea* b = st.b;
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

// A long pass reads its batches many leaves and records at a time (the leaves after the one at
// hand read ahead with the index header); what another station commits meanwhile past the
// batch the reader stands in shows when the pass gets there: a changed value, a key moved further
// on (met once, at its new place), a deleted record (not met), in both directions.
TEST(NetworkMount, ALongPassMeetsWhatAnotherStationCommitsPastItsBatch) {
  TwoStations st;
  ASSERT_TRUE(st.a && st.b);
  WorkArea* a = st.a;
  WorkArea* b = st.b;
  constexpr std::uint32_t kRecords = 3000;  // some fifty leaves under one root
  KV_OK(a->beginTransaction());
  for (std::uint32_t i = 1; i <= kRecords; ++i)
    KV_OK(a->appendRecord({{"code", Value(codeOf(i, kRecords))}, {"qty", Value(double(i))}}));
  KV_OK(a->commit());
  auto code = [](std::uint32_t k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "K%05u", k);
    return std::string(buf);
  };
  auto change = [&](const std::string& at, const FieldValues& values) {
    KV_OK(a->seek(at));
    ASSERT_TRUE(a->found()) << at;
    KV_OK(a->lockRecord());
    for (const auto& [field, value] : values) KV_OK(a->put(field, value));
    KV_OK(a->write());
    KV_OK(a->unlockRecord());
  };
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    // Keys in the order the pass meets them: the changes lie far past its first batches.
    auto ahead = [&](std::uint32_t k) { return code(forward ? k : kRecords - 1 - k); };
    KV_OK(forward ? b->goTop() : b->goBottom());
    for (int i = 0; i < 100; ++i) KV_OK(b->skip(forward ? 1 : -1));
    change(ahead(2000), {{"qty", Value(-1)}});
    change(ahead(1500), {{"code", Value(ahead(2500) + "X")}});
    KV_OK(a->seek(ahead(1800)));
    const std::uint32_t deleted = a->recno();
    KV_OK(a->markDeleted());
    std::map<std::string, double> met;
    std::string last = b->value("code").text();
    const long step = forward ? 1 : -1;
    KV_OK(b->skip(step));
    while (!(forward ? b->eof() : b->bof())) {
      std::string c = b->value("code").text();
      c.erase(c.find_last_not_of(' ') + 1);
      EXPECT_TRUE(forward ? last < c : c < last) << last << " then " << c;
      last = c;
      EXPECT_TRUE(met.emplace(c, b->value("qty").number()).second) << c << " met twice";
      KV_OK(b->skip(step));
    }
    EXPECT_EQ(met.size(), kRecords - 101 - 1);  // the moved key is met at its new place only
    EXPECT_EQ(met[ahead(2000)], -1.0);
    EXPECT_EQ(met.count(ahead(1500)), 0u);
    EXPECT_EQ(met.count(ahead(2500) + "X"), 1u);
    EXPECT_EQ(met.count(ahead(1800)), 0u);
    // Put back as it was for the other direction.
    change(ahead(2500) + "X", {{"code", Value(ahead(1500))}});
    KV_OK(a->goTo(deleted));
    KV_OK(a->recall());
  }
}

// Opens table path shared in a child process, changes record 1's code inside a transaction and
// dies without ending it: the table keeps the changed record and a dead transaction's journal.
void dieInTransaction(const std::string& path) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Engine e(platform::posixFileSystem());
    WorkArea* a = nullptr;
    OpenOptions o;
    o.shared = true;
    if (!e.open(path, o, &a) || !a->beginTransaction() || !a->goTo(1) || !a->lockRecord() ||
        !a->put("code", Value("dead")) || !a->write())
      _exit(1);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(std::filesystem::exists(path + ".kvu"));
}

// A station that began a run of opens (its listing of the folder made before the journal was
// written) opens the table of a transaction that died since: shared, its first change rolls the
// dead transaction back first; exclusive, the open itself does.
TEST(NetworkMount, ATransactionThatDiesAfterTheListingIsRolledBackBeforeAnyChange) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    TempDir dir;
    {
      Engine e(platform::posixFileSystem());
      for (const char* t : {"first", "t"}) KV_OK(e.create(dir.file(t), kFields));
      WorkArea* a = nullptr;
      KV_OK(e.open(dir.file("t"), OpenOptions{}, &a));
      for (const char* c : {"alpha", "beta"}) KV_OK(a->appendRecord({{"code", Value(c)}}));
    }
    auto fs = platform::makePosixFileSystem(platform::MountKind::Network);
    Engine station(*fs);
    OpenOptions sharedOpen;
    sharedOpen.shared = true;
    KV_OK(station.open(dir.file("first"), sharedOpen));
    dieInTransaction(dir.file("t"));
    OpenOptions o;
    o.shared = shared;
    WorkArea* a = nullptr;
    KV_OK(station.open(dir.file("t"), o, &a));
    KV_OK(a->goTo(2));
    KV_OK(a->lockRecord());
    KV_OK(a->put("qty", Value(7)));
    KV_OK(a->write());
    KV_OK(a->unlockRecord());
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.kvu")));
    KV_OK(a->goTo(1));
    EXPECT_EQ(a->value("code").text(), "alpha   ");
    KV_OK(a->goTo(2));
    EXPECT_EQ(a->value("qty").number(), 7.0);
  }
}

// The opens of a run after the first ask the file system the same number of calls each, fewer
// than an open that looks up every name beside its table (an exclusive one).
TEST(NetworkMount, TheOpensOfARunAskOneListingForTheNamesBesideTheirTables) {
  TempDir dir;
  const std::vector<std::string> tables = {"t0", "t1", "t2", "t3", "tx"};
  {
    Engine e(platform::posixFileSystem());
    for (const std::string& t : tables) KV_OK(e.create(dir.file(t), kFields));
  }
  auto network = platform::makePosixFileSystem(platform::MountKind::Network);
  bench::CountingFileSystem fs(*network);
  Engine station(fs);
  OpenOptions o;
  o.shared = true;
  std::vector<std::uint64_t> calls;
  for (const std::string& t : tables) {
    if (t == "tx") o.shared = false;
    const std::uint64_t before = fs.calls();
    KV_OK(station.open(dir.file(t), o));
    calls.push_back(fs.calls() - before);
  }
  EXPECT_EQ(calls[2], calls[1]);
  EXPECT_EQ(calls[3], calls[1]);
  EXPECT_LT(calls[1], calls[4]) << ::testing::PrintToString(calls);
}

}  // namespace
}  // namespace kv::table
