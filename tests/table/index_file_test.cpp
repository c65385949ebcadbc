// Index files checked against a sorted model: random changes through one or two opens of the same
// file, seeks of every kind, scans both ways, bulk build against one-by-one inserts.
#include "table/index_build.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "table/index_test_fs.h"

namespace kv::table {
namespace {

using Entry = std::pair<std::string, std::uint32_t>;
using Model = std::set<Entry>;

std::string pad(std::string s, int width) {
  s.resize(std::size_t(width), ' ');
  return s;
}

// Keys from a small alphabet so that duplicates and shared prefixes are common.
std::string randomKey(std::mt19937& rng, int width) {
  std::string k;
  for (int i = 0; i < 3; ++i) k += char('A' + rng() % 4);
  return pad(k, width);
}

std::vector<Entry> scan(IndexFile& ix, bool backward,
                        IndexFile::Cursor::Follow follow = IndexFile::Cursor::Follow::EachMove) {
  std::vector<Entry> out;
  auto c = ix.cursor();
  c.setFollow(follow);
  Status st = backward ? c.last() : c.first();
  while (st.isOk() && c.onEntry()) {
    out.emplace_back(std::string(c.key()), c.recno());
    st = backward ? c.prev() : c.next();
  }
  EXPECT_TRUE(st.isOk()) << st.message();
  EXPECT_TRUE(backward ? c.bof() || out.empty() : c.eof());
  return out;
}

std::vector<Entry> sorted(const Model& m, bool backward) {
  std::vector<Entry> v(m.begin(), m.end());
  if (backward) std::reverse(v.begin(), v.end());
  return v;
}

// The model's answer to a soft seek: first entry whose key prefix is >= key.
Model::const_iterator modelSeek(const Model& m, const std::string& key, int width) {
  std::string t = key.substr(0, std::size_t(width));
  t.resize(std::size_t(width), '\0');
  return m.lower_bound({t, 0});
}

void checkSeeks(IndexFile& ix, const Model& m, std::mt19937& rng, int width) {
  auto c = ix.cursor();
  for (int i = 0; i < 30; ++i) {
    std::string k = randomKey(rng, width).substr(0, 1 + rng() % 3);
    if (i % 5 == 0) k = k.substr(0, 2) + "Z";  // never present: a soft seek between keys
    bool matched = false;
    ASSERT_TRUE(c.seek(k, &matched).isOk());
    auto it = modelSeek(m, k, width);
    if (it == m.end()) {
      EXPECT_TRUE(c.eof()) << k;
      EXPECT_FALSE(matched);
      continue;
    }
    ASSERT_TRUE(c.onEntry()) << k;
    EXPECT_EQ(Entry(std::string(c.key()), c.recno()), *it) << k;
    EXPECT_EQ(matched, it->first.compare(0, k.size(), k) == 0) << k;
  }
  if (!m.empty()) {
    auto it = std::next(m.begin(), std::ptrdiff_t(rng() % m.size()));
    bool found = false;
    ASSERT_TRUE(c.seekExact(it->first, it->second, &found).isOk());
    EXPECT_TRUE(found);
    EXPECT_EQ(c.recno(), it->second);
    ASSERT_TRUE(c.seekExact(it->first, it->second + 100000, &found).isOk());
    EXPECT_FALSE(found);
    auto after = m.upper_bound({it->first, it->second + 100000});
    if (after == m.end()) {
      EXPECT_TRUE(c.eof());
    } else {
      EXPECT_EQ(Entry(std::string(c.key()), c.recno()), *after);
    }
  }
}

struct RandomCase {
  int width;
  std::size_t cacheLimit;
  bool twoOpens;
};

class IndexModelTest : public ::testing::TestWithParam<RandomCase> {};

// Random inserts, removes (present and absent), key changes and repeated inserts, spread over one
// or two opens of one file, compared after every batch with a sorted model.
TEST_P(IndexModelTest, MatchesSortedModel) {
  const RandomCase rc = GetParam();
  test::MemFileSystem fs;
  std::unique_ptr<IndexFile> a, b;
  ASSERT_TRUE(IndexFile::create(fs, "t.kvx", "UPPER(name)", rc.width, &a).isOk());
  if (rc.twoOpens) {
    ASSERT_TRUE(IndexFile::open(fs, "t.kvx", &b).isOk());
  }
  a->setCacheLimit(rc.cacheLimit);
  if (b) b->setCacheLimit(rc.cacheLimit);
  std::mt19937 rng(rc.width * 31 + int(rc.cacheLimit));
  Model m;
  for (int batch = 0; batch < 12; ++batch) {
    for (int i = 0; i < 400; ++i) {
      IndexFile& ix = (b && rng() % 2) ? *b : *a;
      int op = int(rng() % 10);
      if (op < 6 || m.empty()) {
        Entry e{randomKey(rng, rc.width), std::uint32_t(rng() % 5000 + 1)};
        ASSERT_TRUE(ix.insert(e.first, e.second).isOk());
        m.insert(e);
      } else if (op < 8) {
        auto it = std::next(m.begin(), std::ptrdiff_t(rng() % m.size()));
        ASSERT_TRUE(ix.remove(it->first, it->second).isOk());
        m.erase(it);
      } else if (op < 9) {
        auto it = std::next(m.begin(), std::ptrdiff_t(rng() % m.size()));
        Entry moved{randomKey(rng, rc.width), it->second};
        ASSERT_TRUE(ix.update(it->first, moved.first, it->second).isOk());
        m.erase(it);
        m.insert(moved);
      } else {
        Entry e{randomKey(rng, rc.width), std::uint32_t(rng() % 5000 + 1)};
        Status st = ix.remove(e.first, e.second);
        EXPECT_EQ(st.code(), m.erase(e) ? Status::Code::Ok : Status::Code::NotFound);
      }
    }
    // Half the batches end by draining much of the tree, so pages empty and the root shrinks.
    if (batch % 4 == 3) {
      while (m.size() > 20) {
        auto it = std::next(m.begin(), std::ptrdiff_t(rng() % m.size()));
        ASSERT_TRUE(a->remove(it->first, it->second).isOk());
        m.erase(it);
      }
    }
    for (IndexFile* ix : {a.get(), b.get()}) {
      if (!ix) continue;
      ASSERT_EQ(scan(*ix, false), sorted(m, false)) << "batch " << batch;
      ASSERT_EQ(scan(*ix, true), sorted(m, true)) << "batch " << batch;
      ASSERT_EQ(scan(*ix, false, IndexFile::Cursor::Follow::EachPage), sorted(m, false));
      checkSeeks(*ix, m, rng, rc.width);
      EXPECT_EQ(ix->entryCount(), m.size());
    }
  }
  // Everything survives closing and reopening.
  a.reset();
  b.reset();
  ASSERT_TRUE(IndexFile::open(fs, "t.kvx", &a).isOk());
  EXPECT_EQ(scan(*a, false), sorted(m, false));
  EXPECT_EQ(a->expression(), "UPPER(name)");
  EXPECT_EQ(a->keyWidth(), rc.width);
}

INSTANTIATE_TEST_SUITE_P(Shapes, IndexModelTest,
                         ::testing::Values(RandomCase{200, 16384, false},  // 19 entries a page: deep tree
                                           RandomCase{200, 3, true},       // tiny cache, two opens
                                           RandomCase{8, 16384, true}));   // wide pages

// A small fixed index for the edges of cursor movement and seeking.
class IndexCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(IndexFile::create(fs, "c.kvx", "UPPER(code)", 4, &ix).isOk());
    ASSERT_TRUE(ix->build({{"AB  ", 7}, {"B   ", 2}, {"AA  ", 9}, {"AB  ", 3}, {"ABC ", 1}}).isOk());
  }
  Entry at(const IndexFile::Cursor& c) { return {std::string(c.key()), c.recno()}; }
  test::MemFileSystem fs;
  std::unique_ptr<IndexFile> ix;
};

TEST_F(IndexCursorTest, SeeksSoftPartialAndExact) {
  struct Case {
    std::string key;
    Entry want;  // empty key: eof
    bool matched;
  } cases[] = {
      {"", {"AA  ", 9}, true},     {"A", {"AA  ", 9}, true},      {"AB", {"AB  ", 3}, true},
      {"AB  ", {"AB  ", 3}, true}, {"ABC", {"ABC ", 1}, true},    {"ABD", {"B   ", 2}, false},
      {"AC", {"B   ", 2}, false},  {"B   X", {"B   ", 2}, false}, {"C", {"", 0}, false},
      {"\xFF", {"", 0}, false},
  };
  auto c = ix->cursor();
  for (const Case& t : cases) {
    bool matched = !t.matched;
    ASSERT_TRUE(c.seek(t.key, &matched).isOk()) << t.key;
    if (t.want.first.empty()) {
      EXPECT_TRUE(c.eof()) << t.key;
    } else {
      EXPECT_EQ(at(c), t.want) << t.key;
    }
    EXPECT_EQ(matched, t.matched) << t.key;
  }
  bool found = false;
  ASSERT_TRUE(c.seekExact("AB  ", 7, &found).isOk());
  EXPECT_TRUE(found);
  EXPECT_EQ(at(c), Entry("AB  ", 7));
  ASSERT_TRUE(c.seekExact("AB  ", 5, &found).isOk());
  EXPECT_FALSE(found);
  EXPECT_EQ(at(c), Entry("AB  ", 7));
  EXPECT_EQ(c.seekExact("AB", 7, &found).code(), Status::Code::Invalid);
}

TEST_F(IndexCursorTest, StepsPastBothEnds) {
  auto c = ix->cursor();
  EXPECT_TRUE(c.eof());          // a new cursor stands nowhere
  ASSERT_TRUE(c.prev().isOk());  // prev from eof: the last entry
  EXPECT_EQ(at(c), Entry("B   ", 2));
  ASSERT_TRUE(c.next().isOk());
  EXPECT_TRUE(c.eof());
  EXPECT_EQ(c.key(), "");
  ASSERT_TRUE(c.next().isOk());
  EXPECT_TRUE(c.eof());
  ASSERT_TRUE(c.first().isOk());
  ASSERT_TRUE(c.prev().isOk());
  EXPECT_TRUE(c.bof());
  ASSERT_TRUE(c.prev().isOk());
  EXPECT_TRUE(c.bof());
  ASSERT_TRUE(c.next().isOk());  // next from bof: the first entry
  EXPECT_EQ(at(c), Entry("AA  ", 9));
}

TEST_F(IndexCursorTest, EmptyIndexHasNoEntries) {
  ASSERT_TRUE(ix->build(std::vector<Entry>{}).isOk());
  auto c = ix->cursor();
  for (auto move :
       {&IndexFile::Cursor::first, &IndexFile::Cursor::last, &IndexFile::Cursor::next, &IndexFile::Cursor::prev}) {
    ASSERT_TRUE((c.*move)().isOk());
    EXPECT_FALSE(c.onEntry());
  }
  bool matched = true;
  ASSERT_TRUE(c.seek("A", &matched).isOk());
  EXPECT_TRUE(c.eof());
  EXPECT_FALSE(matched);
  EXPECT_EQ(ix->remove("AA  ", 9).code(), Status::Code::NotFound);
}

// A second open is another station: its cursor notices changes made through the first one and
// steps relative to the (key, recno) it stood on, even when that entry is gone.
TEST_F(IndexCursorTest, SecondOpenFollowsChanges) {
  std::unique_ptr<IndexFile> other;
  ASSERT_TRUE(IndexFile::open(fs, "c.kvx", &other).isOk());
  auto c = other->cursor();
  bool found = false;
  ASSERT_TRUE(c.seekExact("AB  ", 7, &found).isOk());
  ASSERT_TRUE(found);
  std::uint64_t before = other->changeCounter();
  ASSERT_TRUE(ix->remove("AB  ", 7).isOk());
  ASSERT_TRUE(ix->insert("AB  ", 5).isOk());
  ASSERT_TRUE(c.next().isOk());
  EXPECT_EQ(at(c), Entry("ABC ", 1));
  EXPECT_GT(other->changeCounter(), before);
  ASSERT_TRUE(ix->remove("ABC ", 1).isOk());
  ASSERT_TRUE(c.prev().isOk());
  EXPECT_EQ(at(c), Entry("AB  ", 5));
  ASSERT_TRUE(ix->update("AA  ", "C   ", 9).isOk());
  ASSERT_TRUE(c.last().isOk());
  EXPECT_EQ(at(c), Entry("C   ", 9));
  // A rebuild through the other open replaces everything under the cursor.
  ASSERT_TRUE(ix->build({{"D   ", 4}}).isOk());
  ASSERT_TRUE(c.prev().isOk());
  EXPECT_TRUE(c.bof());
  EXPECT_EQ(scan(*other, false), (std::vector<Entry>{{"D   ", 4}}));
}

// While another open holds the tree lock, changes (and, under an exclusive hold, reads) give Busy
// and leave the index as it was; once it lets go everything works again.
TEST_F(IndexCursorTest, HeldTreeLockGivesBusy) {
  std::unique_ptr<platform::File> other;
  ASSERT_TRUE(fs.open("c.kvx", platform::OpenMode::ReadWrite, &other));
  ix->setLockWait(std::chrono::microseconds(0));
  auto c = ix->cursor();
  ASSERT_EQ(other->lock(kvx::kTreeLock, 1, false), platform::LockResult::Granted);
  EXPECT_TRUE(c.first().isOk());  // readers share
  Status st = ix->insert("ZZ  ", 1);
  EXPECT_EQ(st.code(), Status::Code::Busy);
  EXPECT_NE(st.message().find("c.kvx"), std::string::npos);
  ASSERT_EQ(other->lock(kvx::kTreeLock, 1, true), platform::LockResult::Granted);
  EXPECT_EQ(c.next().code(), Status::Code::Busy);
  EXPECT_EQ(ix->sync().code(), Status::Code::Busy);
  other->unlock(kvx::kTreeLock, 1);
  ASSERT_TRUE(ix->insert("ZZ  ", 1).isOk());
  ASSERT_TRUE(c.last().isOk());
  EXPECT_EQ(at(c), Entry("ZZ  ", 1));
}

TEST(IndexFileTest, RejectsBadArguments) {
  test::MemFileSystem fs;
  std::unique_ptr<IndexFile> ix;
  EXPECT_EQ(IndexFile::create(fs, "x.kvx", "K", 0, &ix).code(), Status::Code::Invalid);
  EXPECT_EQ(IndexFile::create(fs, "x.kvx", "K", IndexFile::kMaxKeyWidth + 1, &ix).code(), Status::Code::Invalid);
  EXPECT_EQ(IndexFile::create(fs, "x.kvx", std::string(IndexFile::kMaxExpression + 1, 'x'), 5, &ix).code(),
            Status::Code::Invalid);
  Status missing = IndexFile::open(fs, "none.kvx", &ix);
  EXPECT_EQ(missing.code(), Status::Code::NotFound);
  EXPECT_NE(missing.message().find("none.kvx"), std::string::npos);

  ASSERT_TRUE(IndexFile::create(fs, "x.kvx", "K", 3, &ix).isOk());
  ASSERT_TRUE(ix->insert("abc", 1).isOk());
  EXPECT_EQ(ix->insert("ab", 1).code(), Status::Code::Invalid);
  EXPECT_EQ(ix->remove("abcd", 1).code(), Status::Code::Invalid);
  EXPECT_EQ(ix->update("abc", "x", 1).code(), Status::Code::Invalid);
  EXPECT_EQ(ix->update("zzz", "abd", 1).code(), Status::Code::NotFound);
  EXPECT_EQ(ix->build({{"abc", 1}, {"toolong", 2}}).code(), Status::Code::Invalid);
  ASSERT_TRUE(ix->insert("abc", 1).isOk());  // already there: no change
  EXPECT_EQ(scan(*ix, false), (std::vector<Entry>{{"abc", 1}}));
  auto wrong = IndexFile::BulkLoader(4);
  EXPECT_EQ(ix->build(std::move(wrong)).code(), Status::Code::Invalid);
}

// One pass over 100,000 entries gives the same index as inserting them one by one, in random
// order, with duplicate keys and a repeated pair.
TEST(IndexFileTest, BuildEqualsInserts) {
  test::MemFileSystem fs;
  std::mt19937 rng(7);
  std::vector<Entry> entries;
  for (std::uint32_t r = 1; r <= 100000; ++r) entries.emplace_back(pad(std::to_string(rng() % 30000), 12), r);
  entries.push_back(entries[500]);
  std::unique_ptr<IndexFile> built, inserted;
  ASSERT_TRUE(IndexFile::create(fs, "b.kvx", "K", 12, &built).isOk());
  ASSERT_TRUE(IndexFile::create(fs, "i.kvx", "K", 12, &inserted).isOk());
  auto loader = built->loader();
  for (const auto& [k, r] : entries) ASSERT_TRUE(loader.add(k, r).isOk());
  ASSERT_TRUE(built->build(std::move(loader)).isOk());
  for (const auto& [k, r] : entries) ASSERT_TRUE(inserted->insert(k, r).isOk());
  EXPECT_EQ(built->entryCount(), 100000u);
  std::vector<Entry> want(entries.begin(), entries.end() - 1);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(scan(*built, false), want);
  EXPECT_EQ(scan(*inserted, false), want);
  EXPECT_EQ(scan(*built, true), scan(*inserted, true));
  // The built file keeps working as a tree: change it and reopen.
  ASSERT_TRUE(built->remove(want[0].first, want[0].second).isOk());
  ASSERT_TRUE(built->insert(pad("zz", 12), 1).isOk());
  built.reset();
  ASSERT_TRUE(IndexFile::open(fs, "b.kvx", &built).isOk());
  auto c = built->cursor();
  ASSERT_TRUE(c.first().isOk());
  EXPECT_EQ(Entry(std::string(c.key()), c.recno()), want[1]);
  ASSERT_TRUE(c.last().isOk());
  EXPECT_EQ(c.key(), pad("zz", 12));
}

// Keys longer than the sort's leading words, most of them sharing a long beginning (a system
// number before a product name), many alike, some exactly repeated: the build's order is the
// sorted order of the entries, each once.
TEST(IndexFileTest, BuildOrdersLongKeysThatShareTheirBeginnings) {
  test::MemFileSystem fs;
  std::mt19937 rng(11);
  std::vector<Entry> entries;
  for (std::uint32_t r = 1; r <= 60000; ++r) {
    const std::string sys = "SYS-" + std::to_string(10000 + rng() % (r % 3 ? 40 : 4000));
    entries.emplace_back(pad(pad(sys, 15) + "PRODUCT " + std::to_string(rng() % 300), 40), r);
    if (r % 97 == 0) entries.push_back(entries[rng() % entries.size()]);
  }
  std::unique_ptr<IndexFile> built;
  ASSERT_TRUE(IndexFile::create(fs, "l.kvx", "K", 40, &built).isOk());
  auto loader = built->loader();
  for (const auto& [k, r] : entries) ASSERT_TRUE(loader.add(k, r).isOk());
  ASSERT_TRUE(built->build(std::move(loader)).isOk());
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  EXPECT_EQ(scan(*built, false), entries);
}

// Many entries put in as one change (an import's) give the tree one-by-one inserts give: into an
// empty file and a built one (more entries than its leaves have room for, so most split), with a cache too
// small to hold the pages changed (the pages written so far are read back from the change, not
// the file), a pair already there, and read again from the file by a fresh open and by an open
// made before the change.
TEST(IndexFileTest, ManyEntriesAtOnceEqualOneByOneInserts) {
  struct Case {
    std::uint32_t existing, added;
    std::size_t cacheLimit;
  };
  for (const Case& c : {Case{0, 700, 16384}, Case{3000, 400, 16384}, Case{3000, 3000, 3}}) {
    SCOPED_TRACE(std::to_string(c.existing) + " + " + std::to_string(c.added) + ", cache " +
                 std::to_string(c.cacheLimit));
    test::MemFileSystem fs;
    std::mt19937 rng(11);
    std::unique_ptr<IndexFile> ix, before;
    ASSERT_TRUE(IndexFile::create(fs, "m.kvx", "K", 12, &ix).isOk());
    Model model;
    auto loader = ix->loader();
    for (std::uint32_t r = 1; r <= c.existing; ++r) {
      const Entry e(pad(std::to_string(rng() % 5000), 12), r);
      model.insert(e);
      ASSERT_TRUE(loader.add(e.first, e.second).isOk());
    }
    ASSERT_TRUE(ix->build(std::move(loader)).isOk());
    ASSERT_TRUE(IndexFile::open(fs, "m.kvx", &before).isOk());
    ix->setCacheLimit(c.cacheLimit);
    std::vector<Entry> added;
    for (std::uint32_t r = c.existing + 1; r <= c.existing + c.added; ++r)
      added.emplace_back(pad(std::to_string(rng() % 5000), 12), r);
    if (!model.empty()) added.push_back(*model.begin());
    model.insert(added.begin(), added.end());
    ASSERT_TRUE(ix->insertMany(added).isOk());
    EXPECT_EQ(ix->entryCount(), model.size());
    EXPECT_EQ(scan(*ix, false), sorted(model, false));
    EXPECT_EQ(scan(*before, true), sorted(model, true));
    ix.reset();
    ASSERT_TRUE(IndexFile::open(fs, "m.kvx", &ix).isOk());
    EXPECT_EQ(scan(*ix, false), sorted(model, false));
    checkSeeks(*ix, model, rng, 12);
  }
}

}  // namespace
}  // namespace kv::table
