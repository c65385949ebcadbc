// The printers of the platform: how printer numbers find their destinations, a folder getting
// one whole file per job, a FIFO and a pseudo-terminal standing in for printer devices, and a
// private print server taking jobs and telling ready from stopped and unknown queues.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include <cups/cups.h>

#include "platform/printer.h"
#include "support/file_bytes.h"
#include "support/print_server.h"
#include "support/shell_fixture.h"

namespace kv::test {
namespace {

using platform::Destination;
using platform::IoResult;
using platform::JobOptions;
using Kind = platform::Destination::Kind;

TEST(PrinterDestinations, NumbersEnvironmentAndFallbacks) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string defaultQueue;
    int printer;
    Destination expected;
  };
  const std::vector<Case> cases = {
      {{{"KOVASTO_PRINTER", "/dev/usb/lp0"}}, "office", 0, {Kind::Device, "/dev/usb/lp0", false}},
      {{{"KOVASTO_PRINTER", "office"}}, "", 0, {Kind::Queue, "office", false}},
      {{{"KOVASTO_PRINTER", "out/"}}, "", 0, {Kind::Folder, "out/", true}},
      {{}, "default-q", 0, {Kind::Queue, "default-q", false}},
      {{}, "", 0, {Kind::Folder, "/data/printout/", true}},
      {{{"KOVASTO_PRINTER3", "floor3"}, {"KOVASTO_PRINTER", "office"}}, "", 3, {Kind::Queue, "floor3", false}},
      // An unset network printer prints on the local printer.
      {{{"KOVASTO_PRINTER", "office"}}, "", 2, {Kind::Queue, "office", false}},
      {{}, "", 8, {Kind::Folder, "/data/printout/", true}},
  };
  for (const Case& c : cases) {
    auto env = [&c](const std::string& n) {
      auto it = c.env.find(n);
      return it == c.env.end() ? std::string() : it->second;
    };
    auto queue = [&c] { return c.defaultQueue; };
    EXPECT_EQ(platform::destinationFor(c.printer, env, queue, "/data/"), c.expected) << c.printer;
  }
}

// Names that begin with a dot are listed too, which is how the test sees a job still being
// written. The order is unspecified, so callers count the files or check each one.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path());
  return out;
}

TEST(FolderPrinter, OneWholeFilePerJobAndNothingForAnAbandonedOne) {
  TempFolder tmp;
  const Destination folder{Kind::Folder, "printout/", true};
  EXPECT_EQ(platform::folderProblem(folder), "");  // made on first use
  IoResult error;
  std::string where1, where2;
  {
    auto job = platform::openFolderJob(folder, JobOptions{.plainText = true}, &error);
    ASSERT_TRUE(job) << error.message;
    ASSERT_TRUE(job->write("Total \xC4\xC4 42\r\n\f"));
    // Until it is complete the job is no printout.
    for (const auto& p : filesIn("printout")) EXPECT_EQ(p.filename().string()[0], '.');
    ASSERT_TRUE(job->finish(&where1));
  }
  {
    auto job = platform::openFolderJob(folder, JobOptions{}, &error);
    ASSERT_TRUE(
        job->write("\x1b"
                   "E raw"));
    ASSERT_TRUE(job->finish(&where2));
  }
  {
    auto abandoned = platform::openFolderJob(folder, JobOptions{}, &error);
    ASSERT_TRUE(abandoned->write("half a report"));
  }
  EXPECT_NE(where1, where2);
  EXPECT_EQ(filesIn("printout").size(), 2u);
  EXPECT_EQ(readWhole(where1), "Total \u2500\u2500 42\r\n\f");  // plain text as UTF-8
  EXPECT_EQ(readWhole(where2),
            "\x1b"
            "E raw");
  EXPECT_EQ(where1.substr(where1.size() - 4), ".txt");

  const Destination missing{Kind::Folder, "nowhere/", false};
  EXPECT_EQ(platform::folderProblem(missing), "nowhere/ does not exist");
  EXPECT_FALSE(platform::openFolderJob(missing, JobOptions{}, &error));
  EXPECT_EQ(error.message, "nowhere/ does not exist");
}

// A folder named in the environment is made on first use when the folder it is in exists (as
// the default one is); a path through a missing folder, or a file where the folder should be,
// is named for what it is.
TEST(FolderPrinter, ANamedFolderIsMadeInAFolderThatExists) {
  TempFolder tmp;
  std::filesystem::create_directory("home");
  writeWhole("plain", "a file");
  struct Case {
    std::string env, problem;
    bool made;
  } const cases[] = {
      {"home/printouts/", "", true},
      {"home/missing/printouts/", "home/missing/printouts/ does not exist", false},
      {"plain/", "plain/ is not a folder", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    const Destination d = platform::parseDestination(c.env);
    EXPECT_EQ(platform::folderProblem(d), c.problem);
    EXPECT_EQ(std::filesystem::is_directory(c.env), c.made);
  }
  IoResult error;
  auto job = platform::openFolderJob(platform::parseDestination("home/printouts/"), JobOptions{}, &error);
  ASSERT_TRUE(job) << error.message;
  std::string where;
  ASSERT_TRUE(job->write("x"));
  ASSERT_TRUE(job->finish(&where));
  EXPECT_EQ(where.rfind("home/printouts/kovasto-", 0), 0u) << where;
}

TEST(DevicePrinter, FifoIsReadyOnlyWithAReaderAndAVanishedReaderFailsTheWrite) {
  TempFolder tmp;
  ASSERT_EQ(::mkfifo("lp0", 0600), 0);
  // This has to name the FIFO just made as lp0, so the test relies on the temporary folder being
  // the working directory.
  const std::string path = (tmp.path() / "lp0").string();
  EXPECT_EQ(platform::deviceProblem(path), path + " has no printer attached");

  // Without O_NONBLOCK this open would wait for a writer, and there is none yet.
  const int reader = ::open("lp0", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(platform::deviceProblem(path), "");
  IoResult error;
  auto job = platform::openDeviceJob(path, &error);
  ASSERT_TRUE(job) << error.message;
  ASSERT_TRUE(job->write("line 1\r\n\f"));
  char buf[64];
  // A non-blocking read does not wait for late bytes, so write() must have delivered the text by
  // the time it returned.
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(::read(reader, buf, sizeof buf))), "line 1\r\n\f");

  ::close(reader);  // the printer is unplugged
  // Writing to a FIFO without a reader raises SIGPIPE, which by default ends the process. The job
  // must report a failed result instead.
  const IoResult failed = job->write("line 2");
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.message, path + ": Broken pipe");
}

TEST(DevicePrinter, PseudoTerminalGetsTheBytes) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  // Raw mode turns off the terminal's output processing, which could otherwise send the closing \n
  // as \r\n and change the bytes read at the master side.
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  EXPECT_EQ(platform::deviceProblem(name), "");
  IoResult error;
  auto job = platform::openDeviceJob(name, &error);
  ASSERT_TRUE(job) << error.message;
  ASSERT_TRUE(job->write("\x1b@hello\r\n"));
  std::string where;
  ASSERT_TRUE(job->finish(&where));
  EXPECT_EQ(where, name);
  char buf[64];
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(::read(master, buf, sizeof buf))), "\x1b@hello\r\n");
  ::close(slave);
  ::close(master);
}

TEST(QueuePrinter, PrivateServerTakesJobsAndTellsWhyAQueueIsNotReady) {
  PrintServer server;
  if (!server.unavailable().empty()) GTEST_SKIP() << server.unavailable();
  ASSERT_TRUE(server.started()) << server.why();
  EXPECT_EQ(platform::queueProblem("ready"), "");
  EXPECT_EQ(platform::queueProblem("stopped"), "queue stopped is stopped");
  EXPECT_EQ(platform::queueProblem("nosuch"), "queue nosuch does not exist");

  IoResult error;
  auto job = platform::openQueueJob("ready", JobOptions{.title = "Software list"}, &error);
  ASSERT_TRUE(job);
  const std::string bytes = "\x1b(s16.66H\r\nSYS-1   Word    \xB3 5.0\r\n\f";
  ASSERT_TRUE(job->write(bytes));
  std::string where;
  ASSERT_TRUE(job->finish(&where)) << where;
  EXPECT_EQ(where.rfind("queue ready, job ", 0), 0u) << where;
  EXPECT_EQ(server.nextJob(), bytes);

  // A job of several pieces as it is kept and sent, plain text converted piece by piece: every
  // byte arrives, a converted character on each side of a piece's end included.
  auto text = platform::openQueueJob("ready", JobOptions{.title = "Full report", .plainText = true}, &error);
  ASSERT_TRUE(text);
  std::string line = "SYS-1 Word 5.0 \xB3", expected;
  for (int i = 0; i < 20000; ++i) {
    ASSERT_TRUE(text->write(line + "\r\n"));
    expected += "SYS-1 Word 5.0 \u2502\r\n";
  }
  ASSERT_TRUE(text->finish(&where)) << where;
  const std::string got = server.nextJob();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

TEST(QueuePrinter, ServerThatDoesNotAnswer) {
  TempFolder tmp;
  const std::string socket = (tmp.path() / "no.sock").string();
  // CUPS takes a name that starts with a slash as a local socket. Nothing listens on this one.
  cupsSetServer(socket.c_str());
  const std::string problem = platform::queueProblem("office");
  // Gives CUPS its default server back, so that later calls are not sent to the dead socket.
  cupsSetServer(nullptr);
  EXPECT_EQ(problem, "the print server " + socket + " does not answer");
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// A printer path that names a plain file gets each job whole: a shorter printout after a longer
// one leaves none of the longer one's tail, and the file keeps its mode.
TEST(DevicePrinter, APlainFileAtThePrinterPathIsReplacedWholeByEachJob) {
  TempFolder tmp;
  const std::string path = (tmp.path() / "printer.out").string();
  writeWhole(path, "a long first printout\r\n\f");
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  platform::IoResult error;
  auto job = platform::openDeviceJob(path, &error);
  ASSERT_TRUE(job) << error.message;
  ASSERT_TRUE(job->write("short\f"));
  std::string where;
  ASSERT_TRUE(job->finish(&where));
  EXPECT_EQ(where, path);
  EXPECT_EQ(readWhole(path), "short\f");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1);
}

}  // namespace
}  // namespace kv::test
