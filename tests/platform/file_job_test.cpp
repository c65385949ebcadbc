// The job that ends as a named file: what is not a plain file (a device, a FIFO) is written into
// and stays what it was, a link is followed, a plain file is replaced whole with its owner, group
// and mode, and a write that fails leaves the old file and no part of the new one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/printer.h"
#include "support/fault_fs.h"
#include "support/file_bytes.h"
#include "support/full_disk.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

using platform::IoResult;

struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Writes bytes through a job for path; the failure's message, "" when all went well.
std::string writeJob(platform::FileSystem& fs, const std::string& path, const std::string& bytes) {
  IoResult r;
  std::unique_ptr<platform::PrintJob> job = platform::openFileJob(fs, path, &r);
  if (!job) return r.message.empty() ? "(no message)" : r.message;
  r = job->write(bytes);
  std::string where;
  if (r) r = job->finish(&where);
  if (r) {
    EXPECT_EQ(where, path);
  }
  return r ? std::string() : r.message;
}

TEST(FileJob, DevicesAndFifosAreWrittenIntoAndStayWhatTheyWere) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  TempDir dir;
  const std::string null = dir.file("null"), full = dir.file("full"), fifo = dir.file("fifo");
  ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  platform::FileSystem& fs = platform::posixFileSystem();

  EXPECT_EQ(writeJob(fs, null, "a report"), "");
  EXPECT_EQ(writeJob(fs, full, "a report"), full + ": No space left on device");
  // Nobody reads the FIFO: a message at once, no wait.
  EXPECT_EQ(writeJob(fs, fifo, "a report"), fifo + " nothing is reading from it");
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(writeJob(fs, fifo, "a report"), "");
  char buf[64];
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(::read(reader, buf, sizeof buf))), "a report");
  ::close(reader);

  EXPECT_TRUE(S_ISCHR(statOf(null).st_mode));
  EXPECT_EQ(statOf(null).st_rdev, ::makedev(1, 3));
  EXPECT_TRUE(S_ISCHR(statOf(full).st_mode));
  EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);  // nothing beside them
}

// A link stays a link; the file it names gets the whole new text, none of the longer old one.
TEST(FileJob, ALinkIsFollowedAndItsFileReplacedWhole) {
  TempDir dir;
  const std::string target = dir.file("real.txt"), link = dir.file("link.txt");
  writeJob(platform::posixFileSystem(), target, "a much longer old report");
  ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);
  EXPECT_EQ(writeJob(platform::posixFileSystem(), link, "short"), "");
  EXPECT_TRUE(S_ISLNK(statOf(link).st_mode));
  EXPECT_EQ(readWhole(target), "short");
  ASSERT_EQ(::symlink("missing/none.txt", dir.file("dangling").c_str()), 0);
  EXPECT_NE(writeJob(platform::posixFileSystem(), dir.file("dangling"), "x").find("the link leads nowhere"),
            std::string::npos);
  EXPECT_TRUE(S_ISLNK(statOf(dir.file("dangling")).st_mode));
}

TEST(FileJob, AReplacedFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  TempDir dir;
  const std::string path = dir.file("out.txt");
  writeWhole(path, "the old report, longer than the new");
  ASSERT_EQ(::chown(path.c_str(), 1234, 2345), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  EXPECT_EQ(writeJob(platform::posixFileSystem(), path, "new"), "");
  const struct stat st = statOf(path);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 2345u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(readWhole(path), "new");
}

// A disk that fills at the open, any write, the sync or the rename: the old file stays as it
// was, nothing is left beside it, and the message names the file and the reason.
TEST(FileJob, AFullDiskAtAnyStepLeavesTheOldFileAndNoPart) {
  TempDir dir;
  const std::string path = dir.file("out.txt");
  bool sawWhole = false;
  for (long n = 1; n <= 6 && !sawWhole; ++n) {
    SCOPED_TRACE(n);
    writeWhole(path, "old");
    FaultFileSystem faults(platform::posixFileSystem());
    faults.fullDiskAt(n);
    IoResult r;
    std::unique_ptr<platform::PrintJob> job = platform::openFileJob(faults, path, &r);
    if (job) r = job->write("first piece");
    if (job && r) r = job->write(" second piece");
    if (job && r) r = job->finish(nullptr);
    job.reset();
    if (r) {
      sawWhole = true;
      EXPECT_EQ(readWhole(path), "first piece second piece");
    } else {
      EXPECT_EQ(r.message.rfind(path + ": ", 0), 0u) << r.message;
      EXPECT_EQ(readWhole(path), "old");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
  EXPECT_TRUE(sawWhole);
}

TEST(FileJob, ARealFullFileSystemFailsTheJobAndKeepsTheOldFile) {
  FullDisk disk;
  if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
  disk.put("out.txt", "old");
  disk.fill();
  const std::string message = writeJob(platform::posixFileSystem(), disk.file("out.txt"), std::string(8192, 'r'));
  EXPECT_EQ(message.rfind(disk.file("out.txt") + ": ", 0), 0u) << message;
  EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
  EXPECT_EQ(readWhole(disk.file("out.txt")), "old");
  EXPECT_FALSE(std::filesystem::exists(disk.file(".out.txt.part")));
}

}  // namespace
}  // namespace kv::test
