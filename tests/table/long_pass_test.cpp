// Long passes over a table: ordered scans that read each record once, passes that read many
// records per read, and a shared station whose buffer no longer matches its cursor.
#include <algorithm>
#include <random>

#include "table_test_util.h"

namespace kv::table {
namespace {

using test::TempDir;
using values::Value;

// 200-byte records: a pass over 3000 of them spans several 256 KiB chunks and many index pages.
const FieldList kFields = {{"code", 'C', 8, 0}, {"filler", 'C', 191, 0}};
const std::vector<IndexSpec> kIndexes = {{"codes", "UPPER(code)"}};

std::string codeOf(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "K%05d", (i * 7919) % 3000);  // index order differs from record order
  return b;
}

void fill(Engine& e, const std::string& path, int n) {
  WorkArea* a = nullptr;
  KV_OK(e.create(path, kFields));
  KV_OK(e.open(path, OpenOptions{}, &a));
  for (int i = 0; i < n; ++i) {
    KV_OK(a->appendBlank());
    KV_OK(a->put("code", Value(codeOf(i))));
    KV_OK(a->write());
    if (i % 97 == 5) KV_OK(a->markDeleted());
  }
  KV_OK(e.close(a->alias()));
}

TEST(LongPass, ScansPacksAndCountsAcrossChunksAndPages) {
  TempDir dir;
  Engine e(platform::posixFileSystem());
  fill(e, dir.file("t"), 3000);
  int deleted = 0;
  for (int i = 0; i < 3000; ++i) deleted += i % 97 == 5;
  for (bool shared : {false, true}) {
    OpenOptions o;
    o.shared = shared;
    o.indexes = kIndexes;
    WorkArea* a = nullptr;
    KV_OK(e.open(dir.file("t"), o, &a));
    std::uint32_t visible = 0;
    KV_OK(a->visibleCount(&visible));
    EXPECT_EQ(visible, 3000u - deleted);
    // In index order every visible record once, ascending, also when a record is changed (not its
    // key) on the way.
    std::string last;
    std::uint32_t seen = 0;
    KV_OK(a->goTop());
    while (!a->eof()) {
      std::string code = a->value("code").text();
      EXPECT_LT(last, code);
      last = code;
      ++seen;
      if (seen == 1500) {
        KV_OK(a->lockRecord());
        KV_OK(a->put("filler", Value("changed")));
        KV_OK(a->write());
        KV_OK(a->unlockRecord());
      }
      KV_OK(a->skip());
    }
    EXPECT_EQ(seen, visible);
    KV_OK(e.close(a->alias()));
  }
  WorkArea* a = nullptr;
  OpenOptions o;
  o.indexes = kIndexes;
  KV_OK(e.open(dir.file("t"), o, &a));
  KV_OK(e.pack(*a));
  std::uint32_t count = 0;
  KV_OK(a->recordCount(&count));
  EXPECT_EQ(count, 3000u - deleted);
  // Records keep their order.
  std::vector<std::string> before, after;
  for (int i = 0; i < 3000; ++i)
    if (i % 97 != 5) before.push_back(codeOf(i));
  KV_OK(a->setOrder(0));
  KV_OK(a->goTop());
  while (!a->eof()) {
    after.push_back(a->value("code").text().substr(0, 6));
    KV_OK(a->skip());
  }
  EXPECT_EQ(after, before);
}

TEST(LongPass, SharedSkipFollowsTheKeyOfARereadRecord) {
  TempDir dir;
  Engine one(platform::posixFileSystem()), two(platform::posixFileSystem());
  KV_OK(one.create(dir.file("t"), kFields));
  OpenOptions o;
  o.shared = true;
  o.indexes = kIndexes;
  WorkArea *a = nullptr, *b = nullptr;
  KV_OK(one.open(dir.file("t"), o, &a));
  KV_OK(two.open(dir.file("t"), o, &b));
  for (const char* code : {"B", "D", "F", "H"}) {
    KV_OK(a->appendBlank());
    KV_OK(a->put("code", Value(code)));
    KV_OK(a->write());
    KV_OK(a->unlockRecord());
  }
  KV_OK(b->seek("B"));
  KV_OK(a->goTo(1));
  KV_OK(a->lockRecord());
  KV_OK(a->put("code", Value("G")));
  KV_OK(a->write());
  KV_OK(a->unlockRecord());
  KV_OK(b->reread());  // B now shows record 1 as "G": its next record is "H"
  KV_OK(b->skip());
  EXPECT_EQ(b->value("code").text().substr(0, 1), "H");
  KV_OK(b->skip(-1));
  EXPECT_EQ(b->recno(), 1u);
}

// An index many times larger than its page cache: pages give way one by one as the scans and seeks
// go, and every answer is still the sorted model's, in both sharing modes.
TEST(LongPass, ScansAndSeeksPastTheIndexCacheLimitFollowTheSortedModel) {
  TempDir dir;
  Engine e(platform::posixFileSystem());
  fill(e, dir.file("t"), 3000);
  std::vector<std::pair<std::string, std::uint32_t>> model;  // visible records by (code, recno)
  for (int i = 0; i < 3000; ++i)
    if (i % 97 != 5) model.emplace_back(codeOf(i), static_cast<std::uint32_t>(i + 1));
  std::sort(model.begin(), model.end());
  for (bool shared : {false, true}) {
    OpenOptions o;
    o.shared = shared;
    o.indexes = kIndexes;
    o.indexCachePages = 3;  // the index has about a dozen pages
    WorkArea* a = nullptr;
    KV_OK(e.open(dir.file("t"), o, &a));
    std::vector<std::pair<std::string, std::uint32_t>> forward, backward;
    KV_OK(a->goTop());
    while (!a->eof()) {
      forward.emplace_back(a->value("code").text().substr(0, 6), a->recno());
      KV_OK(a->skip(1));
    }
    EXPECT_EQ(forward, model);
    KV_OK(a->goBottom());
    while (!a->bof()) {
      backward.emplace_back(a->value("code").text().substr(0, 6), a->recno());
      KV_OK(a->skip(-1));
    }
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, model);
    std::mt19937 rng(7);
    for (int k = 0; k < 300; ++k) {
      char b[16];
      std::snprintf(b, sizeof b, "K%05d", int(rng() % 3100));
      const std::string sought = b;
      KV_OK(a->seek(sought, SeekMode::Soft));
      auto it = std::lower_bound(model.begin(), model.end(), std::make_pair(sought, std::uint32_t(0)));
      if (it == model.end()) {
        EXPECT_TRUE(a->eof()) << sought;
        continue;
      }
      EXPECT_EQ(a->found(), it->first == sought) << sought;
      EXPECT_EQ(a->recno(), it->second) << sought;
      if (++it != model.end()) {
        KV_OK(a->skip(1));
        EXPECT_EQ(a->recno(), it->second) << "after " << sought;
      }
    }
    KV_OK(e.close(a->alias()));
  }
}

}  // namespace
}  // namespace kv::table
