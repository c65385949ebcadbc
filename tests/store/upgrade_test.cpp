/*
 * Checks that ZUPSTRUC gives an existing table a new structure and carries over the values that
 * still fit, and that KOVAC brings tables that differ from the catalogue into line. The direct
 * tests create an old table, fill it through another station, describe the wanted fields in
 * workFile(0) and then call ZUPSTRUC with that description. Results are mostly read back through a
 * fresh station.
 */
#include <gtest/gtest.h>

#include "store/catalogue.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/upgrade.h"
#include "store/work_files.h"
#include "store_fixture.h"

namespace kv::test {
namespace {

using namespace kv::store;
using table::FieldDef;
using values::Value;

// Writes the structure description table TEMP for fields.
void describe(const table::FieldList& fields) {
  ASSERT_TRUE(createTable(workFile(0), structureFields()));
  OwnerScope scope("TEST");
  // appendDescription is given only the fields, so the description table has to be open before it
  // runs.
  ASSERT_TRUE(ZOFE(workFile(0)));
  appendDescription(fields);
}

// One field's passage through an upgrade: its definition before and after, and the value written
// under the old one.
struct Carry {
  FieldDef from;
  FieldDef to;
  Value stored;
  std::string expected;  // the new field's value read back as text ("" blank)
};

TEST(UpgradeTest, CarriesTheFieldsThatStillFit) {
  // For numbers the integer width decides, not the value: width less decimals less the point. N
  // 9,2 has 9-2-1 = 6 places and N 7,2 has 4, so 1234.56 is dropped although it would fit; N 6,2
  // has 3 and is carried. Without decimals there is no point to subtract, so N 5,0 has 5.
  const Carry cases[] = {
      {{"WIDER", 'C', 10}, {"WIDER", 'C', 15}, Value("ABCDEFGHIJ"), "ABCDEFGHIJ"},
      {{"NARROWER", 'C', 10}, {"NARROWER", 'C', 4}, Value("ABCDEFGHIJ"), "ABCD"},
      {{"SCOST", 'N', 9, 2}, {"SCOST", 'N', 7, 2}, Value(1234.56), "0"},  // integer width 6 > 4
      {{"SCOST2", 'N', 6, 2}, {"SCOST2", 'N', 7, 2}, Value(123.45), "123.45"},
      {{"WHOLE", 'N', 5, 0}, {"WHOLE", 'N', 7, 2}, Value(12345), "0"},  // integer width 5 > 4
      {{"GROWS", 'N', 7, 2}, {"GROWS", 'N', 9, 2}, Value(9999.99), "9999.99"},
      {{"BOUGHT", 'D', 8}, {"BOUGHT", 'D', 8}, Value(values::Date::fromJulian(2461000)), "2461000"},
      {{"FLAG", 'L', 1}, {"FLAG", 'L', 1}, Value(true), "T"},
      {{"COMMENTS", 'M', 10},
       {"COMMENTS", 'M', 10},
       Value("a memo text\r\nof two lines"),
       "a memo text\r\nof two lines"},
      {{"RETYPED", 'C', 5}, {"RETYPED", 'N', 5}, Value("12"), "0"},
      {{"DESCRIPT", 'C', 10}, {"DESC", 'C', 10}, Value("prefix"), ""},  // names must match whole
  };
  StoreFixture f;
  table::FieldList oldFields{{"DROPPED", 'C', 5}}, newFields;
  for (const Carry& c : cases) {
    oldFields.push_back(c.from);
    newFields.push_back(c.to);
  }
  // DROPPED leads the old table and ADDED stands third in the new one, so WIDER moves from second
  // place to first while SCOST stays fourth. Fields therefore have to be matched by name, not by
  // position.
  newFields.insert(newFields.begin() + 2, FieldDef{"ADDED", 'C', 6});
  ASSERT_TRUE(createTable("item", oldFields));
  {
    OtherStation writer;
    table::WorkArea* a = writer.open("item", false);
    for (int copy = 0; copy < 3; ++copy) {
      ASSERT_TRUE(a->appendBlank());
      ASSERT_TRUE(a->put("DROPPED", Value("gone")));
      for (const Carry& c : cases) ASSERT_TRUE(a->put(c.from.name, c.stored)) << c.from.name;
      ASSERT_TRUE(a->write());
    }
    // Of the three identical records the middle one is deleted, which leaves two to compare.
    ASSERT_TRUE(a->goTo(2));
    ASSERT_TRUE(a->markDeleted());
  }
  describe(newFields);
  ZUPSTRUC("item", workFile(0));

  {
    OtherStation reader;
    table::WorkArea* a = reader.open("item", false);
    EXPECT_EQ(a->fields(), newFields);
    std::uint32_t count = 0;
    ASSERT_TRUE(a->recordCount(&count));
    EXPECT_EQ(count, 2u);  // the deleted record is gone
  }
  // ADDED comes first and is blank, so a row starts with an empty text and then "|", just as the
  // joined expectation below does.
  std::vector<std::string> names{"ADDED"};
  for (const Carry& c : cases) names.push_back(c.to.name);
  auto rows = f.rows("item", names);
  ASSERT_EQ(rows.size(), 2u);
  std::string expected;
  for (const Carry& c : cases) expected += "|" + c.expected;
  EXPECT_EQ(rows[0], expected);
  EXPECT_EQ(rows[1], expected);
  for (int n = 1; n <= 3; ++n)
    for (const char* ext : {".dbf", ".dbt", ".DBF", ".DBT"}) EXPECT_FALSE(f.exists(workFile(n) + ext)) << n << ext;
  EXPECT_TRUE(f.saw("  Updating file structure and record contents of file item"));
  EXPECT_TRUE(engine().aliases().empty());
}

TEST(UpgradeTest, NothingCarriedLeavesTheTableEmpty) {
  StoreFixture f;
  ASSERT_TRUE(createTable("item", {{"CODE", 'C', 5}, {"PRICE", 'N', 9, 2}}));
  appendRecords("item", "CODE", {"X"});
  // No field survives: CODE changes type, PRICE shrinks from 6 integer places to 4, and NAME has
  // no predecessor. The record is then left out altogether instead of being kept as a blank one.
  describe({{"CODE", 'N', 5}, {"PRICE", 'N', 7, 2}, {"NAME", 'C', 10}});
  ZUPSTRUC("item", workFile(0));
  EXPECT_EQ(f.visibleCount("item"), 0u);
  OtherStation reader;
  EXPECT_EQ(reader.open("item", false)->fields().size(), 3u);
}

TEST(UpgradeTest, SoftwareCostFollowsTheIntegerWidthRule) {
  // scost N 9,2 -> N 7,2 loses its values; N 6,2 keeps them.
  for (int oldWidth : {9, 6}) {
    SCOPED_TRACE(oldWidth);
    StoreFixture f;
    table::FieldList old = findTable("softwre")->fields;
    // The index is used unchecked, so scost must exist in the catalogue. Width 9 gives 6 integer
    // places and width 6 gives 3, against the 4 of the new field.
    old[static_cast<std::size_t>(table::findField(old, "scost"))].width = oldWidth;
    ASSERT_TRUE(createTable("softwre", old));
    {
      OtherStation writer;
      table::WorkArea* a = writer.open("softwre", false);
      ASSERT_TRUE(a->appendBlank());
      ASSERT_TRUE(a->put("sys_no", Value("PC-1")));
      ASSERT_TRUE(a->put("scost", Value(123.45)));
      ASSERT_TRUE(a->write());
    }
    // No description is written here: KOVAC itself has to notice the differing structure and
    // upgrade the table.
    KOVAC();
    EXPECT_EQ(f.rows("softwre", {"sys_no", "scost"}),
              std::vector<std::string>{oldWidth == 9 ? "PC-1|0" : "PC-1|123.45"});
    OtherStation reader;
    table::WorkArea* a = reader.open("softwre", false);
    EXPECT_EQ(a->fields(), findTable("softwre")->fields);
  }
}

TEST(UpgradeTest, WidenedKeyFieldGetsItsIndexAtTheNewWidth) {
  StoreFixture f;
  table::FieldList old = findTable("system")->fields;
  // Relies on sys_no being the first field of the catalogue's system table.
  old[0].width = 10;  // sys_no
  ASSERT_TRUE(createTable("system", old));
  {
    OtherStation writer;
    table::OpenOptions options;
    // Builds the index file while sys_no is still 10 wide, so an outdated one exists before the
    // upgrade.
    options.indexes = {{"system01", "UPPER(sys_no)"}};
    table::WorkArea* a = nullptr;
    ASSERT_TRUE(writer.engine.open("system", options, &a));
    ASSERT_TRUE(a->appendBlank());
    ASSERT_TRUE(a->put("sys_no", Value("PC-1")));
    ASSERT_TRUE(a->write());
  }
  KOVAC();
  EXPECT_EQ(st().lastError, "");
  OtherStation reader;
  table::OpenOptions options;
  options.indexes = {{"system01", ""}};  // as the file holds it
  table::WorkArea* a = nullptr;
  ASSERT_TRUE(reader.engine.open("system", options, &a));
  // The key width comes from the index file itself; 10 here would mean that the old index had
  // survived the upgrade.
  EXPECT_EQ(a->index(0).keyWidth(), 15);
  ASSERT_TRUE(a->seek("PC-1"));
  EXPECT_TRUE(a->found());
}

TEST(UpgradeTest, DamagedTableIsReportedAndLeftAsItIs) {
  StoreFixture f;
  ASSERT_TRUE(createTable("item", {{"CODE", 'C', 5}}));
  appendRecords("item", "CODE", {"X"});
  // The header promises more records than the file holds.
  std::string bytes = f.sh.readFile("item.dbf");
  // Sets the low byte of the record count in the dBASE header, so the file claims 50 records but
  // holds one.
  bytes[4] = 50;
  f.sh.writeFile("item.dbf", bytes);
  describe({{"CODE", 'C', 8}});
  ZUPSTRUC("item", workFile(0));
  EXPECT_EQ(f.sh.readFile("item.dbf"), bytes);
  EXPECT_NE(st().lastError.find("item.dbf"), std::string::npos) << st().lastError;
  EXPECT_TRUE(f.saw("item.dbf"));
  EXPECT_TRUE(engine().aliases().empty());
}

}  // namespace
}  // namespace kv::test
