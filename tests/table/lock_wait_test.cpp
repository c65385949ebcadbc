// The engine waits for another station's locks through the clock it is given: with a manual
// clock the whole wait passes on that clock, not for real, and the operation then gives Busy.
#include "table/dbf_file.h"
#include "table/index_page.h"
#include "table/memo_file.h"
#include "table_test_util.h"

namespace kv::table {
namespace {

using test::TempDir;
using values::Value;

TEST(LockWaits, AnEngineWaitsForAnotherStationsLockOnItsOwnClock) {
  struct Case {
    const char* what;
    const char* file;        // the file the other station holds a byte of
    std::uint64_t byte;      // that byte, held exclusively
    std::int64_t atLeastMs;  // how long the engine waits before it gives up
  };
  const Case cases[] = {
      {"the memo allocation", "t.dbt", MemoFile::kAllocLockByte, 1000},
      {"the index tree", "t1.kvx", kvx::kTreeLock, 2000},
      {"another station's transaction", "t.dbf", DbfFile::kTransactionLockByte, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    platform::ManualClock clock;
    auto& fs = platform::posixFileSystem();
    Engine engine(fs, &clock);
    KV_OK(engine.create(dir.file("t"), {{"code", 'C', 8, 0}, {"notes", 'M', 10, 0}}));
    OpenOptions shared;
    shared.shared = true;
    shared.indexes = {{"t1", "UPPER(code)"}};
    WorkArea* area = nullptr;
    KV_OK(engine.open(dir.file("t"), shared, &area));
    KV_OK(area->appendBlank());

    std::unique_ptr<platform::File> other;
    ASSERT_TRUE(fs.open(dir.file(c.file), platform::OpenMode::ReadWrite, &other));
    ASSERT_EQ(other->lock(c.byte, 1, true), platform::LockResult::Granted);
    const std::int64_t before = clock.nowMs();
    KV_OK(area->put("code", Value("A")));
    KV_OK(area->put("notes", Value("a text to store")));
    EXPECT_EQ(area->write().code(), Status::Code::Busy);
    EXPECT_GE(clock.nowMs() - before, c.atLeastMs);

    other->unlock(c.byte, 1);
    KV_OK(area->write());
  }
}

}  // namespace
}  // namespace kv::table
