#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "screen/draw.h"
#include "screen/runtime.h"
#include "store/catalogue.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/leftovers.h"
#include "store/reorganise.h"
#include "store/upgrade.h"
#include "store/work_files.h"
#include "store_fixture.h"

namespace kv::test {
namespace {

using namespace kv::store;
using values::Value;

// Appends n software records "S<i>" (with a memo text each) to an existing softwre table;
// every record whose number is in deleted is marked deleted.
void addSoftware(int n, const std::set<int>& deleted = {}) {
  OtherStation writer;
  table::WorkArea* a = writer.open("softwre", false);
  for (int i = 1; i <= n; ++i) {
    ASSERT_TRUE(a->appendBlank());
    ASSERT_TRUE(a->put("sys_no", Value("PC-" + std::to_string(i % 7))));
    ASSERT_TRUE(a->put("prodname", Value("S" + std::to_string(i))));
    ASSERT_TRUE(a->put("ptype", Value(i % 2 ? "wp" : "DB")));
    ASSERT_TRUE(a->put("comments", Value("memo of S" + std::to_string(i))));
    ASSERT_TRUE(a->write());
    if (deleted.count(i)) {
      ASSERT_TRUE(a->markDeleted());
    }
  }
}

// The product names in the order of an index file, read by another station.
std::vector<std::string> inIndexOrder(const std::string& table, const std::string& index) {
  OtherStation reader;
  table::OpenOptions options;
  options.indexes = {{index, ""}};  // as the file holds it: no rebuild
  table::WorkArea* a = nullptr;
  table::Status s = reader.engine.open(table, options, &a);
  EXPECT_TRUE(s) << s.message();
  std::vector<std::string> out;
  if (!s) return out;
  for (s = a->goTop(); s && !a->eof(); s = a->skip(1)) out.push_back(screen::trimRight(a->value("prodname").text()));
  return out;
}

// One pass that builds two index files shows what two builds show: each file's display in turn,
// each over all the records and closed at the last.
TEST(FsortTest, OnePassOverTwoIndexFilesShowsEachFilesProgressInTurn) {
  StoreFixture f;
  table::Progress progress = progressInTurn({"Creating index file first0", "Creating index file second1"});
  for (long recno = 1; recno <= 50; ++recno) progress(recno, 100);
  EXPECT_TRUE(f.saw("Creating index file first0"));
  EXPECT_FALSE(f.saw("Creating index file second1"));
  EXPECT_EQ(kv::screen::rt().dialog.progressHandle, 0) << "the first display closed at its last record";
  progress(51, 100);
  EXPECT_TRUE(f.saw("Creating index file second1"));
  for (long recno = 52; recno <= 100; ++recno) progress(recno, 100);
  EXPECT_EQ(kv::screen::rt().dialog.progressHandle, 0) << "the second display closed too";
}

TEST(FsortTest, RemovesDeletedRecordsKeepsOrderAndRebuildsIndexes) {
  StoreFixture f;
  KOVAC();
  addSoftware(14, {2, 5, 12});
  ASSERT_TRUE(std::filesystem::remove(f.sh.folder.path() / "softwre1.kvx"));
  EXPECT_EQ(FSORT(), 1);

  EXPECT_EQ(f.rows("softwre", {"prodname", "comments"}),
            (std::vector<std::string>{"S1|memo of S1", "S3|memo of S3", "S4|memo of S4", "S6|memo of S6",
                                      "S7|memo of S7", "S8|memo of S8", "S9|memo of S9", "S10|memo of S10",
                                      "S11|memo of S11", "S13|memo of S13", "S14|memo of S14"}));
  {
    OtherStation reader;
    std::uint32_t count = 0;
    ASSERT_TRUE(reader.open("softwre", false)->recordCount(&count));
    EXPECT_EQ(count, 11u);  // gone from the file, not only hidden
  }
  // Both index files hold exactly the eleven records, in key order.
  EXPECT_EQ(inIndexOrder("softwre", "softwre0"),
            (std::vector<std::string>{"S14", "S7", "S1", "S8", "S9", "S10", "S3", "S11", "S4", "S13", "S6"}));
  EXPECT_EQ(inIndexOrder("softwre", "softwre1").size(), 11u);
  // Ten or more records show the progress display, fewer do not; the index files of a table are
  // built by one pass, which shows a display per file in turn.
  for (const char* caption : {"Copying file SOFTWRE", "Creating index file softwre0", "Creating index file softwre1"})
    EXPECT_TRUE(f.saw(caption)) << caption;
  for (const char* caption : {"Copying file SYSTEM", "Creating index file system01", "Copying file PRNLIST"})
    EXPECT_FALSE(f.saw(caption)) << caption;
  for (const char* message : {"  Sorting Files. Please wait...", "  Sorting File List",
                              "  Sorting File Specif"
                              "ications",
                              "  Sorting Report List",
                              "  Sorting Report Specif"
                              "ications",
                              "  Sorting Printer Setup File"})
    EXPECT_TRUE(f.saw(message)) << message;
  EXPECT_EQ(f.row(23), std::string(80, ' '));
  EXPECT_EQ(f.visibleCount("options"), 1u);
  EXPECT_FALSE(f.exists("options.kvx"));
  EXPECT_TRUE(f.exists("stat0.dbf"));
  EXPECT_TRUE(engine().aliases().empty());
}

TEST(FsortTest, ProgressStartsAtTenRecords) {
  for (int n : {9, 10}) {
    SCOPED_TRACE(n);
    StoreFixture f;
    KOVAC();
    addSoftware(n);
    FSORT();
    EXPECT_EQ(f.saw("Copying file SOFTWRE"), n >= 10);
  }
}

TEST(FsortTest, ListSortPacksReportTablesOfEveryProgram) {
  StoreFixture f;
  KOVAC();
  {
    OtherStation writer;
    table::WorkArea* a = writer.open("apireps", false);
    for (const char* program : {"OTHER   ", "THIRD   "}) {
      ASSERT_TRUE(a->appendBlank());
      ASSERT_TRUE(a->put("program", Value(program)));
      ASSERT_TRUE(a->write());
    }
    ASSERT_TRUE(a->goTo(1));
    ASSERT_TRUE(a->markDeleted());
  }
  std::filesystem::remove(f.sh.folder.path() / "prnlist1.kvx");
  std::filesystem::remove(f.sh.folder.path() / "repspec.dbf");
  ZFSORT();  // a missing table is passed over
  EXPECT_EQ(f.rows("apireps", {"program"}), std::vector<std::string>{"THIRD"});
  EXPECT_TRUE(f.exists("prnlist1.kvx"));
  EXPECT_EQ(inIndexOrder("prnlist", "prnlist1").size(), 4u);
}

// Runs op in a child process that is killed after a random delay, many times over; after every
// kill the table opens and holds each of its records exactly once.
void crashRepeatedly(const std::function<void()>& prepare, const std::function<void()>& op,
                     const std::function<void(StoreFixture&)>& check, int rounds) {
  StoreFixture f;
  prepare();
  // One whole run first, to learn how long the operation takes here; kills fall inside it.
  auto started = std::chrono::steady_clock::now();
  pid_t whole = fork();
  ASSERT_GE(whole, 0);
  if (whole == 0) {
    op();
    _exit(0);
  }
  int wholeStatus = 0;
  waitpid(whole, &wholeStatus, 0);
  ASSERT_TRUE(WIFEXITED(wholeStatus) && WEXITSTATUS(wholeStatus) == 0);
  const int maxDelayUs = static_cast<int>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
  check(f);
  std::mt19937 random(20261221);
  int killed = 0;
  for (int round = 0; round < rounds; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      op();
      _exit(0);
    }
    std::uniform_int_distribution<int> delay(0, maxDelayUs);
    usleep(static_cast<useconds_t>(delay(random)));
    if (kill(child, SIGKILL) == 0) ++killed;
    int status = 0;
    waitpid(child, &status, 0);
    check(f);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(killed, rounds / 2);
}

// The next start after a kill: every file in one spelling, the work files the killed program
// left erased (a cut-off replacement completed first), and no work file left; nor any copy the
// killed rewrite was building beside a table or an index file.
void nextStartErasesTheWorkFiles(StoreFixture& f) {
  for (const auto& e : std::filesystem::directory_iterator(f.sh.folder.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << name;
  }
  EXPECT_TRUE(eraseWorkFiles("STAT0"));
  for (const char* name : {"stat0", "stat0a", "stat0b", "stat0c", "stat0d"})
    for (const char* ext : {".dbf", ".dbt"}) EXPECT_FALSE(f.exists(std::string(name) + ext)) << name << ext;
  (void)removeLeftovers(engine().fileSystem(), ZDOSPATH());
  for (const auto& e : std::filesystem::directory_iterator(f.sh.folder.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".new"), std::string::npos) << name;
    EXPECT_EQ(name.find(".kvj"), std::string::npos) << name;
  }
}

// The product names of the visible software records, each checked to keep its own memo text.
std::multiset<std::string> softwareNames(StoreFixture& f) {
  std::multiset<std::string> names;
  for (const std::string& r : f.rows("softwre", {"prodname", "comments"})) {
    std::string name = r.substr(0, r.find('|'));
    EXPECT_EQ(r, name + "|memo of " + name);
    names.insert(name);
  }
  return names;
}

// "S1" ... "S<n>", leaving out every record number in skipped.
std::multiset<std::string> softwareNamesUpTo(int n, const std::set<int>& skipped = {}) {
  std::multiset<std::string> names;
  for (int i = 1; i <= n; ++i)
    if (!skipped.count(i)) names.insert("S" + std::to_string(i));
  return names;
}

TEST(FsortTest, KilledAtAnyMomentLeavesTheWholeTable) {
  constexpr int kRecords = 3000;
  std::set<int> deleted;
  for (int i = 10; i <= kRecords; i += 10) deleted.insert(i);
  const auto expected = softwareNamesUpTo(kRecords, deleted);
  crashRepeatedly(
      [&] {
        KOVAC();
        addSoftware(kRecords, deleted);
      },
      [] {
        StoreRuntime fresh(platform::posixFileSystem(), nullptr);
        StoreScope scope(fresh);
        FSORT();
      },
      [&](StoreFixture& f) {
        nextStartErasesTheWorkFiles(f);
        EXPECT_EQ(softwareNames(f), expected);
      },
      40);
}

TEST(UpgradeCrashTest, KilledAtAnyMomentLeavesTheWholeTable) {
  constexpr int kRecords = 3000;
  crashRepeatedly(
      [&] {
        KOVAC();
        addSoftware(kRecords);
      },
      [] {
        StoreRuntime fresh(platform::posixFileSystem(), nullptr);
        StoreScope scope(fresh);
        table::FieldList fields = findTable("softwre")->fields;
        ASSERT_TRUE(createTable(workFile(0), structureFields()));
        OwnerScope owner("TEST");
        ZOFE(workFile(0));
        appendDescription(fields);
        ZCSFILES();
        ZUPSTRUC("softwre", workFile(0));
      },
      [&](StoreFixture& f) {
        nextStartErasesTheWorkFiles(f);
        EXPECT_EQ(softwareNames(f), softwareNamesUpTo(kRecords));
      },
      40);
}

}  // namespace
}  // namespace kv::test
