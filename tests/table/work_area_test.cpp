// Moving through a table: natural and index order, deleted records hidden from every move,
// seeks, several indexes kept up to date, missing indexes rebuilt, relations.
#include <filesystem>

#include "table_test_util.h"

namespace kv::table {
namespace {

using test::TempDir;
using values::Value;

const FieldList kSoft = {{"sys_no", 'C', 6, 0}, {"prodname", 'C', 8, 0}, {"ptype", 'C', 3, 0}};
const std::vector<IndexSpec> kSoftIndexes = {{"soft0", "UPPER(sys_no)+UPPER(prodname)"},
                                             {"soft1", "UPPER(sys_no)+UPPER(ptype)"}};

struct Fixture {
  TempDir dir;
  Engine engine{platform::posixFileSystem()};
  WorkArea* a = nullptr;

  // rows: sys_no, prodname, ptype; the table is opened with both indexes.
  void make(const std::vector<std::array<const char*, 3>>& rows) {
    ASSERT_TRUE(engine.create(dir.file("soft"), kSoft).isOk());
    OpenOptions o;
    o.indexes = kSoftIndexes;
    Status s = engine.open(dir.file("soft"), o, &a);
    ASSERT_TRUE(s.isOk()) << s.message();
    for (const auto& r : rows) {
      ASSERT_TRUE(a->appendBlank().isOk());
      ASSERT_TRUE(a->put("sys_no", Value(r[0])).isOk());
      ASSERT_TRUE(a->put("prodname", Value(r[1])).isOk());
      ASSERT_TRUE(a->put("ptype", Value(r[2])).isOk());
      ASSERT_TRUE(a->write().isOk());
    }
  }
  // Record numbers visited from top to eof, and from bottom back to bof.
  std::vector<std::uint32_t> forward() {
    std::vector<std::uint32_t> out;
    EXPECT_TRUE(a->goTop().isOk());
    while (!a->eof()) {
      out.push_back(a->recno());
      EXPECT_TRUE(a->skip(1).isOk());
    }
    return out;
  }
  std::vector<std::uint32_t> backward() {
    std::vector<std::uint32_t> out;
    EXPECT_TRUE(a->goBottom().isOk());
    while (!a->eof()) {
      out.push_back(a->recno());
      EXPECT_TRUE(a->skip(-1).isOk());
      if (a->bof()) break;
    }
    return out;
  }
  void remove(std::uint32_t recno) {
    ASSERT_TRUE(a->goTo(recno).isOk());
    ASSERT_TRUE(a->markDeleted().isOk());
  }
};

using Recnos = std::vector<std::uint32_t>;

TEST(WorkArea, OrdersAndDeletedRecordsHiddenFromEveryMove) {
  Fixture f;
  f.make({{"S2", "word", "WP"}, {"s1", "calc", "SS"}, {"S1", "Apple", "ZZ"}, {"S3", "db", "DB"}, {"s1", "Zed", "AA"}});
  // index 1: sys_no+prodname in capitals; 2: sys_no+ptype; 0: record order.
  struct Case {
    int order;
    Recnos all, afterDeletes;
  };
  const Case cases[] = {
      {1, {3, 2, 5, 1, 4}, {2, 1}},
      {2, {5, 2, 3, 1, 4}, {2, 1}},
      {0, {1, 2, 3, 4, 5}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("order " + std::to_string(c.order));
    KV_OK(f.a->setOrder(c.order));
    EXPECT_EQ(f.forward(), c.all);
    Recnos rev(c.all.rbegin(), c.all.rend());
    EXPECT_EQ(f.backward(), rev);
  }
  for (std::uint32_t r : {3u, 5u, 4u}) f.remove(r);
  std::uint32_t visible = 0, physical = 0;
  KV_OK(f.a->visibleCount(&visible));
  KV_OK(f.a->recordCount(&physical));
  EXPECT_EQ(visible, 2u);
  EXPECT_EQ(physical, 5u);
  for (const auto& c : cases) {
    SCOPED_TRACE("order " + std::to_string(c.order) + " after deletes");
    KV_OK(f.a->setOrder(c.order));
    EXPECT_EQ(f.forward(), c.afterDeletes);
    Recnos rev(c.afterDeletes.rbegin(), c.afterDeletes.rend());
    EXPECT_EQ(f.backward(), rev);
    // skip(n) counts only visible records; running past either end.
    KV_OK(f.a->goTop());
    KV_OK(f.a->skip(2));
    EXPECT_TRUE(f.a->eof());
    KV_OK(f.a->skip(-1));
    EXPECT_EQ(f.a->recno(), c.afterDeletes.back());
    KV_OK(f.a->skip(-5));
    EXPECT_TRUE(f.a->bof());
    EXPECT_EQ(f.a->recno(), c.afterDeletes.front());
  }
  // Seeks pass over deleted records with the same key; recall brings one back.
  KV_OK(f.a->setOrder(1));
  KV_OK(f.a->seek("S1"));
  EXPECT_TRUE(f.a->found());
  EXPECT_EQ(f.a->recno(), 2u);
  KV_OK(f.a->seek("S3"));
  EXPECT_FALSE(f.a->found());
  EXPECT_TRUE(f.a->eof());
  KV_OK(f.a->goTo(3));
  EXPECT_TRUE(f.a->deleted());
  KV_OK(f.a->recall());
  KV_OK(f.a->seek("S1"));
  EXPECT_EQ(f.a->recno(), 3u);
}

TEST(WorkArea, SeekModes) {
  Fixture f;
  f.make({{"AB", "x", ""}, {"ABC", "y", ""}, {"B", "z", ""}});
  struct Case {
    const char* key;
    SeekMode mode;
    bool found;
    std::uint32_t recno;  // 0: eof
  };
  // keys are sys_no padded to 6 then prodname: "AB    X       ", "ABC   Y       ", "B     Z       "
  const Case cases[] = {
      {"AB", SeekMode::Partial, true, 1},    {"ab", SeekMode::Partial, false, 0},   {"ABC", SeekMode::Partial, true, 2},
      {"AB    X", SeekMode::Exact, true, 1}, {"AB    ", SeekMode::Exact, false, 0}, {"AA", SeekMode::Soft, false, 1},
      {"ABD", SeekMode::Soft, false, 3},     {"C", SeekMode::Soft, false, 0},       {"C", SeekMode::Partial, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    KV_OK(f.a->seek(c.key, c.mode));
    EXPECT_EQ(f.a->found(), c.found);
    if (c.recno == 0) EXPECT_TRUE(f.a->eof());
    else EXPECT_EQ(f.a->recno(), c.recno);
  }
  KV_OK(f.a->setOrder(0));
  EXPECT_EQ(f.a->seek("AB").code(), Status::Code::Invalid);
}

// Every open index follows appends and changes; a key change moves the record in every order.
TEST(WorkArea, EveryIndexFollowsChangesAndMatchesARebuild) {
  Fixture f;
  f.make({{"S1", "b", "T2"}, {"S1", "a", "T1"}, {"S2", "c", "T3"}});
  KV_OK(f.a->setOrder(2));
  KV_OK(f.a->goTo(1));
  KV_OK(f.a->put("sys_no", Value("S3")));
  KV_OK(f.a->write());
  KV_OK(f.a->setOrder(1));
  EXPECT_EQ(f.forward(), (Recnos{2, 3, 1}));
  KV_OK(f.a->setOrder(2));
  EXPECT_EQ(f.forward(), (Recnos{2, 3, 1}));
  // An unwritten change is written by the next move.
  KV_OK(f.a->goTo(3));
  KV_OK(f.a->put("prodname", Value("A0")));
  KV_OK(f.a->setOrder(1));
  KV_OK(f.a->goTop());
  KV_OK(f.a->seek("S2    A0"));
  EXPECT_TRUE(f.a->found());

  // Compare each index with a fresh rebuild of the same table.
  auto entries = [&](std::size_t i) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    auto c = const_cast<IndexFile&>(f.a->index(i)).cursor();
    EXPECT_TRUE(c.first().isOk());
    while (c.onEntry()) {
      out.emplace_back(std::string(c.key()), c.recno());
      EXPECT_TRUE(c.next().isOk());
    }
    return out;
  };
  auto before0 = entries(0), before1 = entries(1);
  KV_OK(f.a->reindex());
  EXPECT_EQ(entries(0), before0);
  EXPECT_EQ(entries(1), before1);
}

TEST(WorkArea, MissingIndexIsRebuiltWithProgress) {
  Fixture f;
  f.make({{"S2", "b", ""}, {"S1", "a", ""}, {"S3", "c", ""}});
  KV_OK(f.engine.close("soft"));
  std::filesystem::remove(f.dir.file("soft1.kvx"));
  std::vector<std::pair<long, long>> calls;
  OpenOptions o;
  o.indexes = {{"soft1", "UPPER(sys_no)+UPPER(ptype)"}, {"soft0", "UPPER(sys_no)+UPPER(prodname)"}};
  o.progress = [&](long r, long n) { calls.emplace_back(r, n); };
  KV_OK(f.engine.open(f.dir.file("soft"), o, &f.a));
  EXPECT_EQ(calls, (std::vector<std::pair<long, long>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(f.forward(), (Recnos{2, 1, 3}));
  EXPECT_TRUE(std::filesystem::exists(f.dir.file("soft1.kvx")));
  KV_OK(f.engine.close("soft"));
  // Without an expression a missing index cannot be made.
  std::filesystem::remove(f.dir.file("soft1.kvx"));
  OpenOptions bare;
  bare.indexes = {{"soft1", ""}};
  EXPECT_EQ(f.engine.open(f.dir.file("soft"), bare).code(), Status::Code::NotFound);
}

TEST(WorkArea, IndexOfAnOlderStructureIsRebuiltOnOpen) {
  Fixture f;
  f.make({});
  KV_OK(f.engine.close("soft"));
  // The table again, its sys_no wider, as a structure change cut off before its reindex leaves it.
  FieldList wider = kSoft;
  wider[0].width = 9;
  KV_OK(f.engine.create(f.dir.file("soft"), wider));
  OpenOptions o;
  o.indexes = kSoftIndexes;
  KV_OK(f.engine.open(f.dir.file("soft"), o, &f.a));
  EXPECT_EQ(f.a->index(0).keyWidth(), 17);
  KV_OK(f.a->appendBlank());
  KV_OK(f.a->put("sys_no", Value("PC-123456")));
  KV_OK(f.a->write());
  KV_OK(f.a->seek("PC-123456"));
  EXPECT_TRUE(f.a->found());
}

TEST(WorkArea, AliasesOpenOncePerEngine) {
  Fixture f;
  f.make({{"S1", "a", ""}});
  EXPECT_EQ(Engine::aliasOf("/x/y/Softwre.dbf"), "SOFTWRE");
  EXPECT_EQ(f.engine.open(f.dir.file("SOFT"), {}).code(), Status::Code::Invalid);
  EXPECT_EQ(f.engine.find("Soft"), f.a);
  EXPECT_EQ(f.engine.current(), f.a);
  EXPECT_EQ(f.engine.select("other").code(), Status::Code::NotFound);
  KV_OK(f.engine.close("soft"));
  EXPECT_EQ(f.engine.current(), nullptr);
  EXPECT_FALSE(f.engine.isOpen("SOFT"));
}

// A child area follows its parent to the first record whose key begins with the relation key.
TEST(WorkArea, RelationsPositionTheChild) {
  Fixture f;
  f.make({{"S1", "b", ""}, {"S2", "x", ""}, {"S1", "a", ""}, {"S2", "y", ""}});
  f.remove(2);  // the first S2 child is deleted: the relation passes over it
  KV_OK(f.engine.create(f.dir.file("system"), {{"sys_no", 'C', 6, 0}}));
  WorkArea* sys = nullptr;
  KV_OK(f.engine.open(f.dir.file("system"), {}, &sys));
  for (const char* s : {"s1", "S2", "S9"}) {
    KV_OK(sys->appendBlank());
    KV_OK(sys->put("sys_no", Value(s)));
    KV_OK(sys->write());
  }
  KV_OK(f.a->setOrder(1));
  KV_OK(sys->setRelation(f.a, "UPPER(sys_no)"));
  struct Case {
    std::uint32_t parent, child;  // child 0: eof
  };
  for (const Case c : {Case{1, 3}, Case{2, 4}, Case{3, 0}}) {
    KV_OK(sys->goTo(c.parent));
    if (c.child == 0) EXPECT_TRUE(f.a->eof());
    else EXPECT_EQ(f.a->recno(), c.child) << "parent " << c.parent;
  }
  KV_OK(sys->goTop());
  EXPECT_EQ(f.a->recno(), 3u);
  KV_OK(sys->skip(5));
  EXPECT_TRUE(f.a->eof());
  EXPECT_EQ(sys->setRelation(f.a, "UPPER(nosuch)").code(), Status::Code::Invalid);
  // Closing the child drops the relation.
  KV_OK(f.engine.close("soft"));
  KV_OK(sys->goTop());
}

}  // namespace
}  // namespace kv::table
