// Files on a network file system (MountKind::Network on a local disk, so that the path runs
// here): no mapping, reads past the client's cache through aligned direct reads that still give
// exactly the bytes asked for, and readMany's reads made together, each as read() would make it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "support/temp_folder.h"

namespace kv::platform {
namespace {

// 3 pages and a bit of a byte pattern that tells every offset apart.
std::string pattern() {
  std::string s(3 * 4096 + 100, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('A' + (i * 7 + i / 251) % 53);
  return s;
}

std::string readAt(File& f, std::uint64_t at, std::size_t n) {
  std::string buf(n, '\0');
  std::size_t got = 0;
  EXPECT_TRUE(f.read(at, n, buf.data(), &got));
  buf.resize(got);
  return buf;
}

class NetworkFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("f");
    std::unique_ptr<File> f;
    ASSERT_TRUE(local_->open(path_, OpenMode::Create, &f));
    ASSERT_TRUE(f->write(0, bytes_));
  }
  std::unique_ptr<File> open(FileSystem& fs) {
    std::unique_ptr<File> f;
    EXPECT_TRUE(fs.open(path_, OpenMode::ReadWrite, &f));
    return f;
  }
  test::TempDir dir_;
  std::string path_;
  std::string bytes_ = pattern();
  std::unique_ptr<FileSystem> network_ = makePosixFileSystem(MountKind::Network);
  std::unique_ptr<FileSystem> local_ = makePosixFileSystem(MountKind::Local);
};

TEST_F(NetworkFile, TheMountKindDecidesAndALocalDiskIsLocal) {
  EXPECT_TRUE(open(*network_)->remote());
  EXPECT_FALSE(open(*local_)->remote());
  EXPECT_FALSE(open(posixFileSystem())->remote());  // the temporary folder lies on a local disk
}

TEST_F(NetworkFile, IsNeverMappedAndReadsGiveExactlyTheBytesAskedFor) {
  auto f = open(*network_);
  f->mapReads();
  EXPECT_FALSE(f->mapped(0, 1));
  struct Case {
    std::uint64_t at;
    std::size_t n;
  };
  // Small and unaligned (a direct read of these alone would be refused), across block ends,
  // whole blocks, up to and past the end of the file.
  for (const Case& c : {Case{0, 1}, Case{1, 31}, Case{4095, 2}, Case{4096, 4096}, Case{100, 9000},
                        Case{3 * 4096 + 90, 10}, Case{3 * 4096 + 90, 50}, Case{20000, 10}}) {
    const std::string want = c.at < bytes_.size() ? bytes_.substr(c.at, c.n) : "";
    EXPECT_EQ(readAt(*f, c.at, c.n), want) << "at " << c.at << ", " << c.n << " bytes";
  }
}

TEST_F(NetworkFile, ReadsShowThisOpensAndAnotherOpensWritesAtOnce) {
  auto f = open(*network_);
  auto other = open(*local_);
  EXPECT_EQ(readAt(*f, 5000, 3), bytes_.substr(5000, 3));
  ASSERT_TRUE(other->write(5000, "xyz"));
  EXPECT_EQ(readAt(*f, 4999, 5), bytes_.substr(4999, 1) + "xyz" + bytes_.substr(5003, 1));
  ASSERT_TRUE(f->write(5001, "Q"));
  EXPECT_EQ(readAt(*f, 5000, 3), "xQz");
  ASSERT_TRUE(f->write(bytes_.size(), "tail"));  // the file grows
  EXPECT_EQ(readAt(*f, bytes_.size() - 1, 10), bytes_.substr(bytes_.size() - 1) + "tail");
  f->mayCacheReads(true);  // exclusive use: through the cache, the same bytes
  EXPECT_EQ(readAt(*f, 5000, 3), "xQz");
}

// A read-only open reads past the cache through its own descriptor (O_DIRECT set on it); when it
// may cache again (exclusive use) small unaligned reads go through that same descriptor, and
// after that the direct reads come back. Every read gives the bytes as they are now.
TEST_F(NetworkFile, AReadOnlyOpenGivesTheBytesAskedForThroughOrPastTheCache) {
  std::unique_ptr<File> f;
  ASSERT_TRUE(network_->open(path_, OpenMode::ReadOnly, &f));
  auto other = open(*local_);
  struct Case {
    std::uint64_t at;
    std::size_t n;
  };
  const Case cases[] = {{0, 1}, {1, 31}, {4095, 2}, {4096, 4096}, {100, 9000}, {3 * 4096 + 90, 50}};
  auto readsRight = [&](const char* when) {
    for (const Case& c : cases)
      EXPECT_EQ(readAt(*f, c.at, c.n), bytes_.substr(c.at, c.n)) << when << ": at " << c.at << ", " << c.n;
  };
  readsRight("past the cache");
  ASSERT_TRUE(other->write(5000, "xyz"));
  bytes_.replace(5000, 3, "xyz");
  readsRight("after another open wrote");
  f->mayCacheReads(true);
  readsRight("through the cache");
  f->mayCacheReads(false);
  ASSERT_TRUE(other->write(4095, "AB"));
  bytes_.replace(4095, 2, "AB");
  readsRight("past the cache again");
}

TEST_F(NetworkFile, ReadManyGivesEachReadAsReadWould) {
  for (FileSystem* fs : {network_.get(), local_.get()}) {
    auto f = open(*fs);
    std::vector<std::uint64_t> offsets;
    for (std::uint64_t at = 0; at < bytes_.size() + 300; at += 611) offsets.push_back(at);
    std::vector<std::string> bufs(offsets.size(), std::string(700, '\0'));
    std::vector<ReadRequest> reads;
    for (std::size_t i = 0; i < offsets.size(); ++i) reads.push_back({offsets[i], 700, bufs[i].data(), 0});
    ASSERT_TRUE(f->readMany(reads));
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      const std::string want = offsets[i] < bytes_.size() ? bytes_.substr(offsets[i], 700) : "";
      EXPECT_EQ(bufs[i].substr(0, reads[i].got), want) << "at " << offsets[i] << (f->remote() ? " (network)" : "");
    }
  }
}

// Reads longer than a client sends in one request go out in pieces, together: each still gives
// exactly its bytes, and one that runs past the end of the file stops there.
TEST_F(NetworkFile, LongReadsGiveTheirBytesUpToTheEndOfTheFile) {
  std::string big(3 * 128 * 1024 + 5000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 13 + i / 4093) % 26);
  std::unique_ptr<File> w;
  ASSERT_TRUE(local_->open(dir_.file("big"), OpenMode::Create, &w));
  ASSERT_TRUE(w->write(0, big));
  std::unique_ptr<File> f;
  ASSERT_TRUE(network_->open(dir_.file("big"), OpenMode::ReadOnly, &f));
  struct Case {
    std::uint64_t at;
    std::size_t n;
  };
  // From the start, unaligned, exactly a piece, across piece ends, up to, across and past the end.
  const std::vector<Case> cases = {{0, big.size()},       {7, 300000},
                                   {0, 128 * 1024},       {128 * 1024 - 1, 2},
                                   {100, 2 * 128 * 1024}, {200000, big.size() - 200000},
                                   {300000, 1024 * 1024}, {big.size() + 10, 200000}};
  std::vector<std::string> bufs;
  std::vector<ReadRequest> reads;
  for (const Case& c : cases) bufs.emplace_back(c.n, '\0');
  for (std::size_t i = 0; i < cases.size(); ++i) reads.push_back({cases[i].at, cases[i].n, bufs[i].data(), 0});
  ASSERT_TRUE(f->readMany(reads));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string want = c.at < big.size() ? big.substr(c.at, c.n) : "";
    EXPECT_EQ(reads[i].got, want.size()) << "at " << c.at << ", " << c.n << " bytes";
    EXPECT_TRUE(bufs[i].substr(0, reads[i].got) == want) << "at " << c.at << ", " << c.n << " bytes";
    EXPECT_TRUE(readAt(*f, c.at, c.n) == want) << "read() at " << c.at << ", " << c.n << " bytes";
  }
}

}  // namespace
}  // namespace kv::platform
