// The memo texts of a batch read together: each exactly as a read of it alone gives it (none, a
// short one, a long one that needs more than the first read, the same text twice, in any order),
// and texts stored side by side cost one read of the file between them on a network folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../bench/counting_fs.h"
#include "support/temp_folder.h"
#include "table/memo_file.h"
#include "table_test_util.h"

namespace kv::table {
namespace {

TEST(MemoBatch, EachTextIsAsItsOwnReadGivesItAndNeighboursCostOneRead) {
  test::TempDir dir;
  const std::string path = dir.file("m.dbt");
  KV_OK(MemoFile::create(platform::posixFileSystem(), path));
  std::vector<std::uint32_t> shortOnes;
  std::uint32_t longOne = 0, last = 0;
  {
    std::unique_ptr<MemoFile> memo;
    KV_OK(MemoFile::open(platform::posixFileSystem(), path, false, &memo));
    for (int i = 0; i < 100; ++i) {
      std::uint32_t b = 0;
      KV_OK(memo->write("comment " + std::to_string(i), &b));
      shortOnes.push_back(b);
    }
    KV_OK(memo->write(std::string(3000, 'L') + "\r\nend", &longOne));
    KV_OK(memo->write("after the long one", &last));
    KV_OK(memo->sync());
  }
  // Read as on a network folder (no mapping: every read is a call of the file system).
  auto network = platform::makePosixFileSystem(platform::MountKind::Network);
  bench::CountingFileSystem fs(*network);
  std::unique_ptr<MemoFile> memo;
  KV_OK(MemoFile::open(fs, path, true, &memo));

  const std::vector<std::uint32_t> mixed = {last, 0, shortOnes[7], longOne, shortOnes[3], shortOnes[7], shortOnes[99]};
  std::vector<std::string> texts;
  KV_OK(memo->readMany(mixed, &texts));
  ASSERT_EQ(texts.size(), mixed.size());
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    std::string alone;
    if (mixed[i] != 0) KV_OK(memo->read(mixed[i], &alone));
    EXPECT_EQ(texts[i], alone) << "text " << i << " at block " << mixed[i];
  }
  EXPECT_EQ(texts[3].size(), 3005u);

  // A hundred texts written one after another, asked in any order: one read.
  std::vector<std::uint32_t> all(shortOnes.rbegin(), shortOnes.rend());
  const std::uint64_t before = fs.calls();
  KV_OK(memo->readMany(all, &texts));
  EXPECT_EQ(fs.calls() - before, 1u);
  EXPECT_EQ(texts[0], "comment 99");
  EXPECT_EQ(texts[99], "comment 0");
}

}  // namespace
}  // namespace kv::table
