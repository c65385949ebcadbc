// The edit screens' store on a station that lost the file server: the user is told, naming the
// table, that the change was not stored, and the record keeps what the other station stored
// meanwhile.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "maint/edit_support.h"
#include "network/network_lab.h"
#include "platform/file.h"
#include "platform/keys.h"
#include "screen/edit_copies.h"
#include "store/file_access.h"
#include "store/store_runtime.h"
#include "support/data_fixture.h"

namespace kv::test {
namespace {

using values::Value;

class LostServerScreens : public NetworkTest {};

// While it lives, new temporary folders (a fixture's inventory folder among them) are made in
// folder: the environment names where they go.
class TemporaryFoldersIn {
 public:
  explicit TemporaryFoldersIn(const std::string& folder) {
    if (const char* before = std::getenv("TMPDIR")) saved_ = before;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFoldersIn() {
    if (saved_) {
      ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TemporaryFoldersIn(const TemporaryFoldersIn&) = delete;
  TemporaryFoldersIn& operator=(const TemporaryFoldersIn&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST_F(LostServerScreens, AFormsChangeStoredAfterTheServerWasLostIsRefusedNamingTheTable) {
  const NetworkLab& lab = this->lab();
  ShareFolder share(lab);
  std::optional<DataFixture> f;
  {
    TemporaryFoldersIn onTheStationsMount(share.on(lab.station(1)));
    f.emplace();
  }
  f->networkMode();
  f->add("types", {{{"mtype", Value("WP")}, {"tdesc", Value("Words")}}});
  const std::string nearFolder = share.on(lab.near()) + "/" + f->sh.folder.path().filename().string();

  // The form stands on the record and holds its lock.
  store::ZOF("types", {"types01"});
  table::WorkArea* ours = store::area("types");
  ASSERT_TRUE(ours && ours->seek("WP") && ours->found());
  ASSERT_TRUE(ours->lockRecord());
  std::uint32_t rec = ours->recno();

  OtherStation other;
  table::WorkArea* theirs = other.open(nearFolder + "/types");
  ASSERT_TRUE(theirs && theirs->goTo(rec));
  {
    LinkCut cut(lab);
    ASSERT_TRUE(cut.cut());
    // The server frees the lock of the station it lost; the other station changes the record.
    ASSERT_TRUE(untilFree([&] { return theirs->lockRecord(); }));
    ASSERT_TRUE(theirs->put("tdesc", Value("Theirs")) && theirs->write() && theirs->unlockRecord());
  }

  screen::EditCopies edit;
  edit.set("mtype", Value("WP"));
  edit.set("tdesc", Value("Ours"));
  bool stored = true;
  f->keys().press(key::Enter).press(key::Enter);  // whatever the messages wait for
  (void)f->runScreen([&] { stored = maint::storeRecord(*ours, false, rec, {"mtype", "tdesc"}, edit); });
  EXPECT_FALSE(stored);
  EXPECT_EQ(store::st().lastError,
            "table types.dbf: " + std::string(platform::kServerLost) + "; the change was not stored");

  // Opened again, the table shows the other station's change, whole.
  store::closeAllTables();
  EXPECT_EQ(f->rows("types", {"mtype", "tdesc"}), (std::vector<std::string>{"WP|Theirs"}));
}

}  // namespace
}  // namespace kv::test
