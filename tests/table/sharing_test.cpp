// Several stations on one folder: each engine is a station (its opens conflict with the other
// engine's opens like two machines), and a few child processes share one table for real.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "table_test_util.h"

namespace kv::table {
namespace {

using test::TempDir;
using values::Value;

const FieldList kFields = {{"code", 'C', 8, 0}, {"qty", 'N', 6, 0}, {"notes", 'M', 10, 0}};
const std::vector<IndexSpec> kIndexes = {{"shared1", "UPPER(code)"}};

OpenOptions sharedUse() {
  OpenOptions o;
  o.shared = true;
  o.indexes = kIndexes;
  return o;
}

TEST(Sharing, FileLocksConflictBetweenOpensOfOneProcess) {
  TempDir dir;
  auto& fs = platform::posixFileSystem();
  std::unique_ptr<platform::File> a, b;
  ASSERT_TRUE(fs.open(dir.file("f"), platform::OpenMode::Create, &a));
  ASSERT_TRUE(fs.open(dir.file("f"), platform::OpenMode::ReadWrite, &b));
  using L = platform::LockResult;
  EXPECT_EQ(a->lock(10, 1, false), L::Granted);
  EXPECT_EQ(b->lock(10, 1, false), L::Granted);  // shared with shared
  EXPECT_EQ(b->lock(10, 1, true), L::Busy);
  a->unlock(10, 1);
  EXPECT_EQ(b->lock(10, 1, true), L::Granted);
  EXPECT_EQ(a->lock(5, 10, true), L::Busy);
  EXPECT_EQ(a->lock(11, 5'000'000'000ull, true), L::Granted);  // far past the end of the file
  b.reset();                                                   // closing releases its locks
  EXPECT_EQ(a->lock(10, 1, true), L::Granted);
}

TEST(Sharing, ExclusiveAndSharedOpens) {
  TempDir dir;
  Engine one(platform::posixFileSystem()), two(platform::posixFileSystem());
  KV_OK(one.create(dir.file("t"), kFields));
  OpenOptions exclusive;
  KV_OK(one.open(dir.file("t"), exclusive));
  EXPECT_EQ(two.open(dir.file("t"), sharedUse()).code(), Status::Code::Busy);
  EXPECT_EQ(two.open(dir.file("t"), exclusive).code(), Status::Code::Busy);
  KV_OK(one.close("t"));
  KV_OK(one.open(dir.file("t"), sharedUse()));
  KV_OK(two.open(dir.file("t"), sharedUse()));
  Engine three(platform::posixFileSystem());
  EXPECT_EQ(three.open(dir.file("t"), exclusive).code(), Status::Code::Busy);
}

TEST(Sharing, RecordFileAndAppendLocks) {
  TempDir dir;
  Engine one(platform::posixFileSystem()), two(platform::posixFileSystem());
  KV_OK(one.create(dir.file("t"), kFields));
  WorkArea *a = nullptr, *b = nullptr;
  KV_OK(one.open(dir.file("t"), sharedUse(), &a));
  KV_OK(two.open(dir.file("t"), sharedUse(), &b));
  KV_OK(a->appendBlank());                                 // a holds the append lock ...
  EXPECT_EQ(b->appendBlank().code(), Status::Code::Busy);  // ... until it releases the record
  KV_OK(a->unlockRecord());
  KV_OK(b->appendBlank());
  KV_OK(b->unlockRecord());

  KV_OK(a->goTo(1));
  KV_OK(b->goTo(1));
  KV_OK(a->lockRecord());
  EXPECT_EQ(b->lockRecord().code(), Status::Code::Busy);
  EXPECT_EQ(b->lockFile().code(), Status::Code::Busy);
  KV_OK(b->goTo(2));
  KV_OK(b->lockRecord());  // another record is free
  EXPECT_EQ(a->lockFile().code(), Status::Code::Busy);
  b->unlockAll();
  KV_OK(a->lockFile());
  KV_OK(b->goTo(2));
  EXPECT_EQ(b->lockRecord().code(), Status::Code::Busy);
  a->unlockAll();
  KV_OK(b->lockRecord());
  KV_OK(b->goTo(1));
  KV_OK(b->lockRecord());  // a's record lock went with unlockAll
  b->unlockAll();

  // Exclusive use takes no locks and is never refused.
  KV_OK(one.close("t"));
  KV_OK(two.close("t"));
  KV_OK(one.open(dir.file("t"), OpenOptions{}, &a));
  KV_OK(a->lockRecord());
  KV_OK(a->lockFile());
  EXPECT_TRUE(a->recordLocked(2));
}

// What one station writes the other sees on its next move: records, count, deletion, index.
TEST(Sharing, ChangesOfOneStationAreSeenByTheOther) {
  TempDir dir;
  Engine one(platform::posixFileSystem()), two(platform::posixFileSystem());
  KV_OK(one.create(dir.file("t"), kFields));
  WorkArea *a = nullptr, *b = nullptr;
  KV_OK(one.open(dir.file("t"), sharedUse(), &a));
  KV_OK(two.open(dir.file("t"), sharedUse(), &b));
  for (const char* code : {"M", "C", "X"}) {
    KV_OK(a->appendBlank());
    KV_OK(a->put("code", Value(code)));
    KV_OK(a->put("notes", Value(std::string("about ") + code)));
    KV_OK(a->write());
    KV_OK(a->unlockRecord());
  }
  std::uint32_t n = 0;
  KV_OK(b->recordCount(&n));
  EXPECT_EQ(n, 3u);
  KV_OK(b->seek("X"));
  ASSERT_TRUE(b->found());
  EXPECT_EQ(b->value("notes"), Value("about X"));

  // A changes the key of record 2 (C -> Z); B's seek and order follow.
  KV_OK(a->goTo(2));
  KV_OK(a->lockRecord());
  KV_OK(a->put("code", Value("Z")));
  KV_OK(a->write());
  KV_OK(a->unlockRecord());
  KV_OK(b->seek("C"));
  EXPECT_FALSE(b->found());
  KV_OK(b->seek("Z"));
  EXPECT_TRUE(b->found());
  EXPECT_EQ(b->recno(), 2u);
  KV_OK(b->goTop());
  std::vector<std::uint32_t> order;
  while (!b->eof()) {
    order.push_back(b->recno());
    KV_OK(b->skip());
  }
  EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 3, 2}));

  // B stands on record 3 ("X"); A deletes it; B's next move passes over it.
  KV_OK(b->seek("X"));
  KV_OK(a->goTo(3));
  KV_OK(a->markDeleted());
  KV_OK(b->reread());
  EXPECT_TRUE(b->deleted());
  KV_OK(b->goTop());
  KV_OK(b->skip());
  EXPECT_EQ(b->recno(), 2u);
  KV_OK(b->visibleCount(&n));
  EXPECT_EQ(n, 2u);

  // B skipping from a record whose key A changed meanwhile still moves on sensibly.
  KV_OK(b->seek("M"));
  KV_OK(a->goTo(1));
  KV_OK(a->lockRecord());
  KV_OK(a->put("code", Value("A")));
  KV_OK(a->write());
  KV_OK(a->unlockRecord());
  KV_OK(b->skip());
  EXPECT_EQ(b->recno(), 2u);  // "Z", the first after where "M" stood
  // Locking re-reads the record, so B edits what is on file.
  KV_OK(b->goTo(1));
  KV_OK(a->put("qty", Value(7)));
  KV_OK(a->write());
  KV_OK(b->lockRecord());
  EXPECT_EQ(b->value("qty"), Value(7.0));
  KV_OK(b->unlockRecord());
}

// Child processes append to and change one shared table at once; afterwards no record is lost
// and the index holds exactly what a fresh rebuild holds.
TEST(Sharing, ConcurrentStationsLoseNothing) {
  TempDir dir;
  {
    Engine setup(platform::posixFileSystem());
    KV_OK(setup.create(dir.file("busy"), kFields));
    KV_OK(setup.open(dir.file("busy"), sharedUse()));
  }
  constexpr int kChildren = 4, kAppends = 60;
  std::vector<pid_t> pids;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      {
        Engine e(platform::posixFileSystem());
        WorkArea* a = nullptr;
        // Another station may hold the table for a moment (an index being checked): that is a
        // wait, not a failure.
        for (;;) {
          Status s = e.open(dir.file("busy"), sharedUse(), &a);
          if (s.isOk()) break;
          if (s.code() != Status::Code::Busy) {
            ++failures;
            break;
          }
        }
        auto retry = [&](auto op) {
          for (;;) {
            Status s = op();
            if (s.isOk()) return true;
            if (s.code() != Status::Code::Busy) return false;
          }
        };
        for (int i = 0; i < kAppends && failures == 0; ++i) {
          std::string code = "C" + std::to_string(c) + "-" + std::to_string(i);
          if (!retry([&] { return a->appendBlank(); })) ++failures;
          if (!a->put("code", Value(code)).isOk() || !a->put("notes", Value("n " + code)).isOk()) ++failures;
          if (!a->write().isOk() || !a->unlockRecord().isOk()) ++failures;
          // Change an earlier record of this child: its quantity counts the changes.
          if (i % 3 == 2) {
            if (!a->seek("C" + std::to_string(c) + "-" + std::to_string(i / 2)).isOk() || !a->found()) {
              ++failures;
              continue;
            }
            if (!retry([&] { return a->lockRecord(); })) ++failures;
            if (!a->put("qty", Value(a->value("qty").number() + 1)).isOk() || !a->write().isOk()) ++failures;
            (void)a->unlockRecord();
          }
        }
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  Engine check(platform::posixFileSystem());
  WorkArea* a = nullptr;
  KV_OK(check.open(dir.file("busy"), OpenOptions{false, false, kIndexes, {}}, &a));
  std::uint32_t n = 0;
  KV_OK(a->recordCount(&n));
  EXPECT_EQ(n, static_cast<std::uint32_t>(kChildren * kAppends));
  std::map<std::string, double> seen;
  KV_OK(a->setOrder(0));
  KV_OK(a->goTop());
  while (!a->eof()) {
    std::string code = a->value("code").text();
    while (!code.empty() && code.back() == ' ') code.pop_back();
    EXPECT_EQ(a->value("notes"), Value("n " + code));
    seen[code] = a->value("qty").number();
    KV_OK(a->skip());
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kChildren * kAppends));
  for (int c = 0; c < kChildren; ++c)
    for (int i = 2; i < kAppends; i += 3)
      EXPECT_EQ(seen["C" + std::to_string(c) + "-" + std::to_string(i / 2)], 1.0) << c << " " << i;

  auto entries = [&] {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    auto cur = const_cast<IndexFile&>(a->index(0)).cursor();
    EXPECT_TRUE(cur.first().isOk());
    while (cur.onEntry()) {
      out.emplace_back(std::string(cur.key()), cur.recno());
      EXPECT_TRUE(cur.next().isOk());
    }
    return out;
  };
  auto live = entries();
  EXPECT_EQ(live.size(), n);
  KV_OK(a->reindex());
  EXPECT_EQ(entries(), live);
}

// A station scanning in shared mode while others append and move keys sees every record at most
// once, in index order, each as its index entry has it, and never a damaged page. The writers
// only move keys down, so a record the reader has passed cannot come up again ahead of it: a
// second sight would be the engine's fault.
TEST(Sharing, AReaderScanningWhileStationsWriteSeesEachRecordOnceInOrder) {
  TempDir dir;
  constexpr int kSeed = 400, kWriters = 3, kWrites = 150, kScans = 3;
  auto codeOf = [](int n) {
    char b[16];
    std::snprintf(b, sizeof b, "K%06d", n);
    return std::string(b);
  };
  {
    Engine setup(platform::posixFileSystem());
    WorkArea* a = nullptr;
    KV_OK(setup.create(dir.file("busy"), kFields));
    KV_OK(setup.open(dir.file("busy"), OpenOptions{false, false, kIndexes, {}}, &a));
    for (int i = 0; i < kSeed; ++i) KV_OK(a->appendRecord({{"code", Value(codeOf(500000 + i * 10))}}));
  }
  // Retries what another station holds for a moment.
  auto retry = [](auto op) {
    for (;;) {
      Status s = op();
      if (s.code() != Status::Code::Busy) return s;
    }
  };
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      {
        Engine e(platform::posixFileSystem());
        WorkArea* a = nullptr;
        if (!retry([&] { return e.open(dir.file("busy"), sharedUse(), &a); }).isOk()) ::_exit(1);
        for (int i = 0; i < kWrites && failures == 0; ++i) {
          if (i % 2 == 0) {
            // A new record above every key so far.
            if (!retry([&] {
                   return a->appendRecord({{"code", Value(codeOf(900000 + w * 1000 + i))}});
                 }).isOk() ||
                !a->unlockRecord().isOk())
              ++failures;
            continue;
          }
          // A seeded record's key moves down, below every key so far.
          const std::uint32_t recno = std::uint32_t(1 + (i * 7 + w * 131) % kSeed);
          if (!retry([&] { return a->goTo(recno); }).isOk() || !retry([&] { return a->lockRecord(); }).isOk()) {
            ++failures;
            continue;
          }
          const std::string now = a->value("code").text();
          const int lower = std::atoi(now.c_str() + 1) - 100000;
          if (lower > 0 && (!a->put("code", Value(codeOf(lower))).isOk() || !retry([&] { return a->write(); }).isOk()))
            ++failures;
          (void)a->unlockRecord();
        }
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    pids.push_back(pid);
  }
  Engine reader(platform::posixFileSystem());
  WorkArea* r = nullptr;
  KV_OK(retry([&] { return reader.open(dir.file("busy"), sharedUse(), &r); }));
  // Scans again and again for as long as the writers write (and a few times at least).
  std::size_t running = pids.size();
  for (int scan = 0; scan < kScans || running > 0; ++scan) {
    for (pid_t& pid : pids) {
      int status = 0;
      if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
        --running;
      }
    }
    std::set<std::uint32_t> seen;
    std::string last;
    std::uint32_t lastRecno = 0;
    Status s = retry([&] { return r->goTop(); });
    while (s.isOk() && !r->eof()) {
      std::string key;
      KV_OK(r->currentKey(1, &key));
      EXPECT_TRUE(seen.insert(r->recno()).second) << "record " << r->recno() << " seen twice";
      EXPECT_TRUE(last < key || (last == key && lastRecno < r->recno())) << last << " before " << key;
      last = key;
      lastRecno = r->recno();
      s = retry([&] { return r->skip(1); });
    }
    KV_OK(s);  // a damaged page would end the scan with Corrupt
    EXPECT_GE(seen.size(), static_cast<std::size_t>(kSeed) / 2);
  }
}

}  // namespace
}  // namespace kv::table
