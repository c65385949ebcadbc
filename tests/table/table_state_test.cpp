// Table and index files in step: records another program appended or a header count left out
// are found at open, index files remember the table state they were built for and the "being
// changed" mark of a writer, a damaged index page found in use is rebuilt and the move made
// again, and records past the count are never written over but recovered by a reorganisation.
#include <filesystem>
#include <set>

#include "support/fault_fs.h"
#include "table/byte_order.h"
#include "table/index_build.h"
#include "table/index_page.h"
#include "table/table_check.h"
#include "table_test_util.h"

namespace kv::table {
namespace {

using test::TempDir;
using values::Value;

const FieldList kFields = {{"code", 'C', 6, 0}, {"name", 'C', 10, 0}};
const std::vector<IndexSpec> kIndexes = {{"t1", "UPPER(code)"}, {"t2", "UPPER(name)+UPPER(code)"}};

using Entries = std::vector<std::pair<std::string, std::uint32_t>>;

std::string code(int i) {
  std::string c = std::to_string(i);
  return std::string(6 - c.size(), '0') + c;
}

struct Table {
  TempDir dir;
  std::string path = dir.file("t");
  Engine engine{platform::posixFileSystem()};
  WorkArea* a = nullptr;
  std::vector<std::pair<long, long>> progress;

  Table() { EXPECT_TRUE(engine.create(path, kFields).isOk()); }

  Status open() {
    progress.clear();
    OpenOptions o;
    o.indexes = kIndexes;
    o.progress = [this](long r, long n) { progress.emplace_back(r, n); };
    return engine.open(path, o, &a);
  }
  void close() { ASSERT_TRUE(engine.close("t").isOk()); }
  // Records "000001" ... through the engine, names counting down.
  void add(int from, int to) {
    for (int i = from; i <= to; ++i)
      KV_OK(a->appendRecord({{"code", Value(code(i))}, {"name", Value("n" + code(1000000 - i))}}));
  }
  std::vector<std::string> codes() {
    std::vector<std::string> out;
    for (Status s = a->goTop(); s && !a->eof(); s = a->skip(1)) out.push_back(a->value("code").text());
    return out;
  }
  Entries entries(std::size_t i) {
    Entries out;
    auto c = const_cast<IndexFile&>(a->index(i)).cursor();
    EXPECT_TRUE(c.first().isOk());
    while (c.onEntry()) {
      out.emplace_back(std::string(c.key()), c.recno());
      EXPECT_TRUE(c.next().isOk());
    }
    return out;
  }
  // Every open index holds what a fresh build holds.
  void expectFreshIndexes() {
    std::vector<Entries> before;
    for (std::size_t i = 0; i < a->indexCount(); ++i) before.push_back(entries(i));
    KV_OK(a->reindex());
    for (std::size_t i = 0; i < a->indexCount(); ++i) EXPECT_EQ(entries(i), before[i]) << "index " << i;
  }
  std::string dbf() const { return path + ".dbf"; }
};

std::uint32_t headerCount(const std::string& bytes) { return get32(bytes.data() + 4); }
void setHeaderCount(std::string& bytes, std::uint32_t n) { put32(bytes.data() + 4, n); }
std::size_t headerLength(const std::string& bytes) { return get16(bytes.data() + 8); }
constexpr std::size_t kRecordLength = 17;

// What a script or a spreadsheet's export does: records written after the last one and the count
// moved, without a word to the index files.
void appendLikeAnotherProgram(const std::string& path, int from, int to) {
  std::string bytes = test::readWhole(path);
  std::uint32_t n = headerCount(bytes);
  std::size_t end = headerLength(bytes) + n * kRecordLength;
  std::string records;
  for (int i = from; i <= to; ++i) {
    std::string name = "x" + code(i);
    name.resize(10, ' ');
    records += " " + code(i) + name;
  }
  bytes = bytes.substr(0, end) + records + "\x1A";
  setHeaderCount(bytes, n + std::uint32_t(to - from + 1));
  test::writeWhole(path, bytes);
}

TEST(TableState, RecordsAppendedByAnotherProgramAreFoundAtOpenAndIndexed) {
  Table t;
  KV_OK(t.open());
  t.add(1, 3);
  t.close();
  appendLikeAnotherProgram(t.dbf(), 4, 15);
  {
    TableCheck check;
    KV_OK(checkTable(platform::posixFileSystem(), t.dbf(), {t.dir.file("t1.kvx"), t.dir.file("t2.kvx")}, &check));
    EXPECT_FALSE(check.agrees());
    ASSERT_EQ(check.indexes.size(), 2u);
    EXPECT_EQ(check.indexes[0].verdict, IndexCheck::Verdict::Behind);
    EXPECT_EQ(check.indexes[0].known.records, 3u);
    EXPECT_EQ(check.table.records, 15u);
    ASSERT_EQ(check.problems().size(), 2u);
    EXPECT_NE(check.problems()[0].find("t1.kvx"), std::string::npos) << check.problems()[0];
  }
  KV_OK(t.open());
  // Both index files were rebuilt from the table, with the progress display.
  ASSERT_EQ(t.progress.size(), 30u);
  EXPECT_EQ(t.progress.back(), (std::pair<long, long>{15, 15}));
  std::vector<std::string> all;
  for (int i = 1; i <= 15; ++i) all.push_back(code(i));
  EXPECT_EQ(t.codes(), all);
  KV_OK(t.a->seek(code(12)));
  EXPECT_TRUE(t.a->found());
  EXPECT_EQ(t.a->recno(), 12u);
  KV_OK(t.a->setOrder(2));
  KV_OK(t.a->seek("X" + code(9)));
  EXPECT_TRUE(t.a->found());
  EXPECT_EQ(t.a->recno(), 9u);
  t.expectFreshIndexes();
  TableCheck check;
  KV_OK(t.a->check(&check));
  EXPECT_TRUE(check.agrees()) << ::testing::PrintToString(check.problems());
  // Opened again, the index files are trusted as they are: no rebuild.
  t.close();
  KV_OK(t.open());
  EXPECT_TRUE(t.progress.empty());
}

TEST(TableState, AHeaderCountSmallerThanTheRecordsRefusesToWriteOverThemAndPackRecoversThem) {
  Table t;
  KV_OK(t.open());
  t.add(1, 6);
  t.close();
  // Another program cut the count to 4: records 5 and 6 are still in the file, and the index
  // files hold entries for them.
  std::string bytes = test::readWhole(t.dbf());
  setHeaderCount(bytes, 4);
  test::writeWhole(t.dbf(), bytes);
  {
    TableCheck check;
    KV_OK(checkTable(platform::posixFileSystem(), t.dbf(), {t.dir.file("t1.kvx")}, &check));
    EXPECT_EQ(check.table.records, 4u);
    EXPECT_EQ(check.pastCount, 2u);
    EXPECT_EQ(check.livePastCount, 2u);
    EXPECT_EQ(check.indexes[0].verdict, IndexCheck::Verdict::Behind);
    EXPECT_EQ(check.indexes[0].known.records, 6u);
    ASSERT_FALSE(check.problems().empty());
    EXPECT_NE(check.problems()[0].find(t.dbf()), std::string::npos) << check.problems()[0];
    EXPECT_NE(check.problems()[0].find("2 records past the record count"), std::string::npos) << check.problems()[0];
  }
  KV_OK(t.open());
  EXPECT_EQ(t.codes(), (std::vector<std::string>{code(1), code(2), code(3), code(4)}));
  KV_OK(t.a->seek(code(5)));
  EXPECT_FALSE(t.a->found());  // the index no longer leads past the count
  // No write lands on record 5 or 6.
  Status s = t.a->appendRecord({{"code", Value("NEW")}});
  EXPECT_EQ(s.code(), Status::Code::Corrupt);
  EXPECT_NE(s.message().find(t.dbf()), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("Reorganize/Sort"), std::string::npos) << s.message();
  EXPECT_EQ(t.a->appendBlank().code(), Status::Code::Corrupt);
  EXPECT_EQ(test::readWhole(t.dbf()), bytes);
  // Records within the count can still be changed.
  KV_OK(t.a->goTo(2));
  KV_OK(t.a->put("name", Value("changed")));
  KV_OK(t.a->write());
  // The reorganisation recovers them.
  KV_OK(t.engine.pack(*t.a));
  EXPECT_EQ(t.codes(), (std::vector<std::string>{code(1), code(2), code(3), code(4), code(5), code(6)}));
  std::uint32_t past = 0, live = 0;
  KV_OK(t.a->recordsPastCount(&past, &live));
  EXPECT_EQ(past, 0u);
  t.expectFreshIndexes();
  KV_OK(t.a->appendRecord({{"code", Value("NEW")}}));
  EXPECT_EQ(t.a->recno(), 7u);
  KV_OK(t.a->seek(code(6)));
  EXPECT_TRUE(t.a->found());
}

TEST(TableState, RecordOrderCopiesAndSortsRecoverTheRecordsPastTheCount) {
  Table t;
  KV_OK(t.open());
  t.add(1, 5);
  t.close();
  std::string bytes = test::readWhole(t.dbf());
  setHeaderCount(bytes, 2);
  test::writeWhole(t.dbf(), bytes);
  Engine e(platform::posixFileSystem());
  WorkArea* a = nullptr;
  KV_OK(e.open(t.path, OpenOptions{}, &a));
  KV_OK(e.copyTo(*a, t.dir.file("copy")));
  KV_OK(e.sortTo(*a, t.dir.file("sorted"), {"name"}));
  for (const char* name : {"copy", "sorted"}) {
    WorkArea* c = nullptr;
    KV_OK(e.open(t.dir.file(name), OpenOptions{}, &c));
    std::uint32_t n = 0;
    KV_OK(c->recordCount(&n));
    EXPECT_EQ(n, 5u) << name;
  }
}

TEST(TableState, AStoppedAppendLeavesAHiddenRecordThatTheNextAppendTakesOver) {
  Table t;
  KV_OK(t.open());
  t.add(1, 2);
  t.close();
  // What an append stopped after its first write leaves: the record, still marked deleted, past
  // the count.
  std::string bytes = test::readWhole(t.dbf());
  std::size_t end = headerLength(bytes) + 2 * kRecordLength;
  bytes = bytes.substr(0, end) + "*" + code(9) + "stopped   " + "\x1A";
  test::writeWhole(t.dbf(), bytes);
  KV_OK(t.open());
  std::uint32_t past = 0, live = 0;
  KV_OK(t.a->recordsPastCount(&past, &live));
  EXPECT_EQ(past, 1u);
  EXPECT_EQ(live, 0u);
  EXPECT_EQ(t.codes(), (std::vector<std::string>{code(1), code(2)}));
  TableCheck check;
  KV_OK(t.a->check(&check));
  EXPECT_TRUE(check.agrees()) << ::testing::PrintToString(check.problems());
  KV_OK(t.a->appendRecord({{"code", Value(code(3))}}));
  EXPECT_EQ(t.a->recno(), 3u);
  EXPECT_EQ(t.codes(), (std::vector<std::string>{code(1), code(2), code(3)}));
  t.expectFreshIndexes();
}

// Every write of an append in turn fails and every one after it (a full disk, or a process that
// stopped there): the table never shows a blank or half-filled record, and the next open finds
// index files that hold exactly what a fresh build holds.
TEST(TableState, AnAppendStoppedAtAnyWriteLeavesNoBlankRecordAndIndexesTheOpenRepairs) {
  for (long n = 1;; ++n) {
    SCOPED_TRACE("stopped at write " + std::to_string(n));
    Table t;
    KV_OK(t.open());
    t.add(1, 3);
    t.close();
    test::FaultFileSystem fs(platform::posixFileSystem());
    bool done = false;
    {
      Engine e(fs);
      WorkArea* a = nullptr;
      OpenOptions o;
      o.indexes = kIndexes;
      KV_OK(e.open(t.path, o, &a));
      fs.failAt(n, /*sticky=*/true);
      done = a->appendRecord({{"code", Value(code(4))}, {"name", Value("fourth")}}).isOk() && !fs.failed();
    }
    fs.failAt(0);
    KV_OK(t.open());
    std::vector<std::string> codes = t.codes();
    EXPECT_TRUE(codes == (std::vector<std::string>{code(1), code(2), code(3)}) ||
                codes == (std::vector<std::string>{code(1), code(2), code(3), code(4)}))
        << ::testing::PrintToString(codes);
    if (codes.size() == 4) {
      KV_OK(t.a->goTo(4));
      EXPECT_EQ(t.a->value("name").text(), "fourth    ");
    }
    t.expectFreshIndexes();
    if (done) break;
    ASSERT_LT(n, 100) << "no end";
  }
}

TEST(TableState, AnIndexOfTheOldVersionIsRebuilt) {
  Table t;
  KV_OK(t.open());
  t.add(1, 12);
  t.close();
  std::string ix = test::readWhole(t.dir.file("t1.kvx"));
  ix[8] = 1;  // version 1: no table state in its header
  test::writeWhole(t.dir.file("t1.kvx"), ix);
  KV_OK(t.open());
  EXPECT_EQ(t.progress.size(), 12u);
  KV_OK(t.a->seek(code(7)));
  EXPECT_TRUE(t.a->found());
  t.expectFreshIndexes();
}

// The page of t1.kvx that holds the key of record i, found by reading the file's leaves.
std::uint32_t leafHolding(const std::string& file, int i) {
  const std::string bytes = test::readWhole(file);
  kvx::Geometry g(6);
  for (std::uint32_t p = 1; (p + 1) * kvx::kPageSize <= bytes.size(); ++p) {
    kvx::Page pg;
    std::memcpy(pg.d, bytes.data() + p * kvx::kPageSize, kvx::kPageSize);
    if (kvx::pageType(pg) != kvx::kLeaf) continue;
    for (int e = 0; e < kvx::pageCount(pg); ++e)
      if (std::string(pg.d + g.leafAt(e), 6) == code(i)) return p;
  }
  return 0;
}

void damagePage(const std::string& file, std::uint32_t page) {
  std::string bytes = test::readWhole(file);
  bytes[page * kvx::kPageSize + 700] ^= 0x55;
  test::writeWhole(file, bytes);
}

TEST(TableState, ADamagedIndexPageFoundInUseIsRebuiltAndTheMoveMadeAgain) {
  constexpr int kRecords = 1500;  // 408 keys to a leaf of t1: four leaves
  Table t;
  KV_OK(t.open());
  t.add(1, kRecords);
  t.close();
  std::vector<std::string> all;
  for (int i = 1; i <= kRecords; ++i) all.push_back(code(i));
  const std::string t1 = t.dir.file("t1.kvx");

  // Found by the skips of a pass from the top: the pass shows every record.
  std::uint32_t page = leafHolding(t1, 900);
  ASSERT_NE(page, 0u);
  damagePage(t1, page);
  KV_OK(t.open());
  EXPECT_TRUE(t.progress.empty());  // the open reads no page: the damage is found in use
  EXPECT_EQ(t.codes(), all);
  EXPECT_EQ(t.progress.size(), std::size_t(kRecords));  // rebuilt once, with the progress display
  t.expectFreshIndexes();
  t.close();

  // Found by a seek, and by a backward pass.
  damagePage(t1, leafHolding(t1, 1200));
  KV_OK(t.open());
  KV_OK(t.a->seek(code(1201)));
  EXPECT_TRUE(t.a->found());
  EXPECT_EQ(t.a->recno(), 1201u);
  EXPECT_FALSE(t.progress.empty());
  t.close();
  damagePage(t1, leafHolding(t1, 10));
  KV_OK(t.open());
  std::vector<std::string> back;
  KV_OK(t.a->goBottom());
  while (!t.a->eof()) {
    back.push_back(t.a->value("code").text());
    KV_OK(t.a->skip(-1));
    if (t.a->bof()) break;
  }
  EXPECT_EQ(back, std::vector<std::string>(all.rbegin(), all.rend()));
  t.close();

  // Found by the update of a key: the write is done and the index holds it.
  damagePage(t1, leafHolding(t1, 300));
  KV_OK(t.open());
  KV_OK(t.a->goTo(300));
  KV_OK(t.a->put("code", Value("ZZZ")));
  KV_OK(t.a->write());
  KV_OK(t.a->seek("ZZZ"));
  EXPECT_TRUE(t.a->found());
  EXPECT_EQ(t.a->recno(), 300u);
  t.expectFreshIndexes();
}

TEST(TableState, TheMarkOfALiveWriterIsTrustedThatOfOneThatStoppedIsRebuilt) {
  TempDir dir;
  platform::FileSystem& fs = platform::posixFileSystem();
  const std::string path = dir.file("m.kvx");
  TableState table{2, 77};
  auto now = [&](TableState* t) {
    *t = table;
    return Status::success();
  };
  auto match = [&](IndexFile& ix) {
    IndexFile::TableMatch m = IndexFile::TableMatch::Agrees;
    EXPECT_TRUE(ix.matchTable(now, &m).isOk());
    return m;
  };
  std::unique_ptr<IndexFile> writer, other;
  KV_OK(IndexFile::create(fs, path, "K", 4, &writer));
  KV_OK(writer->build({{"aaaa", 1}, {"bbbb", 2}}, table));
  EXPECT_EQ(writer->tableState(), table);
  EXPECT_EQ(match(*writer), IndexFile::TableMatch::Agrees);
  KV_OK(writer->beginTableChange());
  table = {3, 78};  // the writer's table change
  KV_OK(writer->insert("cccc", 3));
  KV_OK(IndexFile::open(fs, path, &other));
  EXPECT_EQ(match(*other), IndexFile::TableMatch::InFlight);
  // A second writer's end leaves the mark while the first one's change is in flight.
  KV_OK(other->beginTableChange());
  KV_OK(other->endTableChange(now));
  EXPECT_TRUE(other->tableMarkSet());
  KV_OK(writer->endTableChange(now));
  EXPECT_FALSE(writer->tableMarkSet());
  EXPECT_EQ(writer->tableState(), (TableState{3, 78}));
  EXPECT_EQ(match(*other), IndexFile::TableMatch::Agrees);
  // A table changed without a word to the index.
  table = {4, 79};
  EXPECT_EQ(match(*other), IndexFile::TableMatch::Behind);
  table = {3, 78};
  // A writer that stops between its mark and its end (its lock goes with it) while another open
  // stays: the next open finds the mark without its writer.
  KV_OK(writer->beginTableChange());
  writer->skipCloseSync();
  writer.reset();
  KV_OK(IndexFile::open(fs, path, &writer));
  EXPECT_EQ(match(*writer), IndexFile::TableMatch::Interrupted);
  writer.reset();
  other.reset();
  // Alone, the dirty mark the writer left says as much.
  EXPECT_EQ(IndexFile::open(fs, path, &writer).code(), Status::Code::Corrupt);
}

// A rebuild in place refuses to write entries read before another open changed the index.
TEST(TableState, ABuildInPlaceDoesNotUndoAChangeMadeWhileItReadTheTable) {
  TempDir dir;
  platform::FileSystem& fs = platform::posixFileSystem();
  const std::string path = dir.file("r.kvx");
  std::unique_ptr<IndexFile> rebuilder, other;
  KV_OK(IndexFile::create(fs, path, "K", 4, &rebuilder));
  KV_OK(rebuilder->build({{"aaaa", 1}}));
  KV_OK(IndexFile::open(fs, path, &other));
  KV_OK(rebuilder->refresh());
  const std::uint64_t before = rebuilder->changeCounter();
  KV_OK(other->insert("bbbb", 2));  // lands while the rebuilder reads its table
  bool raced = false;
  auto stale = rebuilder->loader();
  KV_OK(stale.add("aaaa", 1));
  EXPECT_EQ(rebuilder->build(std::move(stale), {}, before, &raced).code(), Status::Code::Busy);
  EXPECT_TRUE(raced);
  auto c = other->cursor();
  KV_OK(c.last());
  EXPECT_EQ(c.key(), "bbbb");
  KV_OK(rebuilder->refresh());
  auto fresh = rebuilder->loader();
  KV_OK(fresh.add("aaaa", 1));
  KV_OK(fresh.add("bbbb", 2));
  KV_OK(rebuilder->build(std::move(fresh), {}, rebuilder->changeCounter(), &raced));
  EXPECT_FALSE(raced);
}

}  // namespace
}  // namespace kv::table
