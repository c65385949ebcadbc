// A failed write while an edit screen stores a new record: the table ends with the record
// complete or without it, never with a blank record left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maint/lookup_tables.h"
#include "platform/keys.h"
#include "store/store_runtime.h"
#include "support/data_fixture.h"
#include "support/fault_fs.h"

namespace kv::test {
namespace {


TEST(WriteFailure, ANewRecordIsStoredWholeOrNotAtAll) {
  int failedRuns = 0;
  for (long n = 1; n <= 40; ++n) {
    SCOPED_TRACE(n);
    DataFixture f;
    FaultFileSystem faults(platform::posixFileSystem());
    store::StoreRuntime faulty(faults, &f.sh.clock);
    store::StoreScope scope(faulty);
    faults.failAt(n);
    f.keys().press(key::Enter).type("Words").press(key::Enter).press('A');
    ASSERT_TRUE(f.runScreen([] { (void)maint::ETYPES(maint::EditMode::Add, std::string("WP")); }));
    const std::vector<std::string> rows = f.rows("types", {"mtype", "tdesc"});
    if (faults.failed()) {
      ++failedRuns;
      EXPECT_TRUE(rows.empty() || rows == std::vector<std::string>{"WP|Words"}) << ::testing::PrintToString(rows);
    } else {
      EXPECT_EQ(rows, std::vector<std::string>{"WP|Words"});
    }
  }
  EXPECT_GT(failedRuns, 0);  // the save did write through the faulty file system
}

}  // namespace
}  // namespace kv::test
