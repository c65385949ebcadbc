// A failed write while an edit screen stores a new record: the table ends with the record
// complete or without it, never with a blank record left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maint/type_codes.h"
#include "platform/keys.h"
#include "support/failing_writes.h"

namespace kv::test {
namespace {

TEST(WriteFailure, ANewRecordIsStoredWholeOrNotAtAll) {
  const int failedRuns = eachFailingWrite(40, [](DataFixture& f, const FaultFileSystem& faults) {
    f.keys().press(key::Enter).type("Words").press(key::Enter).press('A');
    ASSERT_TRUE(f.runScreen([] { (void)maint::ETYPES(maint::EditMode::Add, std::string("WP")); }));
    const std::vector<std::string> rows = f.rows("types", {"mtype", "tdesc"});
    if (faults.failed()) {
      EXPECT_TRUE(rows.empty() || rows == std::vector<std::string>{"WP|Words"}) << ::testing::PrintToString(rows);
    } else {
      EXPECT_EQ(rows, std::vector<std::string>{"WP|Words"});
    }
  });
  EXPECT_GT(failedRuns, 0);  // the save did write through the faulty file system
}

}  // namespace
}  // namespace kv::test
