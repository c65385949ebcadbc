#include <gtest/gtest.h>

#include <functional>

#include "screen/draw.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/reorganise.h"
#include "store_fixture.h"

namespace kv::test {
namespace {

using namespace kv::store;
using values::Value;

// A damaged file: the open is refused with a message naming the file, the bytes stay as they are.
TEST(DamagedFilesTest, ReportedByNameAndLeftAsTheyAre) {
  struct Case {
    const char* name;
    const char* file;  // the file that is damaged and must be named
    std::function<std::string(std::string)> damage;
  };
  const Case cases[] = {
      {"truncated table", "softwre.dbf", [](std::string b) { return b.substr(0, b.size() - 200); }},
      {"header count past the end", "softwre.dbf",
       [](std::string b) {
         b[5] = 9;
         return b;
       }},
      {"header shorter than a descriptor", "softwre.dbf", [](std::string b) { return b.substr(0, 40); }},
      {"memo file cut off", "softwre.dbt", [](std::string b) { return b.substr(0, 100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    KOVAC();
    {
      OtherStation writer;
      table::WorkArea* a = writer.open("softwre", false);
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(a->appendBlank());
        ASSERT_TRUE(a->put("prodname", Value("P" + std::to_string(i))));
        ASSERT_TRUE(a->put("comments", Value(std::string(600, 'm'))));
        ASSERT_TRUE(a->write());
      }
    }
    const std::string damaged = c.damage(f.sh.readFile(c.file));
    f.sh.writeFile(c.file, damaged);
    {
      OwnerScope scope("SOFTWRE");
      ZOF("softwre");  // natural order: the writer above kept no index up to date
      if (engine().isOpen("SOFTWRE")) {
        // The table itself opened: the damage shows when the memo text is read.
        table::WorkArea* a = currentArea();
        values::Value memo;
        ASSERT_FALSE(a->eof());
        table::Status s = a->get("comments", &memo);
        EXPECT_FALSE(s);
        EXPECT_NE(s.message().find(c.file), std::string::npos) << s.message();
      } else {
        EXPECT_NE(st().lastError.find(c.file), std::string::npos) << st().lastError;
        EXPECT_TRUE(f.saw(c.file));
      }
    }
    FSORT();  // reorganising a damaged table stops at the damage and leaves the file alone
    EXPECT_EQ(f.sh.readFile(c.file), damaged);
    EXPECT_TRUE(engine().aliases().empty());
  }
}

TEST(DamagedFilesTest, DamagedIndexFileIsRebuiltFromItsTable) {
  StoreFixture f;
  KOVAC();
  appendRecords("system", "sys_no", {"B", "A"});
  f.sh.writeFile("system01.kvx", "not an index file");
  OwnerScope scope("SYSTEM");
  ZOF("system", {"system01"});
  ASSERT_TRUE(engine().isOpen("SYSTEM"));
  EXPECT_EQ(screen::trimRight(currentArea()->value("sys_no").text()), "A");
}

}  // namespace
}  // namespace kv::test
