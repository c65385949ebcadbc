// A table whose header counts fewer records than the file holds, through the screens: the open
// says so naming the file, the add refuses to write over those records (the message names the
// file) and Reorganize/Sort recovers them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "maint/type_codes.h"
#include "platform/keys.h"
#include "store/file_access.h"
#include "store/reorganise.h"
#include "store/store_runtime.h"
#include "support/data_fixture.h"
#include "support/file_bytes.h"

namespace kv::test {
namespace {

using values::Value;

TEST(TableStateScreens, AHeaderCountSmallerThanTheRecordsRefusesTheAddAndReorganizeRecoversThem) {
  DataFixture f;
  f.add("types", {{{"mtype", Value("WP")}, {"tdesc", Value("Words")}},
                  {{"mtype", Value("DB")}, {"tdesc", Value("Data")}},
                  {{"mtype", Value("SS")}, {"tdesc", Value("Sheets")}},
                  {{"mtype", Value("GR")}, {"tdesc", Value("Graphs")}}});
  // Another program cut the header's count from 4 to 2; the index file still leads to 3 and 4.
  const std::filesystem::path dbf = f.sh.folder.path() / "types.dbf";
  std::string bytes = readWhole(dbf);
  ASSERT_EQ(bytes[4], 4);
  bytes[4] = 2;
  writeWhole(dbf, bytes);
  EXPECT_EQ(f.rows("types", {"mtype", "tdesc"}), (std::vector<std::string>{"WP|Words", "DB|Data"}));

  f.keys().press(key::Enter).type("New type").press(key::Enter).press('A');
  ASSERT_TRUE(f.runScreen([] { (void)maint::ETYPES(maint::EditMode::Add, std::string("NW")); }));
  // Refused, with a message naming the file; nothing was written over records 3 and 4.
  const std::string message = store::st().lastError;
  EXPECT_NE(message.find("types.dbf holds 2 records past the record count in its header"), std::string::npos)
      << message;
  EXPECT_NE(message.find("Reorganize/Sort"), std::string::npos) << message;
  EXPECT_TRUE(f.saw("past the record count")) << "the message is shown";
  EXPECT_EQ(readWhole(dbf), bytes);

  store::FSORT();
  store::closeAllTables();
  EXPECT_EQ(f.rows("types", {"mtype", "tdesc"}),
            (std::vector<std::string>{"WP|Words", "DB|Data", "SS|Sheets", "GR|Graphs"}));
  // The add now goes through, and the index file leads to every record.
  f.keys().press(key::Enter).type("New type").press(key::Enter).press('A');
  ASSERT_TRUE(f.runScreen([] { (void)maint::ETYPES(maint::EditMode::Add, std::string("NW")); }));
  store::closeAllTables();
  OtherStation reader(f);
  table::WorkArea* a = reader.open("types", false, {"types01"});
  ASSERT_TRUE(a);
  EXPECT_EQ(shownRows(*a, {"mtype"}), (std::vector<std::string>{"DB", "GR", "NW", "SS", "WP"}));
  ASSERT_TRUE(a->seek("GR"));
  EXPECT_TRUE(a->found());
}

}  // namespace
}  // namespace kv::test
