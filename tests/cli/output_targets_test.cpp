// Where --export and --report write with --output: a device or FIFO is written into and stays
// what it was, a link is followed, a plain file is replaced whole with its owner, group and mode,
// and an output that cannot be written (a full device, a FIFO nobody reads, a full file system)
// fails the command with the file and the reason and leaves the old file as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>

#include "freeform/freeform_fixture.h"
#include "store/file_access.h"
#include "support/cli_run.h"
#include "support/full_disk.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

using values::Value;

// A data folder with software records and two stored reports: "Costs" (configuration SCR, the
// screen, so that a run needs --output) and "Printed" (configuration LOC, the local printer).
struct ReportFolder : FreeformFixture {
  ReportFolder() {
    configuration("SCR", 9, {80, 132, 160}, {60, 60, 60});
    configuration("LOC", 0, {80, 132, 160}, {60, 60, 60});
    add("softwre", {{{"sys_no", Value("A")}, {"prodname", Value("One")}, {"scost", Value(2.5)}},
                    {{"sys_no", Value("B")}, {"prodname", Value("Two")}, {"scost", Value(4.0)}}});
    storedReport("Costs", "2026010112:00:00", {"prodname", "scost"}, "softwre", "|", "SCR");
    storedReport("Printed", "2026010112:00:01", {"prodname", "scost"}, "softwre", "|", "LOC");
    store::closeAllTables();
  }
};

// The local printer of the programs this test starts, for its lifetime.
struct LocalPrinter {
  explicit LocalPrinter(const std::string& value) { ::setenv("KOVASTO_PRINTER", value.c_str(), 1); }
  ~LocalPrinter() { ::unsetenv("KOVASTO_PRINTER"); }
};

// The two commands that take --output, each to the given file.
struct Command {
  const char* name;
  std::vector<std::string> args;
  int failedStatus;  // the status the README gives for an output that cannot be written
};
std::vector<Command> commands(const std::string& folder) {
  return {{"export", {"--data", folder, "--export", "softwre"}, 2},
          {"report", {"--data", folder, "--report", "Costs"}, 2}};
}

RunResult runTo(const Command& c, const std::string& output) {
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--output", output});
  return runKovasto(args);
}

struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(OutputTargets, DevicesFifosAndLinksAreWrittenIntoAndStayWhatTheyWere) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  ReportFolder f;
  TempDir dir;
  const std::string null = dir.file("null"), fifo = dir.file("fifo"), link = dir.file("link"), real = dir.file("real");
  ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("real", link.c_str()), 0);
  for (const Command& c : commands(folderOf(f))) {
    SCOPED_TRACE(c.name);
    RunResult r = runTo(c, null);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(S_ISCHR(statOf(null).st_mode));
    EXPECT_EQ(statOf(null).st_rdev, ::makedev(1, 3));

    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    r = runTo(c, fifo);
    EXPECT_EQ(r.status, 0) << r.err;
    char buf[4096];
    const ssize_t got = ::read(reader, buf, sizeof buf);
    ::close(reader);
    EXPECT_NE(std::string(buf, static_cast<std::size_t>(std::max<ssize_t>(got, 0))).find("Two"), std::string::npos);
    EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));

    writeWhole(real, std::string(10000, 'o'));  // longer than the output: none of it may stay
    r = runTo(c, link);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(S_ISLNK(statOf(link).st_mode));
    EXPECT_NE(readWhole(real).find("Two"), std::string::npos);
    EXPECT_EQ(readWhole(real).find("ooo"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4);  // nothing beside them
  }
}

// A full device and a FIFO that nobody reads fail the command at once with the file and the
// reason; neither is replaced.
TEST(OutputTargets, AFullDeviceOrAFifoWithoutAReaderFailsTheCommand) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  ReportFolder f;
  TempDir dir;
  const std::string full = dir.file("full"), fifo = dir.file("fifo");
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0) << std::strerror(errno);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Target {
    std::string path, reason;
  };
  for (const Command& c : commands(folderOf(f)))
    for (const Target& t :
         {Target{full, full + ": No space left on device"}, Target{fifo, fifo + " nothing is reading from it"}}) {
      SCOPED_TRACE(std::string(c.name) + " " + t.path);
      const RunResult r = runTo(c, t.path);
      EXPECT_EQ(r.status, c.failedStatus);
      EXPECT_NE(r.err.find(t.reason), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find("Output went to"), std::string::npos) << r.out;
    }
  EXPECT_TRUE(S_ISCHR(statOf(full).st_mode));
  EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
}

TEST(OutputTargets, AReplacedOutputFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  ReportFolder f;
  TempDir dir;
  const std::string path = dir.file("out.txt");
  for (const Command& c : commands(folderOf(f))) {
    SCOPED_TRACE(c.name);
    writeWhole(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 1234, 2345), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const RunResult r = runTo(c, path);
    EXPECT_EQ(r.status, 0) << r.err;
    const struct stat st = statOf(path);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 2345u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(readWhole(path).find("Two"), std::string::npos);
  }
}

TEST(OutputTargets, AFullFileSystemFailsTheCommandAndKeepsTheOldFile) {
  ReportFolder f;
  FullDisk disk;
  if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
  disk.put("out.txt", "old");
  disk.fill();
  for (const Command& c : commands(folderOf(f))) {
    SCOPED_TRACE(c.name);
    const RunResult r = runTo(c, disk.file("out.txt"));
    EXPECT_EQ(r.status, c.failedStatus);
    EXPECT_NE(r.err.find(disk.file("out.txt") + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Output went to"), std::string::npos) << r.out;
    EXPECT_EQ(readWhole(disk.file("out.txt")), "old");
    EXPECT_FALSE(std::filesystem::exists(disk.file(".out.txt.part")));
  }
}

// The printer path: a plain file there gets each report whole (none of a longer one's tail), a full
// device and a printer folder on a full file system fail the run with the reason.
TEST(OutputTargets, APrinterPathGetsTheWholeReportOrFailsTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  ReportFolder f;
  TempDir dir;
  const std::string plain = dir.file("printer.out"), full = dir.file("full");
  writeWhole(plain, std::string(10000, 'o'));
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0) << std::strerror(errno);
  const std::vector<std::string> printed = {"--data", folderOf(f), "--report", "Printed"};
  {
    LocalPrinter printer(plain);
    const RunResult r = runKovasto(printed);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readWhole(plain).find("Two"), std::string::npos);
    EXPECT_EQ(readWhole(plain).find("ooo"), std::string::npos);
  }
  {
    LocalPrinter printer(full);
    const RunResult r = runKovasto(printed);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(full + ": No space left on device"), std::string::npos) << r.err;
    EXPECT_TRUE(S_ISCHR(statOf(full).st_mode));
  }
  FullDisk disk;
  if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
  disk.fill();
  LocalPrinter printer(disk.file(""));
  const RunResult r = runKovasto(printed);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.file("")), {}), 1);  // the filler alone
}

// An output that is not there says what is missing, on the command line as on the screens: a
// missing --output folder, a printer folder whose own folder is missing (a run without a
// keyboard does not stop at the readiness question: it names the reason and fails).
TEST(OutputTargets, AMissingFolderIsNamedAsMissing) {
  ReportFolder f;
  TempDir dir;
  const std::string missing = dir.file("nowhere") + "/";
  struct Case {
    const char* name;
    std::string printer;
    std::vector<std::string> args;
  } const cases[] = {
      {"--output", "", {"--data", folderOf(f), "--report", "Costs", "--output", missing + "out.txt"}},
      {"printer folder", missing + "deeper/", {"--data", folderOf(f), "--report", "Printed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<LocalPrinter> printer;
    if (!c.printer.empty()) printer.emplace(c.printer);
    const RunResult r = runKovasto(c.args);
    EXPECT_EQ(r.status, 2);
    const std::string named = c.printer.empty() ? missing : c.printer;
    EXPECT_NE(r.err.find(named + " does not exist"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("keyboard"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kv::test
