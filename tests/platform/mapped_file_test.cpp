// Reads served from a file's mapping (File::mapReads): they show what reads from the file would,
// follow a file that grows, and turn a file cut short by another program into a failed read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/exit_guard.h"
#include "platform/file.h"

namespace kv::platform {
namespace {

class MappedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kv_mapped_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/f";
    ASSERT_TRUE(fill());
  }
  // 16 pages of 'a', 'b', ... 'p'.
  bool fill() {
    std::unique_ptr<File> f;
    if (!fs().open(path_, OpenMode::Create, &f)) return false;
    for (int i = 0; i < 16; ++i)
      if (!f->write(std::uint64_t(i) * 4096, std::string(4096, char('a' + i)))) return false;
    return true;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  FileSystem& fs() { return posixFileSystem(); }
  std::unique_ptr<File> openMapped() {
    std::unique_ptr<File> f;
    EXPECT_TRUE(fs().open(path_, OpenMode::ReadWrite, &f));
    f->mapReads();
    return f;
  }
  // Another program's open of the file.
  std::unique_ptr<File> other() {
    std::unique_ptr<File> f;
    EXPECT_TRUE(fs().open(path_, OpenMode::ReadWrite, &f));
    return f;
  }
  static std::string read(File& f, std::uint64_t at, std::size_t n, bool* ok = nullptr) {
    std::string buf(n, '\0');
    std::size_t got = 0;
    const IoResult r = f.read(at, n, buf.data(), &got);
    if (ok) *ok = bool(r);
    buf.resize(got);
    return buf;
  }

  std::string dir_, path_;
};

TEST_F(MappedFile, ReadsShowEveryWriteAndFollowTheFileAsItGrowsAndShrinks) {
  auto f = openMapped();
  EXPECT_TRUE(f->mapped(0, 16 * 4096));
  EXPECT_FALSE(f->mapped(16 * 4096 - 1, 2));
  EXPECT_EQ(read(*f, 4095, 2), "ab");

  // Writes through another open and through this one are seen at once.
  auto b = other();
  ASSERT_TRUE(b->write(8190, "XYZ"));
  ASSERT_TRUE(f->write(100, "own"));
  EXPECT_EQ(read(*f, 8189, 5), "bXYZc");
  EXPECT_EQ(read(*f, 99, 5), "aowna");

  // Bytes past the mapped end come from the file; after a few such reads the mapping grows.
  ASSERT_TRUE(b->write(16 * 4096, std::string(4096, 'q')));
  EXPECT_FALSE(f->mapped(16 * 4096, 10));
  for (int i = 0; i < 20; ++i) ASSERT_EQ(read(*f, 16 * 4096 + std::uint64_t(i), 2), "qq");
  EXPECT_TRUE(f->mapped(16 * 4096, 4096));
  EXPECT_EQ(read(*f, 16 * 4096 - 1, 2), "pq");

  // Its own cut: nothing past the new end is served from the mapping, and a read stops there.
  ASSERT_TRUE(f->truncate(5000));
  EXPECT_FALSE(f->mapped(4990, 20));
  EXPECT_EQ(read(*f, 4990, 20), std::string(10, 'b'));
}

// The read of pages another program cut off: a failed read, with the exit guard installed (as in
// the program) and without it (as in a tool), and the file reads normally again once it is back.
TEST_F(MappedFile, AFileCutShortByAnotherProgramGivesAFailedReadNotACrash) {
  auto cutRead = [this]() {
    if (!fill()) return 4;
    auto f = openMapped();
    if (!other()->truncate(4096)) return 3;
    bool ok = true;
    read(*f, 10 * 4096, 100, &ok);
    if (ok) return 1;
    if (read(*f, 0, 3, &ok) != "aaa" || !ok) return 2;
    return 0;
  };
  EXPECT_EXIT(
      {
        installExitGuard([] { (void)!write(2, "restored\n", 9); });
        std::exit(cutRead());
      },
      ::testing::ExitedWithCode(0), "^$");
  EXPECT_EQ(cutRead(), 0);
}

}  // namespace
}  // namespace kv::platform
