// Damaged index files: truncation and corruption give a clean Corrupt status naming the file, and
// a crash or power loss at any write never leaves a file that opens as valid with wrong content.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "support/temp_folder.h"
#include "table/index_file.h"
#include "table/index_test_fs.h"

namespace kv::table {
namespace {

using Entry = std::pair<std::string, std::uint32_t>;

// Multiplying by 7919 modulo the prime 100003 scatters neighbouring numbers but keeps keys
// distinct for the small i used here: 1 gives "7919", 13 gives 102947 - 100003 = "2944". A residue
// has at most six digits, so width 10 only pads and never cuts.
std::string key(std::uint32_t i, int width = 10) {
  std::string k = std::to_string(i * 7919 % 100003);
  k.resize(std::size_t(width), ' ');
  return k;
}

// Entries come in recno order, not key order, so a scan matches them only after sortedOf.
std::vector<Entry> baseEntries(std::uint32_t n) {
  std::vector<Entry> v;
  for (std::uint32_t i = 1; i <= n; ++i) v.emplace_back(key(i), i);
  return v;
}

// Reads everything the index offers: both scans, a few seeks and (write) after the scan inserts
// of more entries than a leaf holds, so that one splits and takes a page. The first failure.
Status walk(IndexFile& ix, std::vector<Entry>* seen = nullptr, bool write = true) {
  auto c = ix.cursor();
  std::vector<Entry> out;
  Status st = c.first();
  while (st.isOk() && c.onEntry()) {
    out.emplace_back(std::string(c.key()), c.recno());
    st = c.next();
  }
  if (!st.isOk()) return st;
  for (st = c.last(); st.isOk() && c.onEntry(); st = c.prev()) {
  }
  if (!st.isOk()) return st;
  for (std::uint32_t i = 1; i < 3000 && st.isOk(); i += 97) st = c.seek(key(i));
  if (!st.isOk()) return st;
  if (seen) *seen = out;
  if (!write) return Status::success();
  std::vector<Entry> added;
  for (std::uint32_t r = 5000; r <= 5000 + std::uint32_t(kvx::Geometry(10).leafCap); ++r)
    added.emplace_back(key(5000), r);
  return ix.insertMany(added);
}

// Pairs compare by key first and then recno, the order in which a forward scan returns entries.
std::vector<Entry> sortedOf(std::vector<Entry> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Rewrites the header state of a file image, keeping its checksum right.
void editState(std::string& img, const std::function<void(kvx::HeaderState&)>& edit) {
  kvx::HeaderState s;
  kv::table::Status st = kvx::decodeState(img.data(), &s);
  // A failure here returns from editState alone; the calling test carries on with an unedited
  // image.
  ASSERT_TRUE(st.isOk()) << st.message();
  edit(s);
  kvx::encodeState(img.data(), s);
}

// With openFails set, open itself must report Corrupt. Otherwise open has to succeed and the walk
// must run into the damage.
struct DamageCase {
  const char* name;
  std::function<void(std::string&)> damage;
  bool openFails;
};

TEST(IndexDamageTest, DamagedFilesGiveCorruptNamingTheFile) {
  const std::uint32_t P = kvx::kPageSize;
  const DamageCase cases[] = {
      {"empty file", [](std::string& f) { f.clear(); }, true},
      {"header cut short", [](std::string& f) { f.resize(60); }, true},
      {"header only", [&](std::string& f) { f.resize(P); }, true},
      {"half the pages", [](std::string& f) { f.resize(f.size() / 2); }, true},
      {"magic", [](std::string& f) { f[0] ^= 1; }, true},
      {"key width", [](std::string& f) { f[16] ^= 2; }, true},
      {"expression", [](std::string& f) { f[kvx::kExpressionAt] ^= 4; }, true},
      {"counter", [](std::string& f) { f[33] ^= 8; }, true},
      {"dirty mark", [](std::string& f) { editState(f, [](auto& s) { s.flags = kvx::kFlagDirty; }); }, true},
      {"change in progress", [](std::string& f) { editState(f, [](auto& s) { s.flags = kvx::kFlagInProgress; }); },
       true},
      {"page count past the end", [](std::string& f) { editState(f, [](auto& s) { s.pageCount += 5; }); }, true},
      {"root is a leaf", [](std::string& f) { editState(f, [](auto& s) { s.root = 1; }); }, false},
      {"height too small", [](std::string& f) { editState(f, [](auto& s) { s.height = 1; }); }, false},
      {"height too large", [](std::string& f) { editState(f, [](auto& s) { s.height = 3; }); }, false},
      {"free list points at a leaf", [](std::string& f) { editState(f, [](auto& s) { s.freeHead = 2; }); }, false},
      {"root page byte", [](std::string& f) { f[f.size() - 100] ^= 1; }, false},
      {"leaf page byte", [&](std::string& f) { f[3 * P + 500] ^= 1; }, false},
      {"leaf page moved", [&](std::string& f) { f.replace(4 * P, P, f.substr(3 * P, P)); }, false},
      {"leaf entries out of order, resealed",
       [&](std::string& f) {
         kvx::Page pg;
         std::memcpy(pg.d, f.data() + 3 * P, P);
         kvx::Geometry g(10);
         std::string first(pg.d + g.leafAt(0), g.entry);
         std::memcpy(pg.d + g.leafAt(0), pg.d + g.leafAt(1), g.entry);
         std::memcpy(pg.d + g.leafAt(1), first.data(), g.entry);
         kvx::sealPage(pg, 3);
         f.replace(3 * P, P, std::string(pg.d, P));
       },
       false},
      {"leaf chain loops back, resealed",
       [&](std::string& f) {
         kvx::Page pg;
         std::memcpy(pg.d, f.data() + 2 * P, P);
         kvx::setNext(pg, 1);
         kvx::sealPage(pg, 2);
         f.replace(2 * P, P, std::string(pg.d, P));
       },
       false},
      {"leaf count too large, resealed",
       [&](std::string& f) {
         kvx::Page pg;
         std::memcpy(pg.d, f.data() + 2 * P, P);
         kvx::setCount(pg, 2000);
         kvx::sealPage(pg, 2);
         f.replace(2 * P, P, std::string(pg.d, P));
       },
       false},
  };
  for (const DamageCase& dc : cases) {
    SCOPED_TRACE(dc.name);
    test::MemFileSystem fs;
    std::unique_ptr<IndexFile> ix;
    ASSERT_TRUE(IndexFile::create(fs, "d.kvx", "UPPER(sys_no)", 10, &ix).isOk());
    ASSERT_TRUE(ix->build(baseEntries(3000)).isOk());  // 12 leaves under one root
    ix.reset();
    dc.damage(fs.bytes("d.kvx"));
    Status st = IndexFile::open(fs, "d.kvx", &ix);
    if (dc.openFails) {
      EXPECT_EQ(st.code(), Status::Code::Corrupt) << st.message();
    } else {
      ASSERT_TRUE(st.isOk()) << st.message();
      st = walk(*ix);
      EXPECT_EQ(st.code(), Status::Code::Corrupt) << st.message();
    }
    EXPECT_NE(st.message().find("d.kvx"), std::string::npos) << st.message();
  }
}

TEST(IndexDamageTest, PowerLossKeepsOnlySyncedStateValid) {
  test::MemFileSystem fs;
  std::unique_ptr<IndexFile> ix;
  ASSERT_TRUE(IndexFile::create(fs, "p.kvx", "K", 10, &ix).isOk());
  ASSERT_TRUE(ix->build(baseEntries(1000)).isOk());
  ASSERT_TRUE(ix->insert(key(2000), 2000).isOk());
  ASSERT_TRUE(ix->sync().isOk());
  // The order matters: the cut restores the last synced bytes, the kill stops the closing open
  // from writing to them, and only after revive can the file be opened again.
  fs.powerCut();
  fs.kill();
  ix.reset();
  fs.revive();
  ASSERT_TRUE(IndexFile::open(fs, "p.kvx", &ix).isOk());
  std::vector<Entry> seen;
  auto want = baseEntries(1000);
  want.emplace_back(key(2000), 2000);
  ASSERT_TRUE(walk(*ix, &seen).isOk());
  EXPECT_EQ(seen, sortedOf(want));

  ASSERT_TRUE(ix->insert(key(3000), 3000).isOk());  // not synced
  fs.powerCut();
  fs.kill();
  ix.reset();
  fs.revive();
  // The cut restores the last synced image. Corrupt is therefore expected only if a change made
  // since the reopen synced a mark of itself before the cut; otherwise the older, valid image
  // would open.
  EXPECT_EQ(IndexFile::open(fs, "p.kvx", &ix).code(), Status::Code::Corrupt);
}

// The process dies at every write or sync of an operation in turn. Afterwards the file, opened
// anew or read through a second open that stayed, is either Corrupt or holds exactly the
// content before or after the operation.
TEST(IndexDamageTest, DeathAtAnyWriteNeverLeavesWrongContent) {
  struct Op {
    const char* name;
    std::function<Status(IndexFile&)> run;
    std::function<void(std::vector<Entry>&)> model;
  };
  // A key before every other: its entries go into the first leaf.
  const std::string first = "0" + std::string(9, ' ');
  const Op ops[] = {
      {"insert with split", [&](IndexFile& ix) { return ix.insert(first, 9000); },
       [&](std::vector<Entry>& m) { m.emplace_back(first, 9000); }},
      {"remove", [](IndexFile& ix) { return ix.remove(key(77), 77); },
       [](std::vector<Entry>& m) { m.erase(std::find(m.begin(), m.end(), Entry(key(77), 77))); }},
      {"update", [](IndexFile& ix) { return ix.update(key(78), key(1), 78); },
       [](std::vector<Entry>& m) { std::find(m.begin(), m.end(), Entry(key(78), 78))->first = key(1); }},
      {"build", [](IndexFile& ix) { return ix.build(baseEntries(700)); },
       [](std::vector<Entry>& m) { m = baseEntries(700); }},
  };
  for (const Op& op : ops) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(op.name) + " dying at step " + std::to_string(n));
      test::MemFileSystem fs;
      std::unique_ptr<IndexFile> ix, stays;
      ASSERT_TRUE(IndexFile::create(fs, "f.kvx", "K", 10, &ix).isOk());
      ASSERT_TRUE(ix->build(baseEntries(873)).isOk());
      // A built leaf keeps room: the first one is filled up by inserts, so that the next insert
      // into it splits it.
      auto base = baseEntries(873);
      kvx::Page leaf;
      std::memcpy(leaf.d, fs.bytes("f.kvx").data() + kvx::kPageSize, kvx::kPageSize);
      for (int r = 9001, room = kvx::Geometry(10).leafCap - kvx::pageCount(leaf); room > 0; ++r, --room) {
        ASSERT_TRUE(ix->insert(first, std::uint32_t(r)).isOk());
        base.emplace_back(first, std::uint32_t(r));
      }
      ASSERT_TRUE(ix->sync().isOk());
      ASSERT_TRUE(IndexFile::open(fs, "f.kvx", &stays).isOk());
      auto before = sortedOf(base);
      auto after = base;
      op.model(after);
      after = sortedOf(after);
      fs.dieAfter(n);
      bool completed = op.run(*ix).isOk();
      fs.kill();
      ix.reset();
      fs.revive();
      std::vector<Entry> seen;
      Status st = walk(*stays, &seen, false);
      if (st.isOk()) {
        EXPECT_TRUE(seen == before || seen == after);
      } else {
        EXPECT_EQ(st.code(), Status::Code::Corrupt) << st.message();
      }
      stays.reset();
      st = IndexFile::open(fs, "f.kvx", &ix);
      if (st.isOk()) {
        st = walk(*ix, &seen);
        ASSERT_TRUE(st.isOk()) << st.message();
        EXPECT_TRUE(seen == before || seen == after);
      } else {
        EXPECT_EQ(st.code(), Status::Code::Corrupt) << st.message();
      }
      if (completed) break;
    }
  }
}

// Real processes on the real file system: a child's change is seen by the parent's open, and a
// child that dies without syncing leaves a file the next opener reports Corrupt.
TEST(IndexDamageTest, ChildProcessesShareTheFile) {
  test::TempDir dir;
  const std::string path = dir.file("shared.kvx");
  platform::FileSystem& fs = platform::posixFileSystem();
  std::unique_ptr<IndexFile> ix;
  ASSERT_TRUE(IndexFile::create(fs, path, "K", 10, &ix).isOk());
  ASSERT_TRUE(ix->build(baseEntries(500)).isOk());
  auto child = [&](bool syncAndClose) {
    pid_t pid = fork();
    if (pid == 0) {
      std::unique_ptr<IndexFile> mine;
      bool ok = IndexFile::open(fs, path, &mine).isOk() && mine->insert(key(9999), 9999).isOk();
      if (ok && syncAndClose) {
        mine.reset();
        _exit(0);
      }
      _exit(ok ? 0 : 1);  // dies holding unsynced changes
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  ASSERT_TRUE(child(true));
  auto c = ix->cursor();
  bool matched = false;
  ASSERT_TRUE(c.seek(key(9999), &matched).isOk());
  EXPECT_TRUE(matched);
  ASSERT_TRUE(ix->remove(key(9999), 9999).isOk());
  ix.reset();
  ASSERT_TRUE(child(false));
  EXPECT_EQ(IndexFile::open(fs, path, &ix).code(), Status::Code::Corrupt);
}

}  // namespace
}  // namespace kv::table
