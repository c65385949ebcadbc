// Whole-table operations: copy, sort, append from another table, pack, zap and replacement.
#include <filesystem>

#include "table/table_replace.h"
#include "table_test_util.h"

namespace kv::table {
namespace {

using test::TempDir;
using values::Value;

// One engine on a folder of its own for each test. Members are destroyed in reverse order, so the
// engine goes before the folder that holds its tables.
struct Ops {
  TempDir dir;
  Engine engine{platform::posixFileSystem()};

  // Creates the table, opens it with the given options and writes the rows through the work area.
  // Row values go to fields by position from 0, so they must follow the field list. The table
  // stays open: the returned area serves the test until it is closed. The checks are EXPECT
  // because gtest's ASSERT macros need a function that returns void.
  WorkArea* make(const std::string& name, const FieldList& fields, const std::vector<std::vector<Value>>& rows,
                 OpenOptions o = {}) {
    EXPECT_TRUE(engine.create(dir.file(name), fields).isOk());
    WorkArea* a = nullptr;
    Status s = engine.open(dir.file(name), o, &a);
    EXPECT_TRUE(s.isOk()) << s.message();
    for (const auto& row : rows) {
      EXPECT_TRUE(a->appendBlank().isOk());
      for (std::size_t i = 0; i < row.size(); ++i) EXPECT_TRUE(a->put(static_cast<int>(i), row[i]).isOk());
      EXPECT_TRUE(a->write().isOk());
    }
    return a;
  }
  // The values of one field over the visible records in the area's order.
  std::vector<Value> column(WorkArea* a, const char* field) {
    std::vector<Value> out;
    // The walk moves the area's cursor and leaves it at the end of the table, so a test that needs
    // a current record must position again afterwards.
    EXPECT_TRUE(a->goTop().isOk());
    while (!a->eof()) {
      out.push_back(a->value(field));
      EXPECT_TRUE(a->skip().isOk());
    }
    return out;
  }
};

// Code is 6 wide and text reads back padded to the field width, which is why the expected values
// below carry trailing spaces ("beta  ").
const FieldList kItems = {{"code", 'C', 6, 0}, {"price", 'N', 7, 2}, {"notes", 'M', 10, 0}};

TEST(TableOps, SortIsAscendingCaseBlindAndStableAndHidesDeleted) {
  Ops t;
  WorkArea* a = t.make(
      "items", kItems,
      {{"beta", 2.0, "m1"}, {"Alpha", 5.0, "m2"}, {"alpha", 1.0, "m3"}, {"BETA", 1.0, "m4"}, {"gone", 0.0, "m5"}});
  // Record numbers count from 1, so 5 is the row "gone".
  KV_OK(a->goTo(5));
  KV_OK(a->markDeleted());
  KV_OK(t.engine.sortTo(*a, t.dir.file("sorted"), {"code"}));
  WorkArea* s = nullptr;
  KV_OK(t.engine.open(t.dir.file("sorted"), {}, &s));
  // Ignoring case there are two pairs of equal keys. Each pair keeps its record order: "Alpha"
  // (record 2) before "alpha" (3), "beta" (1) before "BETA" (4).
  EXPECT_EQ(t.column(s, "code"), (std::vector<Value>{"Alpha ", "alpha ", "beta  ", "BETA  "}));
  EXPECT_EQ(t.column(s, "notes"), (std::vector<Value>{"m2", "m3", "m1", "m4"}));
  // The second sort writes to the same path, so the first result is closed before its file is
  // replaced.
  KV_OK(t.engine.close("sorted"));
  KV_OK(t.engine.sortTo(*a, t.dir.file("sorted"), {"price", "code"}));
  KV_OK(t.engine.open(t.dir.file("sorted"), {}, &s));
  // The second field decides only between equal prices: alpha and BETA both cost 1.0 and go by
  // code, then beta at 2.0 and Alpha at 5.0.
  EXPECT_EQ(t.column(s, "code"), (std::vector<Value>{"alpha ", "BETA  ", "beta  ", "Alpha "}));
  EXPECT_EQ(t.engine.sortTo(*a, t.dir.file("x"), {"nosuch"}).code(), Status::Code::Invalid);
}

TEST(TableOps, CopyKeepsOrderMemosAndDropsDeleted) {
  Ops t;
  OpenOptions o;
  o.indexes = {{"items1", "UPPER(code)"}};
  WorkArea* a = t.make("items", kItems, {{"c", 1.0, "three"}, {"a", 2.0, "one"}, {"b", 3.0, ""}}, o);
  KV_OK(a->goTo(1));
  KV_OK(a->markDeleted());
  KV_OK(t.engine.copyTo(*a, t.dir.file("copy")));
  WorkArea* c = nullptr;
  KV_OK(t.engine.open(t.dir.file("copy"), {}, &c));
  EXPECT_EQ(t.column(c, "code"), (std::vector<Value>{"a     ", "b     "}));
  EXPECT_EQ(t.column(c, "notes"), (std::vector<Value>{"one", ""}));
  // The list both picks the fields and sets their order in the new table; notes is left out, and
  // the names come back in upper case.
  KV_OK(t.engine.copyStructure(*a, t.dir.file("shape"), {"price", "code"}));
  WorkArea* s = nullptr;
  KV_OK(t.engine.open(t.dir.file("shape"), {}, &s));
  EXPECT_EQ(s->fields(), (FieldList{{"PRICE", 'N', 7, 2}, {"CODE", 'C', 6, 0}}));
  // Starts at a value other than 0, so that the check passes only if recordCount really stores its
  // result.
  std::uint32_t n = 9;
  KV_OK(s->recordCount(&n));
  EXPECT_EQ(n, 0u);
}

TEST(TableOps, CarryRuleForNumericFields) {
  struct Case {
    FieldDef from, to;
    bool carries;
  };
  // Between N fields the integer width decides: the width, less the decimals and the point if
  // there are any. N 9,2 has 9 - 2 - 1 = 6 and N 7,2 has 4, while N 4,0 has all 4. Text carries
  // into a narrower text field, but not into a number.
  const Case cases[] = {
      {{"S", 'N', 9, 2}, {"S", 'N', 7, 2}, false},  // integer width 6 > 4
      {{"S", 'N', 6, 2}, {"S", 'N', 7, 2}, true},
      {{"S", 'N', 7, 2}, {"S", 'N', 4, 0}, true},  // 4 <= 4: decimals are rounded away
      {{"S", 'N', 5, 0}, {"S", 'N', 4, 0}, false},
      {{"S", 'C', 20, 0}, {"S", 'C', 5, 0}, true},
      {{"S", 'C', 5, 0}, {"S", 'N', 5, 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(carriesOver(c.from, c.to), c.carries) << c.from.width << "," << c.from.decimals << " -> " << c.to.width;
}

TEST(TableOps, AppendFromMatchesFieldsByName) {
  Ops t;
  const FieldList oldFields = {{"name", 'C', 12, 0},   {"cost", 'N', 9, 2}, {"qty", 'N', 6, 2},
                               {"dropped", 'C', 3, 0}, {"kind", 'C', 1, 0}, {"notes", 'M', 10, 0}};
  WorkArea* src = t.make("old", oldFields,
                         {{"long name here", 1234.56, 12.5, "x", "Y", "memo one"},
                          {"deleted", 1.0, 1.0, "y", "N", "gone"},
                          {"short", 12.0, 99.99, "z", "N", ""}});
  KV_OK(src->goTo(2));
  KV_OK(src->markDeleted());
  KV_OK(t.engine.close("old"));
  // Same names in another order, with changed types and widths: "dropped" has no target here and
  // "added" has no source, so it stays blank.
  const FieldList newFields = {{"kind", 'L', 1, 0}, {"name", 'C', 5, 0},   {"cost", 'N', 7, 2},
                               {"qty", 'N', 7, 2},  {"notes", 'M', 10, 0}, {"added", 'C', 4, 0}};
  OpenOptions o;
  o.indexes = {{"new1", "UPPER(name)"}};
  WorkArea* dst = t.make("new", newFields, {}, o);
  KV_OK(t.engine.appendFrom(*dst, t.dir.file("old")));
  // The area is left on the last record appended; the deleted source record was not counted.
  EXPECT_EQ(dst->recno(), 2u);
  KV_OK(dst->setOrder(0));
  EXPECT_EQ(t.column(dst, "name"), (std::vector<Value>{"long ", "short"}));
  // The field definitions decide, not the values: 12.00 would fit but is not carried either.
  EXPECT_EQ(t.column(dst, "cost"), (std::vector<Value>{0.0, 0.0}));  // N 9,2 does not fit N 7,2
  EXPECT_EQ(t.column(dst, "qty"), (std::vector<Value>{12.5, 99.99}));
  EXPECT_EQ(t.column(dst, "kind"), (std::vector<Value>{false, false}));  // C -> L not carried
  EXPECT_EQ(t.column(dst, "notes"), (std::vector<Value>{"memo one", ""}));
  EXPECT_EQ(t.column(dst, "added"), (std::vector<Value>{"    ", "    "}));
  // Finding the key through the index shows that appendFrom also entered its records there.
  KV_OK(dst->setOrder(1));
  KV_OK(dst->seek("SHORT"));
  EXPECT_TRUE(dst->found());

  // With asterisks every N value is written; too wide ones read back as 0.
  KV_OK(t.engine.zap(*dst));
  KV_OK(t.engine.appendFrom(*dst, t.dir.file("old"), NumericFit::Asterisks));
  KV_OK(dst->setOrder(0));
  // 1234.56 takes exactly the 7 characters of N 7,2, so both values survive here.
  EXPECT_EQ(t.column(dst, "cost"), (std::vector<Value>{1234.56, 12.0}));
}

TEST(TableOps, PackRemovesDeletedKeepsOrderAndRebuildsIndexes) {
  Ops t;
  OpenOptions o;
  o.indexes = {{"items1", "UPPER(code)"}};
  WorkArea* a = t.make("items", kItems,
                       {{"d", 1.0, "m-d"}, {"x", 2.0, "m-x"}, {"b", 3.0, "m-b"}, {"y", 4.0, "m-y"}, {"a", 5.0, ""}}, o);
  for (std::uint32_t r : {2u, 4u}) {
    KV_OK(a->goTo(r));
    KV_OK(a->markDeleted());
  }
  // Taken while the texts of the two deleted records are still in the memo file; pack must leave a
  // smaller one.
  std::uintmax_t memoBefore = std::filesystem::file_size(t.dir.file("items.dbt"));
  KV_OK(t.engine.pack(*a));
  std::uint32_t n = 0;
  KV_OK(a->recordCount(&n));
  EXPECT_EQ(n, 3u);
  KV_OK(a->setOrder(0));
  // The same area is used on after the pack: order 0 gives the remaining records as they were
  // entered, order 1 gives them by key.
  EXPECT_EQ(t.column(a, "code"), (std::vector<Value>{"d     ", "b     ", "a     "}));
  EXPECT_EQ(t.column(a, "notes"), (std::vector<Value>{"m-d", "m-b", ""}));
  KV_OK(a->setOrder(1));
  EXPECT_EQ(t.column(a, "code"), (std::vector<Value>{"a     ", "b     ", "d     "}));
  EXPECT_LT(std::filesystem::file_size(t.dir.file("items.dbt")), memoBefore);
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("items.new.dbf")));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("items.kvj")));
  // Appending after a pack goes on from the new count.
  KV_OK(a->appendBlank());
  EXPECT_EQ(a->recno(), 4u);

  KV_OK(t.engine.zap(*a));
  KV_OK(a->recordCount(&n));
  EXPECT_EQ(n, 0u);
  KV_OK(a->goTop());
  EXPECT_TRUE(a->eof());

  // Shared use cannot pack.
  KV_OK(t.engine.close("items"));
  OpenOptions shared;
  shared.shared = true;
  KV_OK(t.engine.open(t.dir.file("items"), shared, &a));
  // Invalid rather than Busy: the way the table was opened rules pack out, with no other station
  // involved.
  EXPECT_EQ(t.engine.pack(*a).code(), Status::Code::Invalid);
}

TEST(TableOps, SortInPlaceAndReplaceByAnotherStructure) {
  Ops t;
  OpenOptions o;
  o.indexes = {{"items1", "UPPER(code)"}};
  WorkArea* a = t.make("items", kItems, {{"b", 1.0, "mb"}, {"c", 2.0, "mc"}, {"a", 3.0, "ma"}}, o);
  KV_OK(t.engine.sortInPlace(*a, {"code"}));
  KV_OK(a->setOrder(0));
  // Order 0 is record order, so the records themselves have moved, and each memo text went with
  // its record.
  EXPECT_EQ(t.column(a, "notes"), (std::vector<Value>{"ma", "mb", "mc"}));

  // Replace by a table without memo: the old memo file goes away with it.
  KV_OK(t.engine.create(t.dir.file("upgraded"), {{"code", 'C', 3, 0}}));
  WorkArea* u = nullptr;
  KV_OK(t.engine.open(t.dir.file("upgraded"), {}, &u));
  KV_OK(t.engine.appendFrom(*u, t.dir.file("items")));
  // Closed before the swap, because replaceTable takes the file itself and leaves nothing under
  // the old name.
  KV_OK(t.engine.close("upgraded"));
  KV_OK(t.engine.replaceTable(*a, t.dir.file("upgraded")));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("upgraded.dbf")));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("items.dbt")));
  // The area opened on the old table stays usable and now shows the new structure.
  EXPECT_EQ(a->fields(), (FieldList{{"CODE", 'C', 3, 0}}));
  EXPECT_EQ(a->index(0).keyWidth(), 3);  // the rebuilt index follows the new structure
  KV_OK(a->setOrder(1));
  EXPECT_EQ(t.column(a, "code"), (std::vector<Value>{"a  ", "b  ", "c  "}));
}

// A replacement cut off after its plan was written is finished by the next open; one cut off
// before leaves the old table.
TEST(TableOps, InterruptedReplacementIsFinishedOnOpen) {
  Ops t;
  t.make("items", kItems, {{"old", 1.0, "old memo"}});
  // Both tables are closed before their files are renamed by hand below.
  t.engine.closeAll();
  t.make("items.new", kItems, {{"new", 2.0, "new memo"}, {"new2", 3.0, "second"}});
  t.engine.closeAll();
  // Plan written, the .dbt already moved, the .dbf not yet.
  test::writeWhole(t.dir.file("items.kvj"), "kvj1\nR\titems.new.dbt\titems.dbt\nR\titems.new.dbf\titems.dbf\n");
  // The first step of the plan now has no source file left, so the open has to accept it as done
  // and go on with the second.
  std::filesystem::rename(t.dir.file("items.new.dbt"), t.dir.file("items.dbt"));
  WorkArea* a = nullptr;
  KV_OK(t.engine.open(t.dir.file("items"), {}, &a));
  // Both texts come out right only if the new records are paired with the new memo file.
  EXPECT_EQ(t.column(a, "notes"), (std::vector<Value>{"new memo", "second"}));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("items.kvj")));
  t.engine.closeAll();
  // A plan that never got its name is dropped.
  test::writeWhole(t.dir.file("items.kvj.tmp"), "kvj1\nR\tother.dbf\titems.dbf\n");
  KV_OK(t.engine.open(t.dir.file("items"), {}, &a));
  // The plan counts only under its final name: the step in the .tmp file is not carried out and
  // the table keeps its records.
  EXPECT_EQ(t.column(a, "code"), (std::vector<Value>{"new   ", "new2  "}));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("items.kvj.tmp")));
}

}  // namespace
}  // namespace kv::table
