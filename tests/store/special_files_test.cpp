// A folder, a device or a pipe where a table, memo or index file should be: the screens' open is
// refused at once with a message naming it (a pipe opened for reading would wait for a writer
// for ever), and Reorganize/Sort neither hangs on it nor builds a file over it.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/reorganise.h"
#include "store_fixture.h"
#include "support/special_files.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
using namespace kv::store;

TEST(SpecialFilesTest, RefusedByNameAtATablesMemosOrIndexsPlaceAndLeftAsTheyAre) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  for (const char* file : {"softwre.dbf", "softwre.dbt", "softwre0.kvx"}) {
    for (const SpecialKind& kind : kSpecialKinds) {
      SCOPED_TRACE(std::string(kind.name) + " at " + file);
      StoreFixture f;
      KOVAC();
      const fs::path place = f.sh.folder.path() / file;
      fs::remove(place);
      kind.make(place.string());
      {
        OwnerScope scope("SOFTWRE");
        (void)ZOF("softwre", {"softwre0", "softwre1"});
        EXPECT_NE(st().lastError.find(file), std::string::npos) << st().lastError;
        EXPECT_NE(st().lastError.find(kind.message), std::string::npos) << st().lastError;
        EXPECT_TRUE(f.saw(file));
      }
      FSORT();  // stops at this table and goes on with the others
      EXPECT_EQ(fs::symlink_status(place).type(), kind.type);
      EXPECT_FALSE(fs::exists(place.string() + ".new"));
      EXPECT_TRUE(fs::is_regular_file(f.sh.folder.path() / "system01.kvx"));
      EXPECT_TRUE(engine().aliases().empty());
    }
  }
}

}  // namespace
}  // namespace kv::test
