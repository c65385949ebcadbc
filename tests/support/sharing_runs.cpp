/*
 * Forks several processes onto one shared table and then judges what they left in it. Each run
 * first creates the table in the parent and closes it, then forks one child per folder. A child
 * answers only through its exit status, 0 meaning no failure; otherwise the processes meet in the
 * table's files alone, so each opens an engine of its own after the fork. At the end the parent
 * opens the table unshared and checks its record count and its index.
 */
#include "support/sharing_runs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "platform/file.h"
#include "table/engine.h"
#include "table/table_test_util.h"

namespace kv::test {

using table::Engine;
using table::FieldList;
using table::IndexFile;
using table::IndexSpec;
using table::OpenOptions;
using table::Status;
using table::WorkArea;
using values::Value;

const FieldList kSharingFields = {{"code", 'C', 8, 0}, {"qty", 'N', 6, 0}, {"notes", 'M', 10, 0}};
const std::vector<IndexSpec> kSharingIndexes = {{"shared1", "UPPER(code)"}};

OpenOptions sharedUse(const std::vector<IndexSpec>& indexes) {
  OpenOptions o;
  o.shared = true;
  o.indexes = indexes;
  return o;
}

namespace {

const FieldList& kFields = kSharingFields;
const std::vector<IndexSpec>& kIndexes = kSharingIndexes;

std::string busyTable(const std::string& folder) { return folder + "/busy"; }

// Retries what another station holds for a moment: that is a wait, not a failure.
template <typename Op>
Status retry(Op op) {
  // Tries again at once, with no pause and no limit, so op must be repeatable after a Busy answer.
  // The first other status, good or bad, goes back to the caller.
  for (;;) {
    Status s = op();
    if (s.code() != Status::Code::Busy) return s;
  }
}

// The entries of the area's first index in key order.
std::vector<std::pair<std::string, std::uint32_t>> entries(WorkArea& a) {
  std::vector<std::pair<std::string, std::uint32_t>> out;
  auto cur = const_cast<IndexFile&>(a.index(0)).cursor();
  EXPECT_TRUE(cur.first().isOk());
  while (cur.onEntry()) {
    out.emplace_back(std::string(cur.key()), cur.recno());
    EXPECT_TRUE(cur.next().isOk());
  }
  return out;
}

// Reaps the children in the order given; one that ended earlier stays a zombie until its turn. A
// child killed by a signal fails WIFEXITED and so counts as a failure too.
void waitForStations(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

}  // namespace

void expectIndexEqualsAFreshBuild(WorkArea& a, std::uint32_t records) {
  // The entries are copied before reindex() replaces the index, or nothing would be left to
  // compare. Key and record number must both agree, in the same order.
  auto live = entries(a);
  EXPECT_EQ(live.size(), records);
  KV_OK(a.reindex());
  EXPECT_EQ(entries(a), live);
}

void concurrentStationsLoseNothing(const std::vector<std::string>& stationFolders, const std::string& checkFolder) {
  {
    // This engine's scope ends before the first fork, so no child inherits an open table.
    Engine setup(platform::posixFileSystem());
    KV_OK(setup.create(busyTable(checkFolder), kFields));
    KV_OK(setup.open(busyTable(checkFolder), sharedUse()));
  }
  const int kChildren = static_cast<int>(stationFolders.size());
  constexpr int kAppends = 60;
  std::vector<pid_t> pids;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      {
        // _exit runs no destructors, so the engine sits in an inner block that ends it first.
        // Unlike exit, _exit also keeps the child from running the parent's exit handlers and
        // flushing its copied output buffers.
        Engine e(platform::posixFileSystem());
        WorkArea* a = nullptr;
        // Another station may hold the table for a moment (an index being checked).
        if (!retry([&] { return e.open(busyTable(stationFolders[c]), sharedUse(), &a); }).isOk()) ::_exit(1);
        for (int i = 0; i < kAppends && failures == 0; ++i) {
          std::string code = "C" + std::to_string(c) + "-" + std::to_string(i);
          if (!retry([&] { return a->appendBlank(); }).isOk()) ++failures;
          if (!a->put("code", Value(code)).isOk() || !a->put("notes", Value("n " + code)).isOk()) ++failures;
          if (!a->write().isOk() || !a->unlockRecord().isOk()) ++failures;
          // Change an earlier record of this child: its quantity counts the changes.
          if (i % 3 == 2) {
            // i / 2 is below i, so that code was appended already, and each round picks a
            // different one: i = 2, 5, 8, 11 change the codes ending in 1, 2, 4, 5. Every changed
            // quantity therefore ends at 1.
            if (!a->seek("C" + std::to_string(c) + "-" + std::to_string(i / 2)).isOk() || !a->found()) {
              ++failures;
              continue;
            }
            if (!retry([&] { return a->lockRecord(); }).isOk()) ++failures;
            if (!a->put("qty", Value(a->value("qty").number() + 1)).isOk() || !a->write().isOk()) ++failures;
            (void)a->unlockRecord();
          }
        }
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    pids.push_back(pid);
  }
  waitForStations(pids);

  Engine check(platform::posixFileSystem());
  WorkArea* a = nullptr;
  KV_OK(check.open(busyTable(checkFolder), OpenOptions{false, false, kIndexes, {}}, &a));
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
  // A doubled code would shrink the map while the record count stayed right, so both are tested:
  // two stations give 120 records and 120 codes. This comes before the loop below because
  // operator[] adds a code it does not find.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kChildren * kAppends));
  for (int c = 0; c < kChildren; ++c)
    for (int i = 2; i < kAppends; i += 3)
      EXPECT_EQ(seen["C" + std::to_string(c) + "-" + std::to_string(i / 2)], 1.0) << c << " " << i;
  expectIndexEqualsAFreshBuild(*a, n);
}

// The writers only move keys down, so a record the reader has passed cannot come up again ahead
// of it: a second sight would be the engine's fault.
void aReaderScanningWhileStationsWrite(const std::vector<std::string>& writerFolders, const std::string& readerFolder) {
  constexpr int kSeed = 400, kWrites = 150, kScans = 3;
  const int kWriters = static_cast<int>(writerFolders.size());
  // Zero padding to six digits makes the codes sort as their numbers do, which the moves below
  // rely on: 70 gives K000070, ahead of K400070.
  auto codeOf = [](int n) {
    char b[16];
    std::snprintf(b, sizeof b, "K%06d", n);
    return std::string(b);
  };
  {
    Engine setup(platform::posixFileSystem());
    WorkArea* a = nullptr;
    KV_OK(setup.create(busyTable(readerFolder), kFields));
    KV_OK(setup.open(busyTable(readerFolder), OpenOptions{false, false, kIndexes, {}}, &a));
    for (int i = 0; i < kSeed; ++i) KV_OK(a->appendRecord({{"code", Value(codeOf(500000 + i * 10))}}));
  }
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      {
        Engine e(platform::posixFileSystem());
        WorkArea* a = nullptr;
        if (!retry([&] { return e.open(busyTable(writerFolders[w]), sharedUse(), &a); }).isOk()) ::_exit(1);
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
          // The modulo keeps recno within the 400 seeded records: writer 1 at i = 1 takes 1 + (7 +
          // 131) % 400 = 139.
          if (!retry([&] { return a->goTo(recno); }).isOk() || !retry([&] { return a->lockRecord(); }).isOk()) {
            ++failures;
            continue;
          }
          const std::string now = a->value("code").text();
          // The offset skips the K and atoi stops at the padding: "K500070 " gives 500070 and
          // becomes K400070. A code already at 100000 or less stays where it is, so none reaches
          // zero or turns negative.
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
  {
    Engine reader(platform::posixFileSystem());
    WorkArea* r = nullptr;
    KV_OK(retry([&] { return reader.open(busyTable(readerFolder), sharedUse(), &r); }));
    // Scans again and again for as long as the writers write (and a few times at least).
    std::size_t running = pids.size();
    std::vector<pid_t> waiting = pids;
    // Children are reaped before each scan, without blocking, so the last scan starts after every
    // writer has ended. A reaped pid is set to 0, which keeps it from being waited for again.
    for (int scan = 0; scan < kScans || running > 0; ++scan) {
      for (pid_t& pid : waiting) {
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
        // Equal keys must come in rising record number. The first record passes because an empty
        // text sorts before its key.
        EXPECT_TRUE(last < key || (last == key && lastRecno < r->recno())) << last << " before " << key;
        last = key;
        lastRecno = r->recno();
        s = retry([&] { return r->skip(1); });
      }
      KV_OK(s);  // a damaged page would end the scan with Corrupt
      // A scan may miss records whose keys move down behind it, so only half the seeds are
      // demanded: two writers move at most 150 of the 400.
      EXPECT_GE(seen.size(), static_cast<std::size_t>(kSeed) / 2);
    }
  }
  Engine check(platform::posixFileSystem());
  WorkArea* a = nullptr;
  KV_OK(check.open(busyTable(readerFolder), OpenOptions{false, false, kIndexes, {}}, &a));
  std::uint32_t n = 0;
  KV_OK(a->recordCount(&n));
  // Half of a writer's rounds append and the other half only move keys: two writers make 400 + 2 *
  // 75 = 550 records.
  EXPECT_EQ(n, static_cast<std::uint32_t>(kSeed + kWriters * (kWrites / 2)));
  expectIndexEqualsAFreshBuild(*a, n);
}

}  // namespace kv::test
