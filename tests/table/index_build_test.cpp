// Index builds in bounded memory: a build whose entries spill to sorted runs gives the same file
// as one sorted in memory, its spill file is gone on every way out, and the keys of a build
// (compiled from the key expression) are the keys the evaluator gives record by record.
#include <algorithm>
#include <filesystem>
#include <random>

#include "support/fault_fs.h"
#include "table/index_build.h"
#include "table/record_keys.h"
#include "table_test_util.h"

namespace kv::table {
namespace {

using test::FaultFileSystem;
using test::TempDir;
using values::Value;

constexpr int kWidth = 12;

// Keys with many duplicates, in random order, and some (key, recno) pairs given twice (apart, so
// that they land in different runs).
std::vector<std::pair<std::string, std::uint32_t>> entries(std::uint32_t n) {
  std::mt19937 rng(11);
  std::vector<std::pair<std::string, std::uint32_t>> out;
  for (std::uint32_t r = 1; r <= n; ++r) {
    std::string k = std::to_string(rng() % (n / 3 + 1));
    k.resize(kWidth, ' ');
    out.emplace_back(k, r);
  }
  for (std::uint32_t i = 0; i < n / 50; ++i) out.push_back(out[rng() % n]);
  return out;
}

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Status buildWith(platform::FileSystem& fs, const std::string& path, std::size_t budget,
                 const std::vector<std::pair<std::string, std::uint32_t>>& all, std::size_t* runs,
                 bool together = false) {
  std::unique_ptr<IndexFile> ix;
  if (Status s = IndexFile::create(fs, path, "K", kWidth, &ix); !s) return s;
  IndexFile::BulkLoader loader(kWidth, fs, path, budget);
  if (together) loader.sortTogether();
  for (const auto& [k, r] : all) {
    if (Status s = loader.add(k, r); !s) return s;
  }
  if (runs) *runs = loader.spilledRuns();
  return ix->build(std::move(loader), {7, 42});
}

TEST(IndexBuild, SpilledRunsGiveTheFileAnInMemoryBuildGives) {
  const auto all = entries(30000);
  TempDir dir;
  auto& fs = platform::posixFileSystem();
  std::unique_ptr<IndexFile> mem;
  KV_OK(IndexFile::create(fs, dir.file("mem.kvx"), "K", kWidth, &mem));
  auto inMemory = mem->loader();
  for (const auto& [k, r] : all) KV_OK(inMemory.add(k, r));
  KV_OK(mem->build(std::move(inMemory), {7, 42}));
  mem.reset();
  const std::string want = test::readWhole(dir.file("mem.kvx")).substr(4096);

  struct Case {
    std::size_t budget;
    std::size_t minRuns;
    bool together;  // the batches sorted by several jobs at once
  };
  // 4 KiB: about a hundred entries a run and runs merged two at a time, in several passes;
  // 256 KiB: a few runs merged at once; 64 MiB: no spill at all, sorted by one job or by several.
  for (const Case& c :
       {Case{4096, 100, false}, Case{256 << 10, 3, false}, Case{64 << 20, 0, false}, Case{64 << 20, 0, true}}) {
    SCOPED_TRACE(c.budget);
    SCOPED_TRACE(c.together);
    std::size_t runs = 0;
    KV_OK(buildWith(fs, dir.file("spilled.kvx"), c.budget, all, &runs, c.together));
    EXPECT_GE(runs, c.minRuns);
    if (c.minRuns == 0) {
      EXPECT_EQ(runs, 0u);
    }
    // Page for page (the header's change counter is each file's own).
    const std::string got = test::readWhole(dir.file("spilled.kvx")).substr(4096);
    EXPECT_TRUE(got == want) << "the pages differ from byte "
                             << std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"mem.kvx", "spilled.kvx"}));
  }
  std::unique_ptr<IndexFile> ix;
  KV_OK(IndexFile::open(fs, dir.file("spilled.kvx"), &ix));
  EXPECT_EQ(ix->entryCount(), 30000u);
}

TEST(IndexBuild, NoSpillFileIsLeftOnAnyWayOut) {
  const auto all = entries(3000);
  for (long n = 1;; ++n) {
    SCOPED_TRACE("failing step " + std::to_string(n));
    TempDir dir;
    FaultFileSystem faults(platform::posixFileSystem());
    faults.failAt(n);
    Status s = buildWith(faults, dir.file("x.kvx"), 4096, all, nullptr);
    // (A spill file that cannot be removed while open is removed at the end instead.)
    if (s) {
      std::unique_ptr<IndexFile> ix;
      KV_OK(IndexFile::open(faults, dir.file("x.kvx"), &ix));
      EXPECT_EQ(ix->entryCount(), 3000u);
    }
    std::vector<std::string> left = filesIn(dir.path());
    EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"x.kvx"}) << ::testing::PrintToString(left);
    if (!faults.failed()) break;
    ASSERT_LT(n, 1000) << "no end";
  }
}

// Several index files built afresh by one pass over the table (chunk by chunk, side by side where
// the keys only copy fields, one after another where one is evaluated) are, page for page, the
// files each gives when built alone.
TEST(IndexBuild, IndexesBuiltByOnePassAreTheFilesEachBuildGivesAlone) {
  TempDir dir;
  const std::string path = dir.file("t");
  {
    Engine e(platform::posixFileSystem());
    KV_OK(e.create(path, {{"code", 'C', 8, 0}, {"name", 'C', 10, 0}, {"qty", 'N', 5, 0}}));
    WorkArea* a = nullptr;
    KV_OK(e.open(path, OpenOptions{}, &a));
    std::mt19937 rng(5);
    for (int i = 0; i < 9000; ++i) {  // more records than one chunk of the pass holds
      KV_OK(a->appendBlank());
      KV_OK(a->put("code", Value("c" + std::to_string(rng() % 700))));
      KV_OK(a->put("name", Value(std::string(1, char('a' + rng() % 26)) + std::to_string(rng() % 90))));
      KV_OK(a->put("qty", Value(double(rng() % 1000))));
      KV_OK(a->write());
    }
  }
  const std::vector<std::vector<IndexSpec>> groups = {
      {{"k1", "UPPER(code)+UPPER(name)", true}, {"k2", "UPPER(name)", true}, {"k3", "code", true}},
      {{"k1", "UPPER(code)+UPPER(name)", true}, {"k4", "STR(qty, 5)+code", true}},
  };
  for (const auto& group : groups) {
    std::vector<std::string> alone;
    for (const IndexSpec& def : group) {
      Engine e(platform::posixFileSystem());
      WorkArea* a = nullptr;
      KV_OK(e.open(path, OpenOptions{false, false, {def}, {}}, &a));
      e.closeAll();
      alone.push_back(test::readWhole(dir.file(def.name + ".kvx")).substr(4096));
    }
    Engine e(platform::posixFileSystem());
    WorkArea* a = nullptr;
    KV_OK(e.open(path, OpenOptions{}, &a));
    KV_OK(a->setIndexes(group));
    e.closeAll();
    for (std::size_t i = 0; i < group.size(); ++i) {
      SCOPED_TRACE(group[i].expression);
      // Page for page (the header's change counter is each file's own).
      EXPECT_TRUE(test::readWhole(dir.file(group[i].name + ".kvx")).substr(4096) == alone[i]);
    }
  }
}

// A rebuild of every open index that fails part-way (a full disk at each of its steps in turn)
// leaves the area with its indexes open and usable in their order, and a later rebuild whole.
TEST(IndexBuild, AFailedRebuildOfTheOpenIndexesLeavesThemOpen) {
  TempDir dir;
  const std::string path = dir.file("t");
  const std::vector<IndexSpec> defs = {{"k1", "UPPER(code)"}, {"k2", "code+name"}};
  {
    Engine e(platform::posixFileSystem());
    KV_OK(e.create(path, {{"code", 'C', 6, 0}, {"name", 'C', 6, 0}}));
    WorkArea* a = nullptr;
    KV_OK(e.open(path, OpenOptions{false, false, defs, {}}, &a));
    for (const char* code : {"b", "c", "a"}) {
      KV_OK(a->appendBlank());
      KV_OK(a->put("code", Value(code)));
      KV_OK(a->write());
    }
  }
  for (long step = 1;; ++step) {
    SCOPED_TRACE(step);
    FaultFileSystem fs(platform::posixFileSystem());
    Engine e(fs);
    WorkArea* a = nullptr;
    KV_OK(e.open(path, OpenOptions{false, false, defs, {}}, &a));
    fs.fullDiskAt(step);
    const Status s = a->reindex();
    fs.failAt(0);
    ASSERT_EQ(a->indexCount(), 2u);
    KV_OK(a->goTop());
    EXPECT_EQ(a->value("code").text(), "a     ");
    if (s) break;
    KV_OK(a->reindex());
    KV_OK(a->goTop());
    EXPECT_EQ(a->value("code").text(), "a     ");
  }
}

TEST(IndexBuild, CompiledKeysAreTheEvaluatorsKeys) {
  TempDir dir;
  const std::string path = dir.file("t");
  const FieldList fields = {{"code", 'C', 6, 0}, {"name", 'C', 10, 0}, {"qty", 'N', 5, 1},
                            {"day", 'D', 8, 0},  {"ok", 'L', 1, 0},    {"notes", 'M', 10, 0}};
  {
    Engine e(platform::posixFileSystem());
    KV_OK(e.create(path, fields));
    WorkArea* a = nullptr;
    KV_OK(e.open(path, OpenOptions{}, &a));
    // Small letters, a capital, a code page 437 letter (not capitalised), blanks, digits.
    const char* names[] = {"alpha", "Beta gamma", "\x82t\x82", "", "x1 y2 z3"};
    for (int i = 0; i < 5; ++i) {
      KV_OK(a->appendBlank());
      KV_OK(a->put("code", Value(std::string("c") + char('a' + i))));
      KV_OK(a->put("name", Value(names[i])));
      KV_OK(a->put("qty", Value(12.5 * i)));
      KV_OK(a->put("notes", Value(std::string("memo ") + names[i])));
      KV_OK(a->write());
    }
  }
  // Whether a key is copied from the fields or evaluated, both must give the evaluator's key.
  const char* expressions[] = {
      "UPPER(code)+UPPER(name)",
      "name+code",
      "UPPER(name)",
      "code+UPPER(name)+code",  // copied
      "SUBSTR(name, 2, 3)+code",
      "STR(qty, 6, 1)+code",
      "DTOS(day)+UPPER(code)",  // evaluated
      "qty",
      "UPPER(notes)",  // a number; a memo
  };
  for (const char* expr : expressions) {
    SCOPED_TRACE(expr);
    Engine e(platform::posixFileSystem());
    WorkArea* a = nullptr;
    KV_OK(e.open(path, OpenOptions{false, false, {{"k", expr}}, {}}, &a));
    std::unique_ptr<DbfFile> dbf;
    std::unique_ptr<MemoFile> memo;
    KV_OK(DbfFile::open(platform::posixFileSystem(), path + ".dbf", true, &dbf));
    KV_OK(MemoFile::open(platform::posixFileSystem(), path + ".dbt", true, &memo));
    std::optional<RecordKeys> keys;
    KV_OK(RecordKeys::compile(*dbf, memo.get(), expr, values::DateSettings{"mm/dd/yy", 2026}, &keys));
    EXPECT_EQ(keys->width(), a->index(0).keyWidth());
    for (std::uint32_t r = 1; r <= 5; ++r) {
      std::string bytes, want, got;
      KV_OK(a->goTo(r));
      KV_OK(a->currentKey(1, &want));
      KV_OK(dbf->readRecord(r, &bytes));
      KV_OK(keys->keyOf(bytes, &got));
      EXPECT_EQ(got, want) << "record " << r;
    }
    // A text key cut to a narrower index file's width (numbers are right-aligned in theirs).
    if (keys->width() < 3 || std::string(expr) == "qty") continue;
    std::optional<RecordKeys> narrow;
    KV_OK(RecordKeys::compile(*dbf, memo.get(), expr, values::DateSettings{"mm/dd/yy", 2026}, &narrow, 3));
    std::string bytes, got, full;
    KV_OK(dbf->readRecord(2, &bytes));
    KV_OK(narrow->keyOf(bytes, &got));
    KV_OK(keys->keyOf(bytes, &full));
    EXPECT_EQ(got, full.substr(0, 3));
  }
}

}  // namespace
}  // namespace kv::table
