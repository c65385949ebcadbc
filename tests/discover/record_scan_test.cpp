// A scan recorded into the tables as they are: what goes where, a re-scan that updates and never
// duplicates, what the user typed kept, cloned images reported and kept apart, fake serials
// ignored, and a re-scan that finds nothing new writing nothing.
#include <gtest/gtest.h>

#include "discover/comments_block.h"
#include "scan_fixture.h"
#include "support/data_fixture.h"

namespace kv::test {
namespace {

using values::Value;

// Reads through a second opening of the tables, so it shows what the run left in the files. Each
// row joins the fields in the order asked for with "|", and an empty field leaves nothing between
// its bars. No index is named, and the expected lists rely on records coming in the order they
// were added. A table that cannot be opened gives an empty list, so a comparison with expected
// rows fails.
std::vector<std::string> rows(DataFixture& f, const std::string& table, const std::vector<std::string>& fields) {
  OtherStation other(f);
  table::WorkArea* a = other.open(table, false);
  if (!a) return {};
  return shownRows(*a, fields);
}

// The names of the files whose bytes differ (or that came or went), for a readable failure.
std::vector<std::string> changedFiles(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& after) {
  std::vector<std::string> out;
  // The first pass finds files that changed or went, the second only those that came, so no name
  // is listed twice. With a and b before, and a changed b and a new c after, the result is a, b,
  // c.
  for (const auto& [name, bytes] : before)
    if (!after.count(name) || after.at(name) != bytes) out.push_back(name);
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) out.push_back(name);
  return out;
}

// The comments of the record of table whose field is value (first such record).
std::string commentsOf(DataFixture& f, const std::string& table, const std::string& field, const std::string& value) {
  OtherStation other(f);
  table::WorkArea* a = other.open(table, false);
  // The walk ends at the end of the table or at the first failed step. Both give "(none)", which a
  // record with empty comments does not.
  for (table::Status s = a->goTop(); s && !a->eof(); s = a->skip(1))
    if (shownValue(a->value(field)) == value) return shownValue(a->value("comments"));
  return "(none)";
}

TEST(RecordScanTest, TheScanGoesIntoTheTablesAsTheyAre) {
  DataFixture f;
  RunResult r = recordScans(f, {hostScan()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The 8 are one system record, three packages and four hardware records: the three devices of
  // the scan and one of type SYS for the host itself.
  EXPECT_NE(r.out.find("WEB1: 8 added, 0 updated, 0 unchanged, 0 missing (new system)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("sources skipped: rpm (rpm is not installed)"), std::string::npos) << r.out;
  // The system number is the host name in capitals. The serial is empty because the fixture gives
  // the host none, and the description joins the name of the operating system and the processor.
  EXPECT_EQ(rows(f, "system", {"sys_no", "sys_ser", "desc"}),
            (std::vector<std::string>{"WEB1||Debian GNU/Linux 12 (bookworm), Test CPU 3000"}));
  // Versions are cut to six characters and names to 25: 5.2.15-2+b2 becomes 5.2.15, and 116.0-2
  // becomes 116.0- with its dash. A package without an install date leaves dtpurch empty.
  EXPECT_EQ(rows(f, "softwre", {"sys_no", "prodname", "pversion", "desc", "ptype", "dtpurch"}),
            (std::vector<std::string>{
                "WEB1|bash|5.2.15|GNU Bourne Again SHell|DEB|20260501",
                "WEB1|a-package-with-a-rather-l|1.2.3|A package whose name is longer than the field|DEB|",
                "WEB1|firefox|116.0-||SNP|",
            }));
  // What does not fit is in the block the scan owns.
  EXPECT_EQ(commentsOf(f, "softwre", "prodname", "a-package-with-a-rather-l"),
            "--- kovasto scan ---\r\nPackage: a-package-with-a-rather-long-name\r\nVersion: 1.2.3\r\nSource: deb\r\n"
            "--- end of scan ---\r\n");
  // The MAC of an interface goes into ser_no like the serial of a disk. The SYS record comes after
  // the devices of the scan.
  EXPECT_EQ(rows(f, "hardwre", {"sys_no", "dtype", "prodname", "mfgr", "ser_no"}),
            (std::vector<std::string>{"WEB1|CPU|Test CPU 3000|Intel|", "WEB1|NIC|eth0||02FC00000001",
                                      "WEB1|DSK|Samsung SSD 860|Samsung|S3Z9NB0K123456A", "WEB1|SYS|Host web1||"}));
  const std::string host = commentsOf(f, "hardwre", "dtype", "SYS");
  for (const char* line : {"Host name: web1", "Machine-id: machine-0001", "MAC: 02FC00000001",
                           "Scanned: 2027-01-02T10:00:00", "Sources: dpkg, snap, cpuinfo, ip, lsblk", "Skipped: rpm"})
    EXPECT_NE(host.find(line), std::string::npos) << line << " in " << host;
  // The codes are added with their descriptions.
  EXPECT_EQ(rows(f, "types", {"mtype", "tdesc"}),
            (std::vector<std::string>{"DEB|Package from dpkg", "SNP|Snap package"}));
  // The codes come in alphabetical order, not in the order of the hardware records, where NIC
  // stands before DSK.
  EXPECT_EQ(rows(f, "htype", {"htype"}), (std::vector<std::string>{"CPU", "DSK", "NIC", "SYS"}));
}

TEST(RecordScanTest, ARescanUpdatesMarksWhatIsGoneAndNeverDuplicates) {
  DataFixture f;
  ASSERT_EQ(recordScans(f, {hostScan()}).status, 0);
  // The same scan again: nothing changes, and nothing at all is written.
  const auto before = folderBytes(folderOf(f));
  RunResult same = recordScans(f, {hostScan()});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_NE(same.out.find("WEB1: 0 added, 0 updated, 8 unchanged, 0 missing"), std::string::npos) << same.out;
  EXPECT_EQ(changedFiles(before, folderBytes(folderOf(f))), std::vector<std::string>{});

  // bash removed, vim added, firefox upgraded.
  discover::Scan next = hostScan();
  next.scanned = "2027-02-01T10:00:00";
  // Erasing bash moves the others down one place, so packages[1] in the next line is firefox.
  // Changing the order of these two lines would upgrade another package.
  next.packages.erase(next.packages.begin());
  next.packages[1].version = "117.0-1";
  next.packages.push_back({"deb", "vim", "2:9.0.1378-2", "Vi IMproved - enhanced vi editor", "2027-01-30"});
  RunResult r = recordScans(f, {next});
  ASSERT_EQ(r.status, 0) << r.err;
  // Added is vim; updated are firefox and the SYS record, which takes the new scan time; missing
  // is bash. The other two packages' remainder, the three devices and the system record make 5
  // unchanged, so the 8 records of the first scan are accounted for as 2 + 5 + 1.
  EXPECT_NE(r.out.find("WEB1: 1 added, 2 updated, 5 unchanged, 1 missing"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("missing: softwre bash"), std::string::npos) << r.out;
  EXPECT_EQ(
      rows(f, "softwre", {"prodname", "pversion"}),
      (std::vector<std::string>{"bash|5.2.15", "a-package-with-a-rather-l|1.2.3", "firefox|117.0-", "vim|2:9.0."}));
  EXPECT_NE(commentsOf(f, "softwre", "prodname", "bash").find("Missing since: "), std::string::npos);
  EXPECT_NE(commentsOf(f, "hardwre", "dtype", "SYS").find("Scanned: 2027-02-01T10:00:00"), std::string::npos);

  // Once marked, still missing: counted and listed, not written again.
  const auto marked = folderBytes(folderOf(f));
  RunResult again = recordScans(f, {next});
  // The 8 unchanged are the 7 records still found last time and vim, which was new then. The
  // missing bash is counted apart from them.
  EXPECT_NE(again.out.find("0 added, 0 updated, 8 unchanged, 1 missing"), std::string::npos) << again.out;
  EXPECT_EQ(changedFiles(marked, folderBytes(folderOf(f))), std::vector<std::string>{});

  // --prune deletes it, naming it.
  RunResult pruned = recordScans(f, {next}, {"--prune"});
  ASSERT_EQ(pruned.status, 0) << pruned.err;
  EXPECT_NE(pruned.out.find("deleted: softwre bash"), std::string::npos) << pruned.out;
  EXPECT_EQ(rows(f, "softwre", {"prodname"}),
            (std::vector<std::string>{"a-package-with-a-rather-l", "firefox", "vim"}));
}

TEST(RecordScanTest, WhatTheUserTypedStaysAcrossARescan) {
  DataFixture f;
  ASSERT_EQ(recordScans(f, {hostScan()}, {"--owner", "Ann Smith", "--location", "Room 101"}).status, 0);
  {
    // The block closes this station before the next scan runs, so that nothing it holds can stand
    // in the way of a run that does not wait.
    OtherStation other(f);
    table::WorkArea* sw = other.open("softwre", false, {"softwre0", "softwre1"});
    // The key is the system number filled up with blanks, then the product name in capitals. The
    // seek needs the index files named when the table was opened.
    ASSERT_TRUE(sw->seek("WEB1           BASH"));
    ASSERT_TRUE(sw->found());
    ASSERT_TRUE(sw->put("scost", Value(12.5)));
    ASSERT_TRUE(sw->put("support", Value(std::string("call 555"))));
    ASSERT_TRUE(sw->put("dtpurch", Value(*values::Date::fromYmd(2025, 12, 24))));
    Value memo;
    ASSERT_TRUE(sw->get("comments", &memo));
    // The user's line goes behind the end marker of the scan's block, since a re-scan rewrites
    // what is inside the block.
    ASSERT_TRUE(sw->put("comments", Value(memo.text() + "Bought with the laptop.\r\n")));
    ASSERT_TRUE(sw->write());
    table::WorkArea* sys = other.open("system", false, {"system01", "system02", "system03"});
    ASSERT_TRUE(sys->goTop());
    ASSERT_TRUE(sys->put("city", Value(std::string("Turku"))));
    ASSERT_TRUE(sys->write());
  }
  discover::Scan next = hostScan();
  next.packages[0].version = "5.2.21-2";
  RunResult r = recordScans(f, {next});
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the version follows the scan. The scan still gives 2026-05-01 as the date for bash, yet
  // the date the user typed stays. The front row is bash because it was the first package
  // recorded.
  EXPECT_EQ(rows(f, "softwre", {"prodname", "pversion", "scost", "support", "dtpurch"}).front(),
            "bash|5.2.21|12.5|call 555|20251224");
  const std::string memo = commentsOf(f, "softwre", "prodname", "bash");
  EXPECT_NE(memo.find("Version: 5.2.21-2"), std::string::npos) << memo;
  EXPECT_NE(memo.find("--- end of scan ---\r\nBought with the laptop."), std::string::npos) << memo;
  // Owner and location were given once; without them they stay; the city is the user's.
  EXPECT_EQ(rows(f, "system", {"name", "address1", "city"}), (std::vector<std::string>{"Ann Smith|Room 101|Turku"}));
}

TEST(RecordScanTest, RecordsTypedByHandAreTakenOverNotDuplicatedNorMarked) {
  DataFixture f;
  f.add("system", {{{"sys_no", Value(std::string("WEB1"))}, {"name", Value(std::string("Bob"))}}});
  f.add("softwre", {{{"sys_no", Value(std::string("WEB1"))},
                     {"prodname", Value(std::string("bash"))},
                     {"ptype", Value(std::string("OS"))},
                     {"scost", Value(20.0)},
                     {"comments", Value(std::string("typed by hand"))}},
                    {{"sys_no", Value(std::string("WEB1"))}, {"prodname", Value(std::string("Office suite"))}}});
  RunResult r = recordScans(f, {hostScan()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Updated are the system record and bash, both typed by hand before. Added are the other two
  // packages, the three devices and the SYS record. Office suite is not in the scan, but it is not
  // counted as missing, because no scan recorded it.
  EXPECT_NE(r.out.find("WEB1: 6 added, 2 updated, 0 unchanged, 0 missing"), std::string::npos) << r.out;
  EXPECT_EQ(
      rows(f, "softwre", {"prodname", "ptype", "scost"}),
      (std::vector<std::string>{"bash|DEB|20", "Office suite||0", "a-package-with-a-rather-l|DEB|0", "firefox|SNP|0"}));
  // The scan's block is put in front of the text that was already there, so the typed words follow
  // the end marker.
  EXPECT_NE(commentsOf(f, "softwre", "prodname", "bash").find("--- end of scan ---\r\ntyped by hand"),
            std::string::npos);
  EXPECT_EQ(rows(f, "system", {"name"}), (std::vector<std::string>{"Bob"}));
}

TEST(RecordScanTest, ARecordAUserIsEditingIsWaitedForNeverWrittenUnderThem) {
  DataFixture f;
  ASSERT_EQ(recordScans(f, {hostScan()}).status, 0);
  const auto before = folderBytes(folderOf(f));
  discover::Scan next = hostScan();
  next.packages[0].version = "5.2.21-2";
  {
    OtherStation editing(f);
    table::WorkArea* sw = editing.open("softwre", true, {"softwre0", "softwre1"});
    ASSERT_TRUE(sw->seek("WEB1           BASH"));
    ASSERT_TRUE(sw->lockRecord());
    // This must run while the other station is still open, as its lock on bash is what stops the
    // recording. recordScans passes --wait 0, so the run gives up at once instead of waiting for
    // the lock.
    RunResult r = recordScans(f, {next});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the inventory is as it was before it"), std::string::npos) << r.err;
  }
  // One locked record holds back the whole scan, not just its own change: every file in the folder
  // is byte for byte as before. The same scan goes through once the lock is gone.
  EXPECT_EQ(changedFiles(before, folderBytes(folderOf(f))), std::vector<std::string>{});
  RunResult later = recordScans(f, {next});
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_NE(later.out.find("WEB1: 0 added, 2 updated"), std::string::npos) << later.out;
}

TEST(RecordScanTest, TwoHostsWithOneMachineIdAreReportedNotMerged) {
  DataFixture f;
  ASSERT_EQ(recordScans(f, {hostScan("web1", "cloned-id", "02FC00000001")}).status, 0);
  // A clone under another name: its own system, and a note.
  RunResult r = recordScans(f, {hostScan("web2", "cloned-id", "02FC00000002")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("WEB2: 8 added"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("system WEB1 has the same machine-id cloned-id but is another host"), std::string::npos)
      << r.out;
  EXPECT_EQ(rows(f, "system", {"sys_no"}), (std::vector<std::string>{"WEB1", "WEB2"}));
  // A clone under the same name cannot be told from the other by its number: not recorded.
  const auto before = folderBytes(folderOf(f));
  // Here name and machine-id agree but the MAC does not, so the scan is refused with status 1 and
  // WEB1 keeps its records.
  RunResult same = recordScans(f, {hostScan("web1", "cloned-id", "02FC00000003")});
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.out.find("WEB1: not recorded: system WEB1 on file is another host"), std::string::npos) << same.out;
  EXPECT_EQ(changedFiles(before, folderBytes(folderOf(f))), std::vector<std::string>{});
  // The host itself renamed (same machine-id and interface): found by its identity.
  RunResult renamed = recordScans(f, {hostScan("web1-new", "cloned-id", "02FC00000001")});
  EXPECT_NE(renamed.out.find("WEB1: 0 added, 1 updated, 7 unchanged"), std::string::npos) << renamed.out;
  EXPECT_NE(renamed.out.find("recorded as system WEB1, found by the host's identity"), std::string::npos);
}

TEST(RecordScanTest, AFakeSerialIsNoIdentity) {
  DataFixture f;
  discover::Scan a = hostScan("desk1", "id-a", "02FC0000000A");
  // Both hosts get the same placeholder serial and UUID, while name, machine-id and MAC differ. A
  // match between them could therefore come only from the placeholders.
  a.host.productSerial = "To be filled by O.E.M.";
  a.host.dmiUuid = "03000200-0400-0500-0006-000700080009";
  a.devices[2].serial = "0000000000";
  ASSERT_EQ(recordScans(f, {a}).status, 0);
  discover::Scan b = hostScan("desk2", "id-b", "02FC0000000B");
  b.host.productSerial = a.host.productSerial;
  b.host.dmiUuid = a.host.dmiUuid;
  RunResult r = recordScans(f, {b});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("DESK2: 8 added"), std::string::npos) << r.out;  // not matched through the fake values
  EXPECT_EQ(rows(f, "system", {"sys_no", "sys_ser"}), (std::vector<std::string>{"DESK1|", "DESK2|"}));
  // Rows come as CPU, NIC, DSK, SYS for each host, so index 2 is the disk of DESK1, whose serial
  // of zeros is left out.
  EXPECT_EQ(rows(f, "hardwre", {"sys_no", "dtype", "ser_no"})[2], "DESK1|DSK|");
  const std::string host = commentsOf(f, "hardwre", "dtype", "SYS");
  EXPECT_EQ(host.find("Product serial"), std::string::npos) << host;
  EXPECT_EQ(host.find("DMI UUID"), std::string::npos) << host;
  // A real serial is the system's serial and finds the host again under another name.
  discover::Scan c = hostScan("desk3", "id-c", "02FC0000000C");
  c.host.productSerial = "4KX9Q53";
  ASSERT_EQ(recordScans(f, {c}).status, 0);
  // Name, machine-id and MAC are all new, so the product serial is the only thing that can lead
  // back to DESK3.
  discover::Scan moved = hostScan("desk3-again", "id-d", "02FC0000000D");
  moved.host.productSerial = "4KX9Q53";
  RunResult m = recordScans(f, {moved});
  EXPECT_NE(m.out.find("recorded as system DESK3"), std::string::npos) << m.out;
  EXPECT_EQ(rows(f, "system", {"sys_no", "sys_ser"}), (std::vector<std::string>{"DESK1|", "DESK2|", "DESK3|4KX9Q53"}));
}

TEST(RecordScanTest, ADryRunWritesNothing) {
  DataFixture f;
  // Taken before any scan, so a file the run created would show up as well as one it changed.
  const auto before = folderBytes(folderOf(f));
  RunResult r = recordScans(f, {hostScan()}, {"--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("dry run, nothing written: WEB1: 8 added"), std::string::npos) << r.out;
  EXPECT_EQ(changedFiles(before, folderBytes(folderOf(f))), std::vector<std::string>{});
}

TEST(RecordScanTest, ScanFilesThatAreNoScansAreRefusedByName) {
  DataFixture f;
  // The folder lies beside the data folder, and the process number in its name keeps test
  // processes running at the same time apart.
  const std::string dir = f.sh.folder.path().parent_path().string() + "/" + std::to_string(::getpid()) + "_scans";
  std::filesystem::create_directory(dir);
  writeWhole(dir + "/a.json", discover::scanToJson(hostScan("alpha", "id-1", "02FC00000011")));
  writeWhole(dir + "/b.json", "{\"format\": \"kovasto-scan\", \"version\": 9}");
  writeWhole(dir + "/c.json", discover::scanToJson(hostScan("gamma", "id-3", "02FC00000033")));
  writeWhole(dir + "/notes.txt", "not a scan");
  RunResult r = runKovasto({"--data", folderOf(f), "--import-scan", dir});
  // Removed before the checks, so that a failing one leaves no files behind.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("b.json: the scan is of version 9, this program reads version 1 (made by a newer kovasto)"),
            std::string::npos)
      << r.err;
  // The refused b.json stands between two good scans and both of those are recorded, so one bad
  // file does not stop the rest, though the run ends with status 1.
  EXPECT_EQ(rows(f, "system", {"sys_no"}), (std::vector<std::string>{"ALPHA", "GAMMA"}));
}

}  // namespace
}  // namespace kv::test
