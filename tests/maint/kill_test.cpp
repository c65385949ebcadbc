// The screens' write path killed at each of its file writes in turn: a child process adds a
// record, changes a key of another and deletes a third through the edit screens' shared write
// (storeRecord, ZDELETE), and is killed (SIGKILL) just before its n-th changing file operation,
// for n = 1, 2, ... until a run gets through. After every kill the next open finds no blank
// phantom record, every record exactly once (the table as before one of the three steps or
// after it) and every index file holding exactly what a fresh build holds. In network mode a
// second station keeps the files open throughout, so the next open cannot take the dirty mark for
// a crash and only the "being changed" mark tells. A power loss after the steps (the fault file
// system's crash mode) is caught by the table state the index files remember.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "freeform/columns.h"
#include "maint/edit_support.h"
#include "screen/draw.h"
#include "screen/settings.h"
#include "store/catalogue.h"
#include "store/file_access.h"
#include "store/store_runtime.h"
#include "support/data_fixture.h"
#include "support/fault_fs.h"
#include "support/file_bytes.h"

namespace kv::test {
namespace {

using values::Value;

struct KillCase {
  std::string table;
  std::vector<std::string> indexes;
  std::string keyField;              // what tells the records apart
  std::vector<FieldValues> records;  // the table before
  FieldValues added;                 // first: a new record through the add
  std::uint32_t changed;             // then: this record's key field becomes newKey
  std::string newKey;
  std::uint32_t deleted;  // last: this record is deleted
};

// The three steps through the screens' write path, on the given file system; the exit code says
// which step failed (0: all done).
int runSteps(const KillCase& c, platform::FileSystem& files, platform::Clock* clock) {
  store::StoreRuntime runtime(files, clock);
  store::StoreScope scope(runtime);
  store::OwnerScope owner("KILLTEST");
  store::ZOF(c.table, c.indexes);
  table::WorkArea* a = store::area(c.table);
  if (!a) return 10;
  std::vector<std::string> order;
  for (const auto& f : a->fields()) order.push_back(f.name);
  // 1. Add.
  screen::EditCopies edit;
  maint::loadCopies(*a, true, edit);
  for (const auto& [field, value] : c.added) edit.set(table::upperAscii(field), value);
  std::uint32_t rec = 0;
  if (!maint::storeRecord(*a, true, rec, order, edit)) return 1;
  // As the screens do after every action: the index files closed (synced clean) and opened again.
  maint::restoreOrder(c.table, c.indexes);
  // 2. Change of a key field.
  rec = c.changed;
  if (!a->goTo(rec)) return 12;
  maint::loadCopies(*a, false, edit);
  edit.set(table::upperAscii(c.keyField), Value(c.newKey));
  if (!maint::storeRecord(*a, false, rec, order, edit)) return 2;
  maint::restoreOrder(c.table, c.indexes);
  // 3. Delete.
  if (!a->goTo(c.deleted)) return 13;
  if (!store::ZDELETE(Value(true))) return 3;
  return 0;
}

using Entries = std::vector<std::pair<std::string, std::uint32_t>>;

Entries entriesOf(const table::IndexFile& file) {
  Entries out;
  auto c = const_cast<table::IndexFile&>(file).cursor();
  EXPECT_TRUE(c.first());
  while (c.onEntry()) {
    out.emplace_back(std::string(c.key()), c.recno());
    EXPECT_TRUE(c.next());
  }
  return out;
}

// Opens the table as the next start does and checks it; the step (0..3) whose end it shows.
int checkAfterKill(DataFixture& f, const KillCase& c, const std::vector<std::multiset<std::string>>& states,
                   bool shared) {
  OtherStation next(f);
  table::WorkArea* a = next.open(c.table, shared, c.indexes);
  if (!a) return -1;
  // The open rolled back whatever a dead change left: no journal is left beside the table.
  EXPECT_FALSE(std::filesystem::exists(f.sh.folder.path() / (c.table + ".kvu")));
  // No blank phantom record; every record once.
  std::multiset<std::string> keys;
  std::uint32_t count = 0;
  EXPECT_TRUE(a->recordCount(&count));
  for (std::uint32_t r = 1; r <= count; ++r) {
    EXPECT_TRUE(a->goTo(r));
    if (a->deleted()) continue;
    const std::string key = shownValue(a->value(c.keyField));
    EXPECT_NE(key, "") << "a blank record " << r;
    keys.insert(key);
  }
  int step = -1;
  for (std::size_t i = 0; i < states.size(); ++i)
    if (keys == states[i]) step = static_cast<int>(i);
  EXPECT_GE(step, 0) << ::testing::PrintToString(keys);
  // Every index file holds what a fresh build makes (the key of every record, deleted ones too,
  // in (key, recno) order), and every order shows the same records.
  for (std::size_t i = 0; i < a->indexCount(); ++i) {
    Entries fresh;
    for (std::uint32_t r = 1; r <= count; ++r) {
      EXPECT_TRUE(a->goTo(r));
      std::string key;
      EXPECT_TRUE(a->currentKey(static_cast<int>(i + 1), &key));
      fresh.emplace_back(key, r);
    }
    std::sort(fresh.begin(), fresh.end());
    EXPECT_EQ(entriesOf(a->index(i)), fresh) << c.indexes[i];
    EXPECT_TRUE(a->setOrder(static_cast<int>(i + 1)));
    std::multiset<std::string> inOrder;
    for (table::Status s = a->goTop(); s && !a->eof(); s = a->skip(1)) inOrder.insert(shownValue(a->value(c.keyField)));
    EXPECT_EQ(inOrder, keys) << c.indexes[i];
  }
  return step;
}

// What a child runs on the fault file system; its exit code (0: all done).
using Steps = std::function<int(platform::FileSystem& files, platform::Clock* clock)>;

void killInTurn(DataFixture& f, const KillCase& c, const std::vector<std::multiset<std::string>>& states,
                const Steps& steps, bool bystander);

// Steps that open the case's table through the store, as the screens do, make one change on it
// and close it: the global update and the column numbering, each one transaction.
Steps oneChange(const KillCase& c, std::function<void(table::WorkArea&)> change) {
  return [c, change = std::move(change)](platform::FileSystem& files, platform::Clock* clock) {
    store::StoreRuntime runtime(files, clock);
    store::StoreScope scope(runtime);
    store::OwnerScope owner("KILLTEST");
    store::ZOF(c.table, c.indexes);
    table::WorkArea* a = store::area(table::upperAscii(c.table));
    if (!a) return 10;
    change(*a);
    store::ZCSFILES(c.table);
    return 0;
  };
}

// bystander: another station keeps the table and its index files open through the kill and the
// next open (so the next open is not alone and cannot take a dirty mark for a crash).
void killAtEveryWrite(DataFixture& f, const KillCase& c, bool bystander = false) {
  f.add(c.table, c.records);
  // The states the table may show: before, and after each step.
  std::vector<std::multiset<std::string>> states(4);
  for (const FieldValues& r : c.records)
    for (const auto& [field, value] : r)
      if (field == c.keyField) states[0].insert(shownValue(value));
  states[1] = states[0];
  for (const auto& [field, value] : c.added)
    if (field == c.keyField) states[1].insert(shownValue(value));
  auto keyOf = [&](std::uint32_t recno) {
    for (const auto& [field, value] : c.records[recno - 1])
      if (field == c.keyField) return shownValue(value);
    return std::string();
  };
  states[2] = states[1];
  states[2].erase(states[2].find(keyOf(c.changed)));
  states[2].insert(c.newKey);
  states[3] = states[2];
  states[3].erase(states[3].find(keyOf(c.deleted)));
  killInTurn(
      f, c, states, [&](platform::FileSystem& files, platform::Clock* clock) { return runSteps(c, files, clock); },
      bystander);
}

// Kills the child running steps at each changing file operation in turn, until a run gets through;
// after each, the next open shows one of states (the last one when the run got through) and the
// kills fell before, between and after the steps.
void killInTurn(DataFixture& f, const KillCase& c, const std::vector<std::multiset<std::string>>& states,
                const Steps& steps, bool bystander) {
  // The files of the table as they were, put back before every run.
  const std::filesystem::path folder = f.sh.folder.path();
  std::map<std::string, std::string> saved;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(c.table, 0) == 0) saved[name] = readWhole(entry.path());
  }
  ASSERT_FALSE(saved.empty());

  int kills = 0;
  std::set<int> stepsSeen;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(c.table + ": killed at changing file operation " + std::to_string(n));
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(c.table, 0) == 0 && !saved.count(name)) std::filesystem::remove(entry.path());
    }
    for (const auto& [name, bytes] : saved) {
      std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    store::closeAllTables();
    std::optional<OtherStation> other;
    if (bystander) {
      other.emplace(f);
      ASSERT_TRUE(other->open(c.table, true, c.indexes));
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FaultFileSystem faults(platform::posixFileSystem());
      faults.killAt(n);
      _exit(steps(faults, &f.sh.clock));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ASSERT_TRUE(killed || finished) << "the child ended with status " << status;
    const int step = checkAfterKill(f, c, states, bystander);
    stepsSeen.insert(step);
    if (finished) {
      EXPECT_EQ(step, static_cast<int>(states.size()) - 1);
      break;
    }
    ++kills;
    if (::testing::Test::HasFailure()) return;
    ASSERT_LT(n, 2000) << "no end";
  }
  EXPECT_GT(kills, 10);
  // The kills fell before, between and after the steps.
  std::set<int> every;
  for (int i = 0; i < static_cast<int>(states.size()); ++i) every.insert(i);
  EXPECT_EQ(stepsSeen, every);
}

const KillCase kSystems = {
    "system",
    {"system01", "system02", "system03"},
    "sys_no",
    {{{"sys_no", Value("SYS01")}, {"sys_ser", Value("SER01")}, {"name", Value("Name 1")}},
     {{"sys_no", Value("SYS02")}, {"sys_ser", Value("SER02")}, {"name", Value("Name 2")}},
     {{"sys_no", Value("SYS03")}, {"sys_ser", Value("SER03")}, {"name", Value("Name 3")}},
     {{"sys_no", Value("SYS04")}, {"sys_ser", Value("SER04")}, {"name", Value("Name 4")}}},
    {{"sys_no", Value("NEW01")}, {"sys_ser", Value("SERNEW")}, {"name", Value("New system")}},
    2,
    "SYS2X",
    3,
};

// With a memo text in the new record and two index files over two fields each.
const KillCase kSoftware = {
    "softwre",
    {"softwre0", "softwre1"},
    "prodname",
    {{{"sys_no", Value("SYS01")}, {"prodname", Value("Editor")}, {"ptype", Value("WP")}},
     {{"sys_no", Value("SYS01")}, {"prodname", Value("Sheet")}, {"ptype", Value("SS")}},
     {{"sys_no", Value("SYS02")}, {"prodname", Value("Base")}, {"ptype", Value("DB")}}},
    {{"sys_no", Value("SYS02")},
     {"prodname", Value("Added")},
     {"ptype", Value("WP")},
     {"comments", Value("the memo of the added record")}},
    1,
    "Renamed",
    2,
};

// A power loss after the three steps, in the fault file system's crash mode: the index files
// were synced when they were closed, the table (whose writes are not synced) falls back to what it
// held before. The index files remember a table state the table no longer has, so the next open
// rebuilds them.
TEST(KillTest, PowerLossAfterTheWritesLeavesIndexFilesTheNextOpenRebuilds) {
  DataFixture f;
  const KillCase& c = kSystems;
  f.add(c.table, c.records);
  std::multiset<std::string> before;
  for (const FieldValues& r : c.records) before.insert(shownValue(r[0].second));
  {
    FaultFileSystem faults(platform::posixFileSystem());
    ASSERT_EQ(runSteps(c, faults, &f.sh.clock), 0);
    store::closeAllTables();
    faults.crash();
  }
  EXPECT_EQ(checkAfterKill(f, c, {before}, false), 0);
}

TEST(KillTest, SingleUserWritesKilledAtEveryWriteLeaveNoPhantomAndIndexesEqualAFreshBuild) {
  DataFixture f;
  killAtEveryWrite(f, kSystems);
}

TEST(KillTest, NetworkWritesKilledAtEveryWriteLeaveNoPhantomAndIndexesEqualAFreshBuild) {
  DataFixture f;
  f.networkMode();
  killAtEveryWrite(f, kSystems, /*bystander=*/true);
}

// The global update that renames a system number in its software records, killed at every
// changing file operation: every record renamed or none, alone and with another station open.
TEST(KillTest, AGlobalUpdateKilledAtEveryWriteRenamesEveryRecordOrNone) {
  for (bool network : {false, true}) {
    SCOPED_TRACE(network ? "network" : "single user");
    DataFixture f;
    if (network) f.networkMode();
    const KillCase& c = kSoftware;
    f.add(c.table, c.records);
    KillCase bySystem = c;
    bySystem.keyField = "sys_no";
    const std::vector<std::multiset<std::string>> states = {{"SYS01", "SYS01", "SYS02"}, {"SYS09", "SYS09", "SYS02"}};
    killInTurn(f, bySystem, states,
               oneChange(c,
                         [](table::WorkArea& a) {
                           store::ZGLOBAL(a, "SYS01" + std::string(10, ' '), {{"sys_no", Value("SYS09")}});
                         }),
               network);
  }
}

// The report generator numbering a report's columns (their places after a column before them
// went, or in a report stored before the places were kept), killed at every changing file
// operation: every place written or none, alone and with another station open. A column of
// another report keeps its place.
TEST(KillTest, NumberingAReportsColumnsKilledAtEveryWriteWritesEveryPlaceOrNone) {
  for (bool network : {false, true}) {
    SCOPED_TRACE(network ? "network" : "single user");
    DataFixture f;
    if (network) f.networkMode();
    screen::ZWINSTATIC(screen::slot::AppId, Value("KOVA"));
    auto column = [](const char* identity, const char* field, double order) {
      return FieldValues{{"program", Value("KOVA")},
                         {"filename", Value("softwre")},
                         {"identity", Value(identity)},
                         {"field_name", Value(field)},
                         {"order", Value(order)}};
    };
    KillCase c;
    c.table = "repspec";
    c.indexes = {"repspec"};
    c.keyField = "order";
    c.records = {column("R1", "SYS_NO", 0), column("R1", "PRODNAME", 0), column("R2", "PTYPE", 7),
                 column("R1", "VENDOR", 5), column("R1", "SCOST", 0)};
    f.add(c.table, c.records);
    const std::vector<std::multiset<std::string>> states = {{"0", "0", "7", "5", "0"}, {"1", "2", "7", "3", "4"}};
    killInTurn(f, c, states,
               oneChange(c, [](table::WorkArea& a) { freeform::numberColumns(a, "R1" + std::string(14, ' ')); }),
               network);
  }
}

TEST(KillTest, SoftwareWithMemoKilledAtEveryWrite) {
  DataFixture f;
  killAtEveryWrite(f, kSoftware);
}

}  // namespace
}  // namespace kv::test
