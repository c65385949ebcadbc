// --report only reads, so it runs beside a station that browses or edits its table, as a report
// from the screens does in shared mode; "--output -" puts a report or an export on standard
// output, with nothing left in the data folder or the temporary folder; report titles go out and
// come in as UTF-8.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "freeform/freeform_fixture.h"
#include "store/file_access.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

using values::Value;

// Software records and the stored reports "Costs" and "Caf\x82 costs" (code page 437), both on
// configuration SCR, the screen.
struct ReportFolder : FreeformFixture {
  ReportFolder() {
    configuration("SCR", 9, {80, 132, 160}, {60, 60, 60});
    add("softwre", {{{"sys_no", Value("A")}, {"prodname", Value("One")}, {"scost", Value(2.5)}},
                    {{"sys_no", Value("B")}, {"prodname", Value("Two")}, {"scost", Value(4.0)}}});
    storedReport("Costs", "2026010112:00:00", {"prodname", "scost"}, "softwre", "|", "SCR");
    storedReport("Caf\x82 costs", "2026010112:00:01", {"prodname", "scost"}, "softwre", "|", "SCR");
    store::closeAllTables();
  }
};

// The temporary folder of the programs this test starts, for its lifetime.
struct OwnTemporaryFolder {
  OwnTemporaryFolder() { ::setenv("TMPDIR", dir.path().c_str(), 1); }
  ~OwnTemporaryFolder() { ::unsetenv("TMPDIR"); }
  TempDir dir;
};

TEST(ReportShared, AReportRunsWhileAStationBrowsesAndEditsItsTable) {
  ReportFolder f;
  TempDir out;
  OtherStation browsing(f), editing(f);
  ASSERT_TRUE(browsing.open("softwre"));
  table::WorkArea* a = editing.openAt("softwre", 2);
  ASSERT_TRUE(a && a->lockRecord());
  for (const char* file : {"costs.txt", "costs.csv"}) {
    SCOPED_TRACE(file);
    const RunResult r =
        runKovasto({"--data", folderOf(f), "--report", "Costs", "--output", out.file(file), "--wait", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readWhole(out.file(file)).find("Two"), std::string::npos);
  }
}

TEST(ReportShared, StandardOutputTakesTheReportAndTheExport) {
  ReportFolder f;
  OwnTemporaryFolder temporary;
  const auto before = folderBytes(folderOf(f));
  const RunResult report = runKovasto({"--data", folderOf(f), "--report", "Costs", "--output", "-"});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("One"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find("Two"), std::string::npos) << report.out;
  EXPECT_EQ(report.err, "");
  const RunResult exported = runKovasto({"--data", folderOf(f), "--export", "softwre", "--output", "-"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, runKovasto({"--data", folderOf(f), "--export", "softwre"}).out);
  EXPECT_EQ(folderBytes(folderOf(f)), before);
  EXPECT_TRUE(std::filesystem::is_empty(temporary.dir.path()));
}

// Titles are stored in code page 437; the command line lists them and takes them in UTF-8.
TEST(ReportShared, TitlesAreListedAndTakenInUtf8) {
  ReportFolder f;
  TempDir out;
  const RunResult text = runKovasto({"--data", folderOf(f), "--list-reports"});
  EXPECT_NE(text.out.find("Caf\xC3\xA9 costs\tsoftwre\tSCR\n"), std::string::npos) << text.out;
  const RunResult json = runKovasto({"--data", folderOf(f), "--list-reports", "--format", "json"});
  EXPECT_NE(json.out.find("{\"title\":\"Caf\xC3\xA9 costs\",\"table\":\"softwre\",\"configuration\":\"SCR\"}\n"),
            std::string::npos)
      << json.out;
  const RunResult run =
      runKovasto({"--data", folderOf(f), "--report", "caf\xC3\xA9 COSTS", "--output", out.file("r.csv")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(readWhole(out.file("r.csv")).find("Two"), std::string::npos);
}

}  // namespace
}  // namespace kv::test
