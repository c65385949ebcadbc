// --backup: a copy of every table, memo and index file that --check passes, taken while other
// stations browse and edit; a change that is half-way (a transaction that has not committed)
// holds the backup until it ends, so the copy never holds half of it; the copy appears whole or
// not at all, and an earlier backup is never written over.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

using values::Value;

Value T(const char* text) { return Value(std::string(text)); }

void addRecords(DataFixture& f) {
  f.add("system", {{{"sys_no", T("S1")}}, {{"sys_no", T("S2")}}});
  f.add("softwre", {{{"sys_no", T("S1")}, {"prodname", T("Writer")}, {"comments", T("A memo text")}},
                    {{"sys_no", T("S2")}, {"prodname", T("Sheets")}}});
}

// The names in a folder besides the given one that a backup may have left.
std::vector<std::string> strays(const std::string& folder, const std::string& keep) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename() != keep) out.push_back(e.path().filename().string());
  return out;
}

TEST(Backup, ACopyTakenWhileStationsBrowseAndEditPassesTheCheck) {
  DataFixture f;
  addRecords(f);
  TempDir dir;
  OtherStation browsing(f), editing(f);
  ASSERT_TRUE(browsing.open("system"));
  table::WorkArea* a = editing.openAt("softwre", 1);
  ASSERT_TRUE(a && a->lockRecord());  // a station in the middle of editing record 1
  const RunResult r = runKovasto({"--data", folderOf(f), "--backup", dir.file("copy"), "--wait", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(strays(dir.path(), "copy").empty());
  const RunResult check = runKovasto({"--data", dir.file("copy"), "--check"});
  EXPECT_EQ(check.status, 0) << check.out;
  for (const char* table : {"system", "softwre", "vendor"})
    EXPECT_EQ(runKovasto({"--data", dir.file("copy"), "--export", table}).out,
              runKovasto({"--data", folderOf(f), "--export", table}).out)
        << table;
  EXPECT_EQ(readWhole(dir.file("copy/KOVA.CNF")), readWhole(folderOf(f) + "/KOVA.CNF"));
  // The edit goes on and saves after the backup.
  ASSERT_TRUE(a->put("prodname", T("Writer 2")));
  ASSERT_TRUE(a->unlockRecord());
}

// A second process adds records with memo texts, one change after another, all through the
// backup: whatever the moment the copy is taken, it is a folder --check passes.
TEST(Backup, ACopyTakenWhileAnotherProcessAddsRecordsPassesTheCheck) {
  DataFixture f;
  addRecords(f);
  TempDir dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  constexpr int kRecords = 300;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    int added = 0;
    {
      OtherStation writer(f);
      table::WorkArea* a = writer.open("softwre", true, {"softwre0", "softwre1"});
      const char go = 'g';
      if (::write(ready[1], &go, 1) != 1) ::_exit(2);
      for (int i = 0; a && i < kRecords; ++i) {
        const std::string name = "Product " + std::to_string(i);
        if (a->appendRecord({{"sys_no", T("S1")}, {"prodname", Value(name)}, {"comments", T("A memo text")}}) &&
            a->unlockRecord())
          ++added;
      }
    }
    ::_exit(added == kRecords ? 0 : 1);
  }
  ::close(ready[1]);
  char go = 0;
  ASSERT_EQ(::read(ready[0], &go, 1), 1);
  ::close(ready[0]);
  const RunResult r = runKovasto({"--data", folderOf(f), "--backup", dir.file("copy")});
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(r.status, 0) << r.err;
  const RunResult check = runKovasto({"--data", dir.file("copy"), "--check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(runKovasto({"--data", folderOf(f), "--check"}).status, 0);
}

TEST(Backup, AChangeHalfWayHoldsTheBackupUntilItEnds) {
  DataFixture f;
  addRecords(f);
  TempDir dir;
  OtherStation station(f);
  table::WorkArea* a = station.open("softwre", true, {"softwre0", "softwre1"});
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->beginTransaction());
  ASSERT_TRUE(a->appendRecord({{"sys_no", T("S2")}, {"prodname", T("Paint")}, {"comments", T("New memo")}}));
  ASSERT_TRUE(a->goTo(1) && a->lockRecord() && a->put("prodname", T("Changed")));
  const RunResult held = runKovasto({"--data", folderOf(f), "--backup", dir.file("copy"), "--wait", "0"});
  EXPECT_EQ(held.status, 2);
  EXPECT_NE(held.err.find("being changed by another station"), std::string::npos) << held.err;
  EXPECT_TRUE(strays(dir.path(), "").empty());  // neither the copy nor a half of it
  ASSERT_TRUE(a->commit());
  const RunResult r = runKovasto({"--data", folderOf(f), "--backup", dir.file("copy")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(runKovasto({"--data", dir.file("copy"), "--check"}).status, 0);
  const std::string copied = runKovasto({"--data", dir.file("copy"), "--export", "softwre"}).out;
  EXPECT_NE(copied.find("Changed"), std::string::npos) << copied;
  EXPECT_NE(copied.find("New memo"), std::string::npos) << copied;
}

TEST(Backup, AnEarlierBackupOrAFileIsNeverWrittenOver) {
  DataFixture f;
  addRecords(f);
  TempDir dir;
  std::filesystem::create_directory(dir.file("earlier"));
  writeWhole(dir.file("earlier/system.dbf"), "an earlier backup");
  writeWhole(dir.file("plain"), "a file");
  for (const char* target : {"earlier", "plain"}) {
    SCOPED_TRACE(target);
    const RunResult r = runKovasto({"--data", folderOf(f), "--backup", dir.file(target)});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not an empty folder"), std::string::npos) << r.err;
  }
  EXPECT_EQ(readWhole(dir.file("earlier/system.dbf")), "an earlier backup");
  EXPECT_EQ(readWhole(dir.file("plain")), "a file");
  std::vector<std::string> names = strays(dir.path(), "");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"earlier", "plain"}));
  // An empty folder takes the copy.
  std::filesystem::create_directory(dir.file("empty"));
  EXPECT_EQ(runKovasto({"--data", folderOf(f), "--backup", dir.file("empty") + "/"}).status, 0);
  EXPECT_EQ(runKovasto({"--data", dir.file("empty"), "--check"}).status, 0);
}

}  // namespace
}  // namespace kv::test
