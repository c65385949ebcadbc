// The browse over index files that do not match their table: records another program appended
// are found when the table is opened (the index rebuilt with the progress display), and a
// damaged index page found in the middle of a browse is rebuilt there, so the browse shows every
// record either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "browse_fixture.h"
#include "support/file_bytes.h"
#include "table/byte_order.h"
#include "table/index_page.h"

namespace kv::browse::test {
namespace {

using kv::test::readWhole;
using kv::test::writeWhole;

// What a script or a spreadsheet's .dbf export does: records written after the last one and the
// header's count moved, the index files left alone.
void appendLikeAnotherProgram(const std::filesystem::path& dbf, const std::vector<std::string>& numbers) {
  std::string b = readWhole(dbf);
  const std::uint32_t count = table::get32(b.data() + 4), header = table::get16(b.data() + 8),
                      length = table::get16(b.data() + 10);
  std::string records;
  for (const std::string& no : numbers) {
    std::string r = " " + no;
    r.resize(length, ' ');
    records += r;
  }
  b = b.substr(0, header + count * length) + records + "\x1A";
  const std::uint32_t n = count + static_cast<std::uint32_t>(numbers.size());
  table::put32(b.data() + 4, n);
  writeWhole(dbf, b);
}

class IndexRepairTest : public BrowseTest {
 protected:
  // Pages through the whole system browse (8 rows a page) and gives every system number shown.
  std::set<std::string> browseEverything(int pages) {
    snaps.clear();
    keys().press(kSnapKey);
    for (int i = 0; i < pages; ++i) keys().after(1).press(key::PgDn).after(1).press(kSnapKey);
    keys().press(key::Esc);
    int level = 0;
    run("system", {"system01"}, "sys_no",
        [&] { return ZBROWSE(level, "System File", "AED", 8, 6, 3, "", Value(""), "SYSTEM.HLP"); });
    std::set<std::string> seen;
    for (const Snapshot& s : snaps)
      for (int r = 10; r < 18; ++r) {
        std::string no = screen::trimRight(s.row(r).substr(6, 15));
        if (no.rfind("SYS", 0) == 0) seen.insert(no);
      }
    return seen;
  }
  static std::string number(int i) {
    std::string n = std::to_string(i);
    return "SYS" + std::string(3 - n.size(), '0') + n;
  }
};

TEST_F(IndexRepairTest, RecordsAnotherProgramAppendedAreFoundAtOpenAndShown) {
  systems(3);
  std::vector<std::string> added;
  for (int i = 101; i <= 112; ++i) added.push_back(number(i));
  appendLikeAnotherProgram(f.sh.folder.path() / "system.dbf", added);
  std::set<std::string> all = {"SYS01", "SYS02", "SYS03"};
  all.insert(added.begin(), added.end());
  EXPECT_EQ(browseEverything(2), all);
  EXPECT_TRUE(f.saw("Creating index file SYSTEM")) << "rebuilt with the progress display";
  EXPECT_FALSE(f.saw("checksum"));
  // A search finds them too, in every order.
  store::OwnerScope owner("SEEK");
  store::ZOF("system", {"system01", "system02"});
  table::WorkArea* a = store::currentArea();
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->seek("SYS107"));
  EXPECT_TRUE(a->found());
  EXPECT_EQ(a->recno(), 10u);
}

TEST_F(IndexRepairTest, ADamagedIndexPageFoundDuringTheBrowseIsRebuiltAndEveryRecordShown) {
  constexpr int kSystems = 300;  // 214 keys to a leaf of system01: two leaves or more
  std::vector<kv::test::FieldValues> records;
  std::set<std::string> all;
  for (int i = 1; i <= kSystems; ++i) {
    records.push_back({{"sys_no", Value(number(i))}, {"name", Value("Name")}});
    all.insert(number(i));
  }
  f.add("system", records);
  // Damage the leaf that holds SYS250 (not the first one the browse starts on).
  const std::filesystem::path file = f.sh.folder.path() / "system01.kvx";
  std::string bytes = readWhole(file);
  const table::kvx::Geometry g(15);
  std::size_t damaged = 0;
  for (std::size_t p = 1; (p + 1) * table::kvx::kPageSize <= bytes.size() && !damaged; ++p) {
    table::kvx::Page pg;
    std::memcpy(pg.d, bytes.data() + p * table::kvx::kPageSize, table::kvx::kPageSize);
    if (table::kvx::pageType(pg) != table::kvx::kLeaf) continue;
    for (int e = 0; e < table::kvx::pageCount(pg); ++e)
      if (std::string(pg.d + g.leafAt(e), 6) == "SYS250") damaged = p;
  }
  ASSERT_NE(damaged, 0u);
  bytes[damaged * table::kvx::kPageSize + 2000] ^= 0x20;
  writeWhole(file, bytes);

  EXPECT_EQ(browseEverything(kSystems / 8 + 2), all);
  EXPECT_TRUE(f.saw("Creating index file SYSTEM")) << "rebuilt with the progress display";
  EXPECT_FALSE(f.saw("checksum mismatch"));
  // The file itself is whole again.
  store::closeAllTables();
  std::unique_ptr<table::IndexFile> ix;
  ASSERT_TRUE(table::IndexFile::open(platform::posixFileSystem(), file.string(), &ix));
  auto c = ix->cursor();
  std::size_t n = 0;
  for (table::Status s = c.first(); s && c.onEntry(); s = c.next()) ++n;
  EXPECT_EQ(n, std::size_t(kSystems));
}

}  // namespace
}  // namespace kv::browse::test
