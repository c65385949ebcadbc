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

// The reads of pages another program cut off: each a failed read, also one after another (the
// first recovery must leave the signal deliverable again) and one that begins in the middle of a
// page; with the exit guard installed (as in the program) and without it (as in a tool); and the
// file reads normally again once it is back.
TEST_F(MappedFile, AFileCutShortByAnotherProgramGivesAFailedReadNotACrash) {
  auto cutRead = [this]() {
    if (!fill()) return 10;
    auto f = openMapped();
    if (!other()->truncate(4096)) return 11;
    const struct {
      std::uint64_t at;
      std::size_t n;
    } cut[] = {{10 * 4096, 100}, {10 * 4096, 100}, {5 * 4096 + 1000, 5000}, {4095, 2}, {15 * 4096 + 4000, 96}};
    bool ok = true;
    for (int i = 0; i < int(std::size(cut)); ++i) {
      read(*f, cut[i].at, cut[i].n, &ok);
      if (ok) return 1 + i;
    }
    if (read(*f, 0, 3, &ok) != "aaa" || !ok) return 12;
    if (!fill()) return 13;
    if (read(*f, 5 * 4096 + 4095, 2, &ok) != "fg" || !ok) return 14;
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

// A SIGBUS handler the process had before its first mapped read still gets every SIGBUS that is
// not a mapped read's, and a mapped read of a cut file still fails without reaching it. The
// handler of the mapped reads is installed once per process, so the check runs in a fresh one.
TEST_F(MappedFile, AnEarlierSigbusHandlerStillGetsTheSignalsThatAreNotAMappedRead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct sigaction sa {};
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO;
        sa.sa_sigaction = [](int, siginfo_t*, void*) {
          (void)!write(2, "earlier\n", 8);
          _exit(7);
        };
        sigaction(SIGBUS, &sa, nullptr);
        auto f = openMapped();
        if (!other()->truncate(4096)) _exit(1);
        bool ok = true;
        read(*f, 8 * 4096, 10, &ok);
        f.reset();
        std::filesystem::remove_all(dir_);  // this process's own folder: TearDown does not run
        if (ok) _exit(2);
        (void)!write(2, "read failed\n", 12);
        raise(SIGBUS);
        _exit(3);
      },
      ::testing::ExitedWithCode(7), "^read failed\nearlier\n$");
}

}  // namespace
}  // namespace kv::platform
