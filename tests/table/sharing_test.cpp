// Several stations on one folder: each engine is a station (its opens conflict with the other
// engine's opens like two machines), and a few child processes share one table for real.
#include <string>
#include <vector>

#include "support/sharing_runs.h"
#include "table_test_util.h"

namespace kv::table {
namespace {

using test::TempDir;
using values::Value;

const FieldList& kFields = test::kSharingFields;
using test::sharedUse;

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
  test::concurrentStationsLoseNothing(std::vector<std::string>(4, dir.path()), dir.path());
}

// A station scanning in shared mode while others append and move keys sees every record at most
// once, in index order, each as its index entry has it, and never a damaged page.
TEST(Sharing, AReaderScanningWhileStationsWriteSeesEachRecordOnceInOrder) {
  TempDir dir;
  test::aReaderScanningWhileStationsWrite(std::vector<std::string>(3, dir.path()), dir.path());
}

}  // namespace
}  // namespace kv::table
