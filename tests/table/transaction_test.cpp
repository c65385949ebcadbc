// Transactions under the rollback journal: several appends, a change of a key and a deletion, with
// memo texts and two index files, stand together or not at all. A kill at every changing file
// operation (alone, and with another station keeping the table open), and a power loss after a
// failing one, leave the table before or after, every index equal to a fresh build and no journal
// after the next open. Other stations see the appends only at the commit and cannot take the
// changed records meanwhile. A damaged or foreign journal is refused and nothing is changed.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "support/fault_fs.h"
#include "table/byte_order.h"
#include "table/index_page.h"
#include "table/memo_file.h"
#include "table_test_util.h"

namespace kv::table {
namespace {

using test::FaultFileSystem;
using test::readWhole;
using test::TempDir;
using test::writeWhole;
using values::Value;

const FieldList kFields = {{"code", 'C', 8, 0}, {"notes", 'M', 10, 0}};
const std::vector<IndexSpec> kIndexes = {{"t1", "UPPER(code)"}, {"t2", "notes"}};

OpenOptions options(bool shared) { return OpenOptions{shared, false, kIndexes, {}}; }

void seed(const std::string& path) {
  Engine e(platform::posixFileSystem());
  ASSERT_TRUE(e.create(path, kFields).isOk());
  WorkArea* a = nullptr;
  ASSERT_TRUE(e.open(path, options(false), &a).isOk());
  for (const char* c : {"alpha", "beta", "gamma", "delta"})
    ASSERT_TRUE(a->appendRecord({{"code", Value(c)}, {"notes", Value(std::string(600, c[0]))}}).isOk());
}

// The transaction: five appends with memo texts, record 2's key changed, record 3 deleted.
Status runTransaction(WorkArea& a) {
  KV_TRY(a.beginTransaction());
  for (const char* c : {"new1", "new2", "new3"})
    KV_TRY(a.appendRecord({{"code", Value(c)}, {"notes", Value(std::string(700, c[3]))}}));
  // Two more at once, their index entries put in one by one.
  std::vector<WorkArea::StoredRecord> more;
  for (const char* c : {"new4    ", "new5    "})
    more.push_back({std::string(" ") + c + std::string(10, ' '), {{1, std::string(700, c[3])}}});
  KV_TRY(a.appendStoredMany(more));
  KV_TRY(a.goTo(2));
  KV_TRY(a.lockRecord());
  KV_TRY(a.put("code", Value("bravo")));
  KV_TRY(a.write());
  KV_TRY(a.unlockRecord());
  KV_TRY(a.goTo(3));
  KV_TRY(a.lockRecord());
  KV_TRY(a.markDeleted());
  KV_TRY(a.unlockRecord());
  return a.commit();
}

const std::multiset<std::string> kBefore = {"alpha", "beta", "gamma", "delta"};
const std::multiset<std::string> kAfter = {"alpha", "bravo", "delta", "new1", "new2", "new3", "new4", "new5"};

using Entries = std::vector<std::pair<std::string, std::uint32_t>>;

Entries entriesOf(const IndexFile& file) {
  Entries out;
  auto c = const_cast<IndexFile&>(file).cursor();
  EXPECT_TRUE(c.first().isOk());
  while (c.onEntry()) {
    out.emplace_back(std::string(c.key()), c.recno());
    EXPECT_TRUE(c.next().isOk());
  }
  return out;
}

// The live keys of the table as the next open finds it, after checking that no journal is left,
// every memo text reads and every index holds what a fresh build makes.
std::multiset<std::string> checkTable(const std::string& path, bool shared) {
  Engine e(platform::posixFileSystem());
  WorkArea* a = nullptr;
  Status s = e.open(path, options(shared), &a);
  EXPECT_TRUE(s.isOk()) << s.message();
  if (!s) return {"(cannot open)"};
  EXPECT_FALSE(std::filesystem::exists(path + ".kvu"));
  std::multiset<std::string> keys;
  std::uint32_t count = 0;
  EXPECT_TRUE(a->recordCount(&count).isOk());
  for (std::uint32_t r = 1; r <= count; ++r) {
    EXPECT_TRUE(a->goTo(r).isOk());
    Value memo;
    EXPECT_TRUE(a->get("notes", &memo).isOk());
    if (a->deleted()) continue;
    const std::string key = a->value("code").text();
    EXPECT_EQ(memo.text().size(), key.rfind("new", 0) == 0 ? 700u : 600u) << key;
    keys.insert(key.substr(0, key.find(' ')));
  }
  for (std::size_t i = 0; i < a->indexCount(); ++i) {
    Entries fresh;
    for (std::uint32_t r = 1; r <= count; ++r) {
      EXPECT_TRUE(a->goTo(r).isOk());
      std::string key;
      EXPECT_TRUE(a->currentKey(static_cast<int>(i + 1), &key).isOk());
      fresh.emplace_back(key, r);
    }
    std::sort(fresh.begin(), fresh.end());
    EXPECT_EQ(entriesOf(a->index(i)), fresh) << kIndexes[i].name;
  }
  return keys;
}

class Transactions : public ::testing::Test {
 protected:
  void SetUp() override {
    seed(path);
    for (const char* f : {"t.dbf", "t.dbt", "t1.kvx", "t2.kvx"}) saved[f] = readWhole(dir.file(f));
  }
  // The table's files as seed() left them, and nothing else.
  void restore() {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (!saved.count(entry.path().filename().string())) std::filesystem::remove(entry.path());
    for (const auto& [name, bytes] : saved) writeWhole(dir.file(name), bytes);
  }
  TempDir dir;
  std::string path = dir.file("t");
  std::map<std::string, std::string> saved;
};

TEST_F(Transactions, CommitShowsEveryChangeAndRollbackNone) {
  {
    Engine e(platform::posixFileSystem());
    WorkArea* a = nullptr;
    KV_OK(e.open(path, options(false), &a));
    KV_OK(a->beginTransaction());
    EXPECT_TRUE(std::filesystem::exists(path + ".kvu"));
    KV_OK(a->appendRecord({{"code", Value("new1")}, {"notes", Value(std::string(700, '1'))}}));
    KV_OK(a->goTo(1));
    KV_OK(a->put("code", Value("zulu")));
    KV_OK(a->write());
    KV_OK(a->rollback());
    EXPECT_FALSE(std::filesystem::exists(path + ".kvu"));
    // The area goes on with the table as it was: its count, its indexes and their caches.
    std::uint32_t n = 0;
    KV_OK(a->recordCount(&n));
    EXPECT_EQ(n, 4u);
    KV_OK(a->seek("ALPHA"));
    EXPECT_TRUE(a->found());
  }
  EXPECT_EQ(readWhole(dir.file("t.dbf")), saved["t.dbf"]);
  EXPECT_EQ(readWhole(dir.file("t.dbt")), saved["t.dbt"]);
  EXPECT_EQ(checkTable(path, false), kBefore);
  {
    Engine e(platform::posixFileSystem());
    WorkArea* a = nullptr;
    KV_OK(e.open(path, options(false), &a));
    KV_OK(runTransaction(*a));
  }
  EXPECT_EQ(checkTable(path, false), kAfter);
}

// Many records at once: fewer than the table holds go into the indexes entry by entry, more
// rebuild them in one pass; either way every index equals a fresh build after the commit, and a
// rollback leaves the table as it was.
TEST_F(Transactions, ManyRecordsAtOnceGoInWithTheirMemosAndIndexEntries) {
  for (std::size_t n : {2u, 9u}) {
    for (bool keep : {true, false}) {
      SCOPED_TRACE(std::to_string(n) + (keep ? " records, committed" : " records, rolled back"));
      restore();
      std::multiset<std::string> want = kBefore;
      {
        Engine e(platform::posixFileSystem());
        WorkArea* a = nullptr;
        KV_OK(e.open(path, options(true), &a));
        std::vector<WorkArea::StoredRecord> records;
        for (std::size_t i = 0; i < n; ++i) {
          std::string bytes = std::string(1, ' ') + "new" + std::to_string(i);
          bytes.resize(a->fields().size() == 2 ? 1 + 8 + 10 : 0, ' ');
          records.push_back({bytes, {{1, std::string(700, 'm')}}});
          if (keep) want.insert("new" + std::to_string(i));
        }
        KV_OK(a->beginTransaction());
        KV_OK(a->appendStoredMany(records));
        std::uint32_t count = 0;
        KV_OK(a->recordCount(&count));
        EXPECT_EQ(count, 4 + n);
        KV_OK(keep ? a->commit() : a->rollback());
      }
      EXPECT_EQ(checkTable(path, true), want);
    }
  }
}

TEST_F(Transactions, ClosingInTheMiddleRollsBack) {
  {
    Engine e(platform::posixFileSystem());
    WorkArea* a = nullptr;
    KV_OK(e.open(path, options(true), &a));
    KV_OK(a->beginTransaction());
    KV_OK(a->appendRecord({{"code", Value("new1")}, {"notes", Value(std::string(700, '1'))}}));
  }
  EXPECT_EQ(readWhole(dir.file("t.dbf")), saved["t.dbf"]);
  EXPECT_EQ(checkTable(path, true), kBefore);
}

TEST_F(Transactions, OtherStationsSeeTheAppendsAtTheCommitAndWaitForTheChangedRecords) {
  Engine mine(platform::posixFileSystem()), other(platform::posixFileSystem());
  WorkArea* a = nullptr;
  WorkArea* b = nullptr;
  KV_OK(mine.open(path, options(true), &a));
  KV_OK(other.open(path, options(true), &b));
  KV_OK(a->beginTransaction());
  KV_OK(a->appendRecord({{"code", Value("new1")}, {"notes", Value(std::string(700, '1'))}}));
  KV_OK(a->goTo(1));
  KV_OK(a->lockRecord());
  KV_OK(a->put("code", Value("zulu")));
  KV_OK(a->write());
  KV_OK(a->unlockRecord());

  std::uint32_t n = 0;
  KV_OK(b->recordCount(&n));
  EXPECT_EQ(n, 4u);
  b->refresh();
  KV_OK(b->seek("NEW1"));
  EXPECT_FALSE(b->found());
  KV_OK(b->goTo(1));
  EXPECT_EQ(b->lockRecord().code(), Status::Code::Busy);  // kept by the transaction
  // Another station's change waits for the transaction, then gives up: nothing of it is made.
  KV_OK(b->goTo(4));
  KV_OK(b->put("code", Value("dora")));
  EXPECT_EQ(b->write().code(), Status::Code::Busy);
  KV_OK(b->reread());
  EXPECT_EQ(b->appendBlank().code(), Status::Code::Busy);

  KV_OK(a->commit());
  KV_OK(b->recordCount(&n));
  EXPECT_EQ(n, 5u);
  b->refresh();
  KV_OK(b->seek("NEW1"));
  EXPECT_TRUE(b->found());
  KV_OK(b->goTo(1));
  KV_OK(b->lockRecord());
  EXPECT_EQ(b->value("code").text().substr(0, 4), "zulu");
  KV_OK(b->unlockRecord());
}

// A read hold over many seeks (a transaction's run of lookups) is one shared lock on the index:
// other stations read meanwhile, the seeks answer as without it, and its release gives the lock
// up, after which the transaction's own changes go in.
TEST_F(Transactions, AReadHoldOverManySeeksIsOneSharedLockUntilItsRelease) {
  Engine mine(platform::posixFileSystem()), other(platform::posixFileSystem());
  WorkArea* a = nullptr;
  WorkArea* b = nullptr;
  KV_OK(mine.open(path, options(true), &a));
  KV_OK(other.open(path, options(true), &b));
  std::unique_ptr<platform::File> index;
  ASSERT_TRUE(platform::posixFileSystem().open(dir.file("t1.kvx"), platform::OpenMode::ReadOnly, &index));
  KV_OK(a->beginTransaction());
  KV_OK(a->setOrder(1));
  KV_OK(a->holdReads());
  EXPECT_EQ(index->test(kvx::kTreeLock, 1, true), platform::LockResult::Busy);
  EXPECT_EQ(index->test(kvx::kTreeLock, 1, false), platform::LockResult::Granted);
  const std::pair<const char*, bool> seeks[] = {{"BETA", true}, {"ZULU", false}, {"ALPHA", true}, {"DELTA", true}};
  for (const auto& [key, found] : seeks) {
    KV_OK(a->seek(key));
    EXPECT_EQ(a->found(), found) << key;
    KV_OK(b->seek(key));
    EXPECT_EQ(b->found(), found) << key;
  }
  a->releaseReads();
  EXPECT_EQ(index->test(kvx::kTreeLock, 1, true), platform::LockResult::Granted);
  KV_OK(a->appendRecord({{"code", Value("new1")}, {"notes", Value(std::string(700, '1'))}}));
  KV_OK(a->commit());
  b->refresh();
  KV_OK(b->seek("NEW1"));
  EXPECT_TRUE(b->found());
}

// Memo texts written inside a transaction (changed ones, appended ones and many at once) share
// the transaction's one allocation: after the commit each reads back whole, the memo file's
// next-free number is its end, and a text another station writes afterwards goes after them. A
// rollback leaves the memo file as it was.
TEST_F(Transactions, MemoTextsOfATransactionStandAndTheNextTextGoesAfterThem) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "committed" : "rolled back");
    restore();
    std::map<std::string, std::string> want = {{"alpha", std::string(600, 'a')},
                                               {"beta", std::string(600, 'b')},
                                               {"gamma", std::string(600, 'g')},
                                               {"delta", std::string(600, 'd')}};
    {
      Engine e(platform::posixFileSystem());
      WorkArea* a = nullptr;
      KV_OK(e.open(path, options(true), &a));
      KV_OK(a->beginTransaction());
      for (std::uint32_t r : {1u, 2u}) {
        KV_OK(a->goTo(r));
        KV_OK(a->lockRecord());
        KV_OK(a->put("notes", Value(std::string(900 + r, char('0' + r)))));
        KV_OK(a->write());
      }
      KV_OK(a->appendRecord({{"code", Value("new1")}, {"notes", Value(std::string(1500, 'n'))}}));
      KV_OK(a->appendStoredMany({{" new2    " + std::string(10, ' '), {{1, std::string(700, 'm')}}},
                                 {" new3    " + std::string(10, ' '), {{1, std::string(20, 'k')}}}}));
      if (keep) {
        want["alpha"] = std::string(901, '1');
        want["beta"] = std::string(902, '2');
        want["new1"] = std::string(1500, 'n');
        want["new2"] = std::string(700, 'm');
        want["new3"] = std::string(20, 'k');
        KV_OK(a->commit());
      } else {
        KV_OK(a->rollback());
      }
    }
    if (!keep) {
      EXPECT_EQ(readWhole(dir.file("t.dbt")), saved["t.dbt"]);
    }
    const std::string memo = readWhole(dir.file("t.dbt"));
    EXPECT_EQ(get32(memo.data()), memo.size() / MemoFile::kBlockSize);
    // Another station changes a text afterwards.
    Engine e(platform::posixFileSystem());
    WorkArea* b = nullptr;
    KV_OK(e.open(path, options(true), &b));
    KV_OK(b->goTo(3));
    KV_OK(b->lockRecord());
    KV_OK(b->put("notes", Value(std::string(30, 'z'))));
    KV_OK(b->write());
    KV_OK(b->unlockRecord());
    want["gamma"] = std::string(30, 'z');
    std::map<std::string, std::string> got;
    std::uint32_t count = 0;
    KV_OK(b->recordCount(&count));
    for (std::uint32_t r = 1; r <= count; ++r) {
      KV_OK(b->goTo(r));
      Value text;
      KV_OK(b->get("notes", &text));
      const std::string code = b->value("code").text();
      got[code.substr(0, code.find(' '))] = text.text();
    }
    EXPECT_EQ(got, want);
  }
}

// A child process runs the transaction on a file system that kills it before its n-th changing
// operation, for n = 1, 2, ... until a run gets through; shared: another station keeps the table
// and its indexes open throughout, and every open is shared.
void killAtEveryOperation(const std::function<void()>& restore, const std::string& path, bool shared) {
  std::set<bool> seen;
  for (long n = 1;; ++n) {
    SCOPED_TRACE("killed at changing file operation " + std::to_string(n));
    restore();
    std::optional<Engine> bystander;
    if (shared) {
      bystander.emplace(platform::posixFileSystem());
      ASSERT_TRUE(bystander->open(path, options(true)).isOk());
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FaultFileSystem faults(platform::posixFileSystem());
      Engine e(faults);
      WorkArea* a = nullptr;
      if (!e.open(path, options(shared), &a)) _exit(10);
      faults.killAt(n);
      _exit(runTransaction(*a) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ASSERT_TRUE(killed || finished) << "the child ended with status " << status;
    const auto keys = checkTable(path, shared);
    EXPECT_TRUE(keys == kBefore || keys == kAfter) << ::testing::PrintToString(keys);
    if (keys == kBefore || keys == kAfter) seen.insert(keys == kAfter);
    if (finished) {
      EXPECT_EQ(keys, kAfter);
      break;
    }
    if (n > 2000) {
      ADD_FAILURE() << "no end";
      break;
    }
  }
  EXPECT_EQ(seen, (std::set<bool>{false, true}));
}

TEST_F(Transactions, AKillAtEveryOperationLeavesAllOrNothing) {
  killAtEveryOperation([this] { restore(); }, path, false);
}

TEST_F(Transactions, AKillAtEveryOperationLeavesAllOrNothingWithAnotherStationOpen) {
  killAtEveryOperation([this] { restore(); }, path, true);
}

TEST_F(Transactions, APowerLossAfterAnyFailingOperationLeavesAllOrNothing) {
  for (long n = 1;; ++n) {
    SCOPED_TRACE("disk gone from changing file operation " + std::to_string(n));
    restore();
    FaultFileSystem fs(platform::posixFileSystem());
    Status result;
    {
      Engine e(fs);
      WorkArea* a = nullptr;
      KV_OK(e.open(path, options(true), &a));
      fs.failAt(n, /*sticky=*/true);
      result = runTransaction(*a);
      EXPECT_EQ(result.isOk(), !fs.failed()) << result.message();
    }
    const bool failed = fs.failed();
    fs.crash();
    const auto keys = checkTable(path, true);
    EXPECT_TRUE(keys == kBefore || keys == kAfter) << ::testing::PrintToString(keys);
    if (!failed) {
      EXPECT_EQ(keys, kAfter);
      break;
    }
    if (n > 2000) {
      ADD_FAILURE() << "no end";
      break;
    }
  }
}

// The files and the journal as a transaction has them half-way (as a kill would leave them).
std::map<std::string, std::string> halfWay(const TempDir& dir, const std::string& path) {
  std::map<std::string, std::string> files;
  Engine e(platform::posixFileSystem());
  WorkArea* a = nullptr;
  EXPECT_TRUE(e.open(path, options(false), &a).isOk());
  EXPECT_TRUE(a->beginTransaction().isOk());
  EXPECT_TRUE(a->appendRecord({{"code", Value("new1")}, {"notes", Value(std::string(700, '1'))}}).isOk());
  EXPECT_TRUE(a->goTo(1).isOk());
  EXPECT_TRUE(a->put("code", Value("zulu")).isOk());
  EXPECT_TRUE(a->write().isOk());
  for (const char* f : {"t.dbf", "t.dbt", "t1.kvx", "t2.kvx", "t.kvu"}) files[f] = readWhole(dir.file(f));
  EXPECT_TRUE(a->rollback().isOk());
  return files;
}

TEST_F(Transactions, ATornTailOfTheJournalIsLeftOut) {
  auto files = halfWay(dir, path);
  files["t.kvu"] += std::string(300, '\0') + "torn";
  for (const auto& [name, bytes] : files) writeWhole(dir.file(name), bytes);
  EXPECT_EQ(checkTable(path, false), kBefore);
  EXPECT_EQ(readWhole(dir.file("t.dbf")), saved["t.dbf"]);
}

// A journal as an earlier program wrote it: headed "KVU1", its checksums summed a byte at a time.
std::uint32_t bytewiseSum(const char* data, std::size_t n, std::uint64_t seed) {
  std::uint64_t h = 1469598103934665603ull ^ (seed * 1099511628211ull);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= 1099511628211ull;
  }
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::string inFirstLayout(std::string j) {
  j.replace(0, 4, "KVU1");
  std::size_t at = 16;
  auto skipName = [&] { at += 2 + get16(j.data() + at); };
  skipName();  // the table
  skipName();  // its leader
  const std::size_t followers = get16(j.data() + at);
  at += 2;
  for (std::size_t f = 0; f < followers; ++f) skipName();
  put32(j.data() + 12, bytewiseSum(j.data(), 12, 0x4b5655) ^ bytewiseSum(j.data() + 16, at - 16, 0x4e414d45));
  const std::uint64_t length = get64(j.data() + 4);
  while (at < length) {
    const std::size_t fixed = 3 + get16(j.data() + at + 1) + 12;
    const std::size_t count = get32(j.data() + at + fixed - 4);
    put32(j.data() + at + fixed + count, bytewiseSum(j.data() + at, fixed + count, at));
    at += fixed + count + 4;
  }
  return j;
}

TEST_F(Transactions, AJournalOfTheEarlierLayoutIsRolledBackToo) {
  auto files = halfWay(dir, path);
  files["t.kvu"] = inFirstLayout(files["t.kvu"]);
  for (const auto& [name, bytes] : files) writeWhole(dir.file(name), bytes);
  EXPECT_EQ(checkTable(path, false), kBefore);
  EXPECT_EQ(readWhole(dir.file("t.dbf")), saved["t.dbf"]);
  EXPECT_FALSE(std::filesystem::exists(path + ".kvu"));
}

TEST_F(Transactions, ADamagedOrForeignJournalIsRefusedAndNothingChanges) {
  const auto files = halfWay(dir, path);
  // A journal of another table, made the same way.
  TempDir elsewhere;
  seed(elsewhere.file("u"));
  std::string foreign;
  {
    Engine e(platform::posixFileSystem());
    WorkArea* a = nullptr;
    KV_OK(e.open(elsewhere.file("u"), OpenOptions{}, &a));
    KV_OK(a->beginTransaction());
    KV_OK(a->goTo(1));
    KV_OK(a->put("code", Value("zulu")));
    KV_OK(a->write());
    foreign = readWhole(elsewhere.file("u.kvu"));
    KV_OK(a->rollback());
  }
  std::string flipped = files.at("t.kvu");
  flipped[flipped.size() - 10] ^= 0x40;
  struct Case {
    const char* name;
    std::string journal;
    const char* says;
  } cases[] = {
      {"not a journal", "this is not a journal at all", "is damaged"},
      {"a byte changed inside", flipped, "is damaged"},
      {"cut inside its length", files.at("t.kvu").substr(0, files.at("t.kvu").size() - 3), "is damaged"},
      {"another table's", foreign, "belongs to table \"u\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, bytes] : files) writeWhole(dir.file(name), bytes);
    writeWhole(dir.file("t.kvu"), c.journal);
    Engine e(platform::posixFileSystem());
    Status s = e.open(path, options(false));
    EXPECT_EQ(s.code(), Status::Code::Corrupt);
    EXPECT_NE(s.message().find("journal " + dir.file("t.kvu") + " " + c.says), std::string::npos) << s.message();
    for (const auto& [name, bytes] : files)
      EXPECT_TRUE(readWhole(dir.file(name)) == (name == "t.kvu" ? c.journal : bytes)) << name;
  }
  // No plain file at the journal's place: refused without being read.
  std::filesystem::remove(dir.file("t.kvu"));
  ASSERT_EQ(mkfifo(dir.file("t.kvu").c_str(), 0600), 0);
  Engine e(platform::posixFileSystem());
  Status s = e.open(path, options(false));
  EXPECT_EQ(s.code(), Status::Code::Corrupt);
  EXPECT_NE(s.message().find("is not a plain file"), std::string::npos) << s.message();
}

}  // namespace
}  // namespace kv::table
