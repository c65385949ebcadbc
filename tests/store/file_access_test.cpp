/*
 * The tests open, lock, append to, delete from and update tables the way the program's screens do,
 * and check what the user sees while another station is in the way. A test builds a folder with
 * StoreFixture, fills its tables, opens them with ZOF inside an OwnerScope, and lets an
 * OtherStation hold a conflicting open or lock. ZOF selects the table it opens, and calls that
 * name no table act on the selected one, so the order of the opens decides what is tested. Waits
 * run in the test's own thread: PauseWatch hooks into their pauses, counts them and can free the
 * other station from inside one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "store/catalogue.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "store_fixture.h"

namespace kv::test {
namespace {

using namespace kv::store;
using values::Value;

// A catalogue table holding one record per sys_no (and the other fields blank).
void makeTable(const std::string& table, const std::vector<Value>& sysNos) {
  // The name must be in the catalogue, since the result of findTable is used unchecked. An empty
  // sysNos gives an empty table.
  ASSERT_TRUE(createTable(table, findTable(table)->fields));
  appendRecords(table, "sys_no", sysNos);
}

// Field text comes back padded to the field's width, so the blanks are cut before comparing.
std::string sysNo(const table::WorkArea* a) { return screen::trimRight(a->value("sys_no").text()); }

TEST(FileAccessTest, EachOwnerClosesOnlyWhatItOpened) {
  StoreFixture f;
  makeTable("system", {"A"});
  {
    OwnerScope browse("SYSTEM");
    // ZOF returns whether the table was open already: false here, true for the nested open of the
    // same table below.
    EXPECT_FALSE(ZOF("system", {"system01"}));
    {
      OwnerScope editor("ESYSTEM");
      EXPECT_TRUE(ZOF("system", {"system01", "system02", "system03"}));
      ZOF("vendor");  // a missing table is reported, not opened
      EXPECT_FALSE(engine().isOpen("VENDOR"));
      EXPECT_NE(st().lastError.find("vendor"), std::string::npos);
      // Without a name it closes what the current owner opened. SYSTEM was opened by the outer
      // scope, so the editor leaves it open.
      ZCSFILES();
      EXPECT_TRUE(engine().isOpen("SYSTEM"));
    }
    {
      OwnerScope helper("SYSTEM");  // the same name one level deeper is another owner
      // The key is the nesting depth in three columns followed by the name. The editor's scope has
      // ended, so the helper is at depth 2, and "  1SYSTEM" is the key of the browse scope around
      // it.
      EXPECT_EQ(ownerKey(), "  2SYSTEM");
      makeTable("types", {});
      EXPECT_FALSE(ZOF("types"));
      ZCSFILES("system");  // not this owner's: stays open
      EXPECT_TRUE(engine().isOpen("SYSTEM"));
    }  // the scope's end closes types on the way out
    EXPECT_FALSE(engine().isOpen("TYPES"));
    EXPECT_TRUE(engine().isOpen("SYSTEM"));
    EXPECT_EQ(ZOPENEDHER(ZCALCDEPTH("  1SYSTEM"), "SYSTEM"), 1);
  }
  EXPECT_FALSE(engine().isOpen("SYSTEM"));
  // Only the nested open named system03, so its index file exists although that owner did not own
  // the table.
  EXPECT_TRUE(f.exists("system03.kvx"));
}

TEST(FileAccessTest, StripPathAndAddPath) {
  // What remains is the part after the last backslash, slash or colon, with its case unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\DATA\\SYSTEM", "SYSTEM"}, {"C:SYSTEM", "SYSTEM"}, {"system", "system"}, {"data/softwre", "softwre"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(ZSTRIPPATH(in), out) << in;

  StoreFixture f;
  KOVAC();
  {
    OtherStation other;
    table::WorkArea* a = other.open("filelist", false);
    // Record 4 of the seeded list is the one ZADDPATH finds for softwre below. The path is stored
    // with trailing blanks, which must be gone from the result.
    ASSERT_TRUE(a->goTo(4));
    ASSERT_TRUE(a->put("path", Value("/srv/inventory/   ")));
    ASSERT_TRUE(a->write());
  }
  OwnerScope scope("REPGEN");
  ZOF("filelist", {"filelist"});
  // ZADDPATH has to search the list, so the pointer is parked on record 2 and SYSTEM is selected
  // to show what the search disturbs. Afterwards FILELIST is the selected table, and it still
  // stands on record 2.
  ASSERT_TRUE(currentArea()->goTo(2));
  ZOF("system");
  EXPECT_EQ(ZADDPATH("softwre"), "/srv/inventory/");
  EXPECT_EQ(currentArea()->alias(), "FILELIST");
  // Two ways to an empty result: system is in the list with a blank path, ledger is not in the
  // list at all.
  EXPECT_EQ(ZADDPATH("system"), "");
  EXPECT_EQ(ZADDPATH("ledger"), "");
  EXPECT_EQ(currentArea()->recno(), 2u);
}

// Counts the pauses of a wait and keeps the message line as it was during the first one.
struct PauseWatch {
  // The hook runs inside the pause, so what release frees is available to the next attempt. With
  // releaseAt 0 nothing is released, because the count is already 1 at the first comparison. The
  // hook keeps the address of this object and of the fixture, so the watch must not be copied or
  // moved and the fixture must outlive it.
  explicit PauseWatch(StoreFixture& f, int releaseAt = 0, std::function<void()> release = {}) {
    st().onPause = [this, &f, releaseAt, release](std::string_view) {
      if (++pauses == 1) lineDuring = f.row(23);
      if (pauses == releaseAt && release) release();
    };
  }
  // The hook points into this object and would dangle if a later wait still called it.
  ~PauseWatch() { st().onPause = nullptr; }
  int pauses = 0;
  std::string lineDuring;
};

// The argument bounds the wait: ZRL(10) makes ten pauses of a second each, at least 10,000 ms on
// the fixture's clock, then shows the alert and returns false with no lock held.
TEST(FileAccessTest, BoundedRecordLockGivesUpWithTheAlert) {
  StoreFixture f;
  makeTable("system", {"A", "B"});
  f.networkMode();
  OtherStation other;
  table::WorkArea* theirs = other.open("system");
  ASSERT_TRUE(theirs->lockRecord());

  OwnerScope scope("ESYSTEM");
  ZOF("system");
  screen::say(23, 0, "Hardware Records");  // what the line held: nothing of it stays in front
  const auto start = f.sh.clock.nowMs();
  PauseWatch watch(f);
  EXPECT_FALSE(ZRL(10));
  EXPECT_EQ(watch.pauses, 10);
  EXPECT_GE(f.sh.clock.nowMs() - start, 10'000);
  // One blank and 79 padded columns fill the 80 columns of the line, so the old text is
  // overwritten to its end.
  EXPECT_EQ(watch.lineDuring, " " + screen::padRight("Waiting to lock record in file. Please wait...", 79));
  EXPECT_TRUE(f.saw("This record is locked by another workstation. Please try again later"));
  EXPECT_FALSE(currentArea()->recordLocked(1));
  // Another record is free: locked at once, no wait.
  ASSERT_TRUE(currentArea()->goTo(2));
  EXPECT_TRUE(ZRL(10));
  EXPECT_EQ(watch.pauses, 10);
}

// Outside network mode ZOF opens the table exclusively, so the lock calls succeed at once without
// a pause.
TEST(FileAccessTest, SingleUserModeNeverLocksOrWaits) {
  StoreFixture f;
  makeTable("system", {"A"});
  OwnerScope scope("ESYSTEM");
  ZOF("system");
  EXPECT_FALSE(currentArea()->shared());
  PauseWatch watch(f);
  EXPECT_TRUE(ZRL(10));
  ZFL();
  EXPECT_TRUE(ZAPPEND());
  EXPECT_EQ(watch.pauses, 0);
}

// A procedure that only reads opens a shared table read-only (no writes get through it); in
// single-user mode the open is exclusive, which needs a writable file, and a table its caller
// had open already is selected as it was.
TEST(FileAccessTest, OpensForReadingAreReadOnlyOnlyWhereTheyOpenShared) {
  struct Case {
    bool network;
    bool openBefore;
    bool readOnly;
  };
  for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    SCOPED_TRACE(std::to_string(c.network) + std::to_string(c.openBefore));
    StoreFixture f;
    if (c.network) f.networkMode();
    makeTable("system", {"B", "A"});
    OwnerScope outer("SYSTEM");
    if (c.openBefore) ZOF("system", {"system01"});
    {
      OwnerScope report("REPORT");
      // Like ZOF it returns whether the table was open before. The records are stored as B, A, so
      // reading A first shows that system01 is the active order.
      EXPECT_EQ(ZOFREAD("system", {"system01"}), c.openBefore);
      ASSERT_NE(currentArea(), nullptr);
      EXPECT_EQ(currentArea()->readOnly(), c.readOnly);
      EXPECT_EQ(sysNo(currentArea()), "A");  // in the index's order
      if (c.readOnly) {
        EXPECT_FALSE(currentArea()->put("sys_no", Value("C")));
      }
    }
    // The end of the report's scope closes the table only if the report opened it; a table of the
    // outer scope stays open.
    EXPECT_EQ(engine().isOpen("SYSTEM"), c.openBefore);
  }
}

TEST(FileAccessTest, UnboundedWaitsShowTheirMessageAndRetry) {
  struct Case {
    const char* name;
    std::function<void(table::WorkArea*)> theirs;  // what the other station holds
    // Passed on inverted, because the second argument of OtherStation::open asks for a shared
    // open. Their exclusive open blocks our shared one, while their shared open is enough to block
    // our exclusive one.
    bool theyOpenExclusive;
    std::function<bool()> ours;
    std::string message;
    int pauseMs;
  };
  // True only if this call opened the table itself, not if it found it open.
  auto openOurs = [] { return !ZOF("system") && engine().isOpen("SYSTEM"); };
  const Case cases[] = {
      {"open", {}, true, openOurs, "Waiting for use of file system. Please wait...", 500},
      {"exclusive open",
       {},
       false,
       [] { return ZOFE("system"); },
       "Waiting for exclusive use of file system. Please wait...",
       500},
      {"file lock", [](table::WorkArea* a) { ASSERT_TRUE(a->lockRecord()); }, false,
       [openOurs] {
         openOurs();
         ZFL();
         return true;
       },
       "Waiting to lock file. Please wait...", 500},
      {"append", [](table::WorkArea* a) { ASSERT_TRUE(a->appendBlank()); }, false,
       [openOurs] {
         openOurs();
         return ZAPPEND();
       },
       "Waiting to add record to file. Please wait...", 500},
      {"record lock", [](table::WorkArea* a) { ASSERT_TRUE(a->lockRecord()); }, false,
       [openOurs] {
         openOurs();
         return ZRL();
       },
       "Waiting to lock record in file. Please wait...", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    makeTable("system", {"A"});
    f.networkMode();
    // Held by pointer so that the station can be destroyed in the middle of our wait, which gives
    // up its open and its locks.
    auto other = std::make_unique<OtherStation>();
    table::WorkArea* theirs = other->open("system", !c.theyOpenExclusive);
    if (c.theirs) c.theirs(theirs);
    OwnerScope scope("TEST");
    const auto start = f.sh.clock.nowMs();
    // The other station goes away during the third pause, so the attempt after it succeeds and
    // exactly three pauses are counted.
    PauseWatch watch(f, 3, [&] { other.reset(); });
    f.sh.keys.press('x');  // a key ends a pause early and is swallowed; the wait goes on
    f.sh.screen.settings.set(screen::slot::StandardColour, values::Value("W+/N,N/W"));
    screen::setColour("GR+/B");
    EXPECT_TRUE(c.ours());
    EXPECT_EQ(screen::currentColour(), "W+/N,N/W");  // the wait message leaves the standard colour set
    EXPECT_EQ(watch.pauses, 3);
    EXPECT_EQ(watch.lineDuring, " " + screen::padRight(c.message, 79));
    // The waiting key cuts one of the three pauses short, which leaves two full ones: 1,000 ms
    // where a pause is 500 ms, 2,000 ms for the record lock.
    EXPECT_GE(f.sh.clock.nowMs() - start, 2 * c.pauseMs);
    EXPECT_EQ(f.sh.screen.console.peekKey(), 0);
    EXPECT_EQ(f.row(23).find("Waiting"), std::string::npos);
  }
}

// The records are stored as C, A, D, B and walked as A, B, C, D. Deleting A leaves no previous
// record, so the pointer goes to B; deleting D at the bottom moves it back to C. The lock taken
// for a delete must not stay behind on the record it lands on.
TEST(FileAccessTest, DeleteMovesToThePreviousRecordInIndexOrder) {
  StoreFixture f;
  makeTable("system", {"C", "A", "D", "B"});
  f.networkMode();
  OwnerScope scope("SYSTEM");
  ZOF("system", {"system01"});
  table::WorkArea* a = currentArea();
  EXPECT_EQ(sysNo(a), "A");
  EXPECT_TRUE(ZDELETE(Value(false)));  // any logical value: no question
  EXPECT_EQ(sysNo(a), "B");            // the first record was deleted: the new first one
  ASSERT_TRUE(a->goBottom());
  EXPECT_TRUE(ZDELETE(Value(true)));
  EXPECT_EQ(sysNo(a), "C");
  EXPECT_FALSE(a->recordLocked(a->recno()));

  // The question: No keeps the record.
  f.sh.keys.press(key::Down).press(key::Enter);
  EXPECT_FALSE(ZDELETE());
  EXPECT_TRUE(f.saw("O.K. to delete?"));
  EXPECT_EQ(f.rows("system", {"sys_no"}), (std::vector<std::string>{"C", "B"}));

  // Another station deleted C meanwhile.
  {
    OtherStation other;
    table::WorkArea* theirs = other.open("system");
    // Record 1 is C, the record our own area still stands on.
    ASSERT_TRUE(theirs->goTo(1));
    ASSERT_TRUE(theirs->lockRecord());
    ASSERT_TRUE(theirs->markDeleted());
  }
  // The delete returns false, yet the pointer still moves to the previous record B and no lock is
  // left on record 1.
  EXPECT_FALSE(ZDELETE(Value(true)));
  EXPECT_TRUE(f.saw("Already deleted by another workstation"));
  EXPECT_EQ(sysNo(a), "B");
  EXPECT_FALSE(a->recordLocked(1));
}

TEST(FileAccessTest, GlobalUpdateRenamesASystemNumber) {
  StoreFixture f;
  makeTable("softwre", {"PC-1", "PC-2", "pc-1", "PC-1", "PC-10"});
  makeTable("hardwre", {"PC-2"});
  f.networkMode();
  OwnerScope scope("SYSTEM");
  ZOF("softwre", {"softwre0", "softwre1"});
  // The key is padded with blanks, so PC-10 does not match, while pc-1 does because case is
  // ignored. Records 1, 3 and 4 change. The update alters the very key the table is ordered by,
  // and order 1 must still be selected afterwards.
  ZGLOBAL("PC-1           ", {{"sys_no", Value("PC-9")}});
  EXPECT_TRUE(f.saw("  Globally Updating SOFTWRE. Please wait..."));
  EXPECT_EQ(f.rows("softwre", {"sys_no"}), (std::vector<std::string>{"PC-9", "PC-2", "PC-9", "PC-9", "PC-10"}));
  EXPECT_EQ(currentArea()->order(), 1);

  ZOF("hardwre", {"hardwre0", "hardwre1"});
  ZGLOBAL("PC-1           ", {{"sys_no", Value("PC-9")}});
  EXPECT_EQ(f.rows("hardwre", {"sys_no"}), std::vector<std::string>{"PC-2"});

  ZOF("softwre");
  // The form with a condition tests the records itself and can set several fields at once. The
  // text is padded, hence the comparison of its beginning only.
  ZGLOBAL([](const table::WorkArea& r) { return r.value("sys_no").text().rfind("PC-9", 0) == 0; },
          {{"vendor", Value("ACME")}, {"ptype", Value("WP")}});
  EXPECT_EQ(f.rows("softwre", {"sys_no", "vendor", "ptype"}),
            (std::vector<std::string>{"PC-9|ACME|WP", "PC-2||", "PC-9|ACME|WP", "PC-9|ACME|WP", "PC-10||"}));
  EXPECT_EQ(f.row(23), std::string(80, ' '));
}

// The forms that name their table act on it whatever table is selected, and leave the selection
// as it was: a screen need not reselect its table after a nested screen selected another.
TEST(FileAccessTest, NamedTableFormsActOnTheirTableNotTheSelectedOne) {
  // The call gets SYSTEM standing on record 2 while VENDOR is selected. The check runs with our
  // tables still open, so locks taken by the call can be tested from another station.
  struct Case {
    const char* name;
    std::function<bool(table::WorkArea&)> call;
    std::function<void(StoreFixture&, table::WorkArea&)> check;
  };
  const Case cases[] = {
      {"append", [](table::WorkArea& a) { return ZAPPEND(a); },
       [](StoreFixture& f, table::WorkArea& a) {
         EXPECT_EQ(f.visibleCount("system"), 3u);
         EXPECT_EQ(f.visibleCount("vendor"), 1u);
         EXPECT_TRUE(a.recordLocked(3));
       }},
      {"record lock", [](table::WorkArea& a) { return ZRL(a, 10); },
       [](StoreFixture&, table::WorkArea& a) {
         OtherStation other;
         table::WorkArea* theirs = other.open("system");
         ASSERT_TRUE(theirs->goTo(2));
         // Busy to the other station proves a real lock on record 2, not just a note in our own
         // area.
         EXPECT_EQ(theirs->lockRecord().code(), table::Status::Code::Busy);
         EXPECT_TRUE(a.recordLocked(2));
       }},
      {"file lock",
       [](table::WorkArea& a) {
         ZFL(a);
         return true;
       },
       [](StoreFixture&, table::WorkArea&) {
         OtherStation other;
         EXPECT_EQ(other.open("system")->lockRecord().code(), table::Status::Code::Busy);
       }},
      {"delete", [](table::WorkArea& a) { return ZDELETE(a, Value(true)); },
       [](StoreFixture& f, table::WorkArea&) {
         EXPECT_EQ(f.rows("system", {"sys_no"}), std::vector<std::string>{"A"});
         EXPECT_EQ(f.visibleCount("vendor"), 1u);
       }},
      {"index files", [](table::WorkArea& a) { return ZSETINDEX(a, {"system02"}); },
       [](StoreFixture&, table::WorkArea& a) {
         EXPECT_EQ(a.indexCount(), 1u);
         EXPECT_EQ(a.recno(), 2u);  // on the same record
         EXPECT_EQ(area("VENDOR")->indexCount(), 0u);
       }},
      {"global update",
       [](table::WorkArea& a) {
         ZGLOBAL(a, [](const table::WorkArea&) { return true; }, {{"city", Value("HQ")}});
         return true;
       },
       [](StoreFixture& f, table::WorkArea&) {
         EXPECT_EQ(f.rows("system", {"city"}), (std::vector<std::string>{"HQ", "HQ"}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    makeTable("system", {"A", "B"});
    ASSERT_TRUE(createTable("vendor", findTable("vendor")->fields));
    appendRecords("vendor", "vendor", {Value("V")});
    f.networkMode();
    OwnerScope scope("TEST");
    ZOF("system");
    table::WorkArea* sys = currentArea();
    ASSERT_TRUE(sys->goTo(2));
    // Opened last on purpose: a call that used the selected table instead of its argument would
    // change or lock VENDOR.
    ZOF("vendor");  // a nested screen's table is the selected one
    EXPECT_TRUE(c.call(*sys));
    EXPECT_EQ(currentArea()->alias(), "VENDOR");
    c.check(f, *sys);
  }
}

}  // namespace
}  // namespace kv::test
