// The print server's client library is loaded when a job first needs a queue: a program whose
// machine lacks it still starts and runs every command that prints nothing, a report to the local
// folder still prints, and a report to a queue fails with the loader's reason. The library is
// hidden from the programs this test starts by mounting an empty file over it in a mount
// namespace of the test's own, which the test leaves as it found it.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "freeform/freeform_fixture.h"
#include "store/file_access.h"
#include "support/cli_run.h"
#include "support/print_client.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

using values::Value;

// The library's file covered by an empty one for this process and the programs it starts.
class HiddenLibrary {
 public:
  HiddenLibrary() {
    const std::string file = printClientLibraryFile();
    if (file.empty()) {
      unavailable_ = "the library is not installed";
      return;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      unavailable_ = std::string("no mount namespace: ") + std::strerror(errno);
      return;
    }
    writeWhole(empty_.file("empty.so"), "");
    if (::mount(empty_.file("empty.so").c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      unavailable_ = std::string("cannot cover ") + file + ": " + std::strerror(errno);
      return;
    }
    covered_ = file;
  }
  ~HiddenLibrary() {
    if (!covered_.empty()) (void)::umount2(covered_.c_str(), 0);
  }
  HiddenLibrary(const HiddenLibrary&) = delete;
  HiddenLibrary& operator=(const HiddenLibrary&) = delete;
  const std::string& unavailable() const { return unavailable_; }

 private:
  TempDir empty_;
  std::string covered_, unavailable_;
};

// A stored report "Printed" through configuration LOC, the local printer.
struct PrintedReport : FreeformFixture {
  PrintedReport() {
    configuration("LOC", 0, {80, 132, 160}, {60, 60, 60});
    add("softwre", {{{"sys_no", Value("A")}, {"prodname", Value("One")}, {"scost", Value(2.5)}}});
    storedReport("Printed", "2026010112:00:01", {"prodname", "scost"}, "softwre", "|", "LOC");
    store::closeAllTables();
  }
};

TEST(PrintClientLibrary, OnlyAJobToAQueueNeedsIt) {
  PrintedReport f;
  HiddenLibrary hidden;
  if (!hidden.unavailable().empty()) GTEST_SKIP() << hidden.unavailable();
  const std::vector<std::string> report = {"--data", folderOf(f), "--report", "Printed"};
  struct Case {
    const char* name;
    const char* printer;  // KOVASTO_PRINTER; nullptr unset
    std::vector<std::string> args;
    int status;
    std::string said;  // in standard output or standard error
  } const cases[] = {
      {"--version", nullptr, {"--version"}, 0, "kovasto"},
      {"--help", nullptr, {"--help"}, 0, "--report"},
      {"no default queue: the local folder", nullptr, report, 0, "printout/"},
      {"a queue", "office", report, 2, "queue office: the print server's client library cannot be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.printer) ::setenv("KOVASTO_PRINTER", c.printer, 1);
    const RunResult r = runKovasto(c.args);
    ::unsetenv("KOVASTO_PRINTER");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
  }
  EXPECT_TRUE(std::filesystem::is_directory(folderOf(f) + "/printout"));
}

}  // namespace
}  // namespace kv::test
