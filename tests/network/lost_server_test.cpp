// A station that loses the file server loses nothing. Its link is cut past the server's timeout
// (5 s in the lab), the server frees its record lock and a station beside the server changes that
// record; the change the cut station then stores, while the link is still down or after it came
// back, fails with a message naming the table, and nothing of it reaches the file. Once the link
// is back the station opens the table again and goes on; the other station's change stands and
// the index equals a fresh build.
#include <gtest/gtest.h>

#include <string>

#include "network/network_lab.h"
#include "platform/file.h"
#include "support/sharing_runs.h"
#include "table/engine.h"
#include "table/table_test_util.h"

namespace kv::test {
namespace {

using table::Engine;
using table::OpenOptions;
using table::Status;
using table::WorkArea;
using values::Value;

const table::FieldList kFields = {{"code", 'C', 8, 0}, {"qty", 'N', 6, 0}};
const std::vector<table::IndexSpec> kIndexes = {{"stock1", "UPPER(code)"}};

OpenOptions sharedUse() { return test::sharedUse(kIndexes); }

enum class StoredWhen { WhileTheLinkIsDown, AfterTheLinkCameBack };

class LostServer : public NetworkTest, public ::testing::WithParamInterface<StoredWhen> {};

TEST_P(LostServer, TheChangeFailsNamingTheTableAndTheStationGoesOn) {
  const NetworkLab& lab = this->lab();
  ShareFolder share(lab);
  const std::string cutSide = share.on(lab.station(1)) + "/stock";
  const std::string nearSide = share.on(lab.near()) + "/stock";
  {
    Engine setup(platform::posixFileSystem());
    WorkArea* a = nullptr;
    KV_OK(setup.create(nearSide, kFields));
    KV_OK(setup.open(nearSide, OpenOptions{false, false, kIndexes, {}}, &a));
    for (const char* code : {"A1", "B2", "C3"}) KV_OK(a->appendRecord({{"code", Value(code)}, {"qty", Value(1)}}));
  }
  Engine cutEngine(platform::posixFileSystem()), nearEngine(platform::posixFileSystem());
  WorkArea *station = nullptr, *other = nullptr;
  KV_OK(cutEngine.open(cutSide, sharedUse(), &station));
  KV_OK(nearEngine.open(nearSide, sharedUse(), &other));

  // The station edits record 2 under its lock: a new key and quantity, not yet stored.
  KV_OK(station->goTo(2));
  KV_OK(station->lockRecord());
  KV_OK(station->put("code", Value("LOST")));
  KV_OK(station->put("qty", Value(99)));
  Status stored;
  {
    LinkCut cut(lab);
    ASSERT_TRUE(cut.cut());
    if (GetParam() == StoredWhen::WhileTheLinkIsDown) stored = station->write();  // ends at the timeout
    // The server gives the cut station up and frees its lock; the other station takes the record.
    KV_OK(other->goTo(2));
    KV_OK(untilFree([&] { return other->lockRecord(); }));
    KV_OK(other->put("qty", Value(7)));
    KV_OK(other->write());
    KV_OK(other->unlockRecord());
  }
  if (GetParam() == StoredWhen::AfterTheLinkCameBack) stored = station->write();
  EXPECT_EQ(stored.code(), Status::Code::IoError);
  EXPECT_EQ(stored.message(),
            "table " + cutSide + ".dbf: " + std::string(platform::kServerLost) + "; the change was not stored");

  // Its open went with its locks: locking the record again says so too.
  (void)station->unlockRecord();
  EXPECT_EQ(station->lockRecord().message(), "table " + cutSide + ".dbf: " + std::string(platform::kServerLost));

  // The station goes on: it opens the table again and changes another record.
  (void)cutEngine.close("stock");
  KV_OK(cutEngine.open(cutSide, sharedUse(), &station));
  KV_OK(station->goTo(2));
  EXPECT_EQ(station->value("qty"), Value(7.0));  // the other station's change stands
  KV_OK(station->goTo(3));
  KV_OK(untilFree([&] { return station->lockRecord(); }));
  KV_OK(station->put("qty", Value(3)));
  KV_OK(station->write());
  KV_OK(station->unlockRecord());
  KV_OK(cutEngine.close("stock"));
  KV_OK(nearEngine.close("stock"));

  // Every record whole, none of the lost change, and an index that equals a fresh build.
  Engine check(platform::posixFileSystem());
  WorkArea* a = nullptr;
  KV_OK(check.open(nearSide, OpenOptions{false, false, kIndexes, {}}, &a));
  std::vector<std::string> rows;
  for (std::uint32_t r = 1; r <= 3; ++r) {
    KV_OK(a->goTo(r));
    rows.push_back(a->value("code").text() + "|" + std::to_string(static_cast<int>(a->value("qty").number())));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"A1      |1", "B2      |7", "C3      |3"}));
  expectIndexEqualsAFreshBuild(*a, 3);
}

INSTANTIATE_TEST_SUITE_P(Network, LostServer,
                         ::testing::Values(StoredWhen::WhileTheLinkIsDown, StoredWhen::AfterTheLinkCameBack),
                         [](const auto& info) {
                           return info.param == StoredWhen::WhileTheLinkIsDown ? "WhileTheLinkIsDown"
                                                                               : "AfterTheLinkCameBack";
                         });

}  // namespace
}  // namespace kv::test
