// Runs of stored reports whose output cannot be written as asked: a configuration's output file
// outside the data folder, a disk that fills under a text, PDF or CSV file, a table cut short by
// another program while the report reads it, and an existing file the user is asked about.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "freeform/report_run.h"
#include "freeform_fixture.h"
#include "platform/keys.h"
#include "support/fault_fs.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

using freeform::RunOptions;
using values::Value;

RunOptions quiet() {
  RunOptions o;
  o.interactive = false;
  return o;
}

void addSoftware(FreeformFixture& f, int n) {
  std::vector<FieldValues> rows;
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%04d", i);
    rows.push_back({{"sys_no", Value("SRV")}, {"prodname", Value(name)}, {"scost", Value(1.25)}});
  }
  f.add("softwre", rows);
}

freeform::ReportDefinition report(FreeformFixture& f, std::string pcno) {
  freeform::ReportDefinition r;
  r.table = "softwre";
  r.title = "Software";
  r.identity = "2026010112:00:00";
  r.pcno = std::move(pcno);
  r.columns = {f.column("softwre", "prodname"), f.column("softwre", "scost")};
  return r;
}

// The shared configuration decides nothing outside the data folder; the caller's own file may
// lie anywhere.
TEST(ReportFailures, AConfigurationsOutputFileOutsideTheDataFolderIsRefusedAtTheRun) {
  FreeformFixture f;
  TempDir elsewhere;
  const std::string outside = elsewhere.file("abs.txt");
  f.configuration("ABS", 0, {80, 132, 160}, {60, 60, 60}, outside);
  f.configuration("UP", 0, {80, 132, 160}, {60, 60, 60}, "../up.csv");
  f.configuration("MID", 0, {80, 132, 160}, {60, 60, 60}, "a/../../mid.txt");
  addSoftware(f, 3);
  for (const char* pcno : {"ABS", "UP", "MID"}) {
    const auto r = freeform::runReport(report(f, pcno), f.software(), quiet());
    EXPECT_FALSE(r.printed) << pcno;
    EXPECT_NE(r.message.find("is not a name inside the data folder"), std::string::npos) << r.message;
  }
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_FALSE(std::filesystem::exists(f.sh.folder.path().parent_path() / "up.csv"));
  EXPECT_FALSE(std::filesystem::exists(f.sh.folder.path().parent_path() / "mid.txt"));

  RunOptions given = quiet();
  given.outputFile = outside;
  const auto r = freeform::runReport(report(f, "ABS"), f.software(), given);
  EXPECT_TRUE(r.printed) << r.message;
  EXPECT_NE(readWhole(outside).find("P0003"), std::string::npos);
}

// A disk that fills at any step of a text, PDF or CSV file fails the run with the file and the
// reason, and leaves the old file as it was with nothing beside it; once the disk has room the
// run says where the output went.
TEST(ReportFailures, AFullDiskFailsTheRunAndKeepsTheOldFile) {
  FreeformFixture f;
  f.configuration("TXT", 0, {80, 132, 160}, {60, 60, 60}, "out.txt");
  f.configuration("PDF", 0, {80, 132, 160}, {60, 60, 60}, "out.pdf");
  f.configuration("CSV", 0, {80, 132, 160}, {60, 60, 60}, "out.csv");
  addSoftware(f, 150);
  for (const char* kind : {"TXT", "PDF", "CSV"}) {
    const std::string file = std::string("out.") + (kind[0] == 'T' ? "txt" : kind[0] == 'P' ? "pdf" : "csv");
    bool whole = false;
    for (long n = 1; n <= 8 && !whole; ++n) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(n));
      writeWhole(file, "old");
      FaultFileSystem faults(platform::posixFileSystem());
      f.sh.os.files = &faults;
      faults.fullDiskAt(n);
      const auto r = freeform::runReport(report(f, kind), f.software(), quiet());
      f.sh.os.files = &platform::posixFileSystem();
      if (r.printed) {
        whole = true;
        EXPECT_EQ(r.message, "Output went to " + file);
        EXPECT_NE(readWhole(file), "old");
      } else {
        EXPECT_NE(r.message.find(file + ": "), std::string::npos) << r.message;
        EXPECT_TRUE(r.message.find("No space left on device") != std::string::npos ||
                    r.message.find("Input/output error") != std::string::npos)
            << r.message;
        EXPECT_EQ(readWhole(file), "old");
      }
      EXPECT_FALSE(std::filesystem::exists("." + file + ".part"));
    }
    EXPECT_TRUE(whole) << kind;
  }
}

// Another program cuts the table short once the report has begun: the run fails with the reason,
// and the rows read until then are not left in the output file's place as if they were the report.
TEST(ReportFailures, ATableCutShortDuringTheRunFailsItAndLeavesNoOutput) {
  FreeformFixture f;
  f.configuration("TXT", 0, {80, 132, 160}, {60, 60, 60}, "cut.txt");
  addSoftware(f, 300);
  const std::uintmax_t size = std::filesystem::file_size("softwre.dbf");
  bool cut = false;
  f.sh.terminal.onPresent = [&](const platform::ScreenBuffer& b) {
    for (int row = 0; row < 25 && !cut; ++row)
      if (b.rowText(row).find("Printing report") != std::string::npos) {
        std::filesystem::resize_file("softwre.dbf", size / 3);
        cut = true;
      }
  };
  const auto r = freeform::runReport(report(f, "TXT"), f.software(), quiet());
  f.sh.terminal.onPresent = nullptr;
  ASSERT_TRUE(cut);
  EXPECT_FALSE(r.printed);
  EXPECT_EQ(r.message, "The report stopped: cannot read softwre.dbf: the file was cut short by another program");
  EXPECT_FALSE(std::filesystem::exists("cut.txt"));
  EXPECT_FALSE(std::filesystem::exists(".cut.txt.part"));
}

// In the screens an output file already there is replaced only after a Yes; Esc does not answer
// the question and No stands first.
TEST(ReportFailures, TheScreensAskBeforeReplacingAnExistingOutputFile) {
  FreeformFixture f;
  f.configuration("TXT", 0, {80, 132, 160}, {60, 60, 60}, "list.txt");
  addSoftware(f, 3);
  struct Case {
    std::vector<int> keys;
    bool replaced;
  };
  for (const Case& c : {Case{{key::Esc, key::Enter}, false}, Case{{key::Esc, 'y'}, true}}) {
    writeWhole("list.txt", "old");
    for (int k : c.keys) f.keys().press(k);
    freeform::RunResult r;
    ASSERT_TRUE(f.runScreen([&] { r = freeform::runReport(report(f, "TXT"), f.software(), RunOptions{}); }));
    EXPECT_TRUE(f.saw("Replace the existing file list.txt?"));
    EXPECT_EQ(r.printed, c.replaced) << r.message;
    EXPECT_EQ(readWhole("list.txt") != "old", c.replaced);
  }
}

}  // namespace
}  // namespace kv::test
