// kovasto --import: a spreadsheet's CSV goes in and the screens show it; every kind of bad input
// is refused by line and field with the data untouched; codes are added on request; another
// station's open is waited for; and an import cut off by a failing disk or a kill leaves none or
// all of its rows, with indexes that match, and the new codes exactly when the rows are in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "cli/check_files.h"
#include "cli/import_csv.h"
#include "maint/software.h"
#include "platform/keys.h"
#include "store/catalogue.h"
#include "store/file_access.h"
#include "store/leftovers.h"
#include "support/cli_run.h"
#include "support/fault_fs.h"
#include "table/engine.h"

namespace kv::test {
namespace {

using values::Value;

Value T(const char* text) { return Value(std::string(text)); }

// A folder with one system, one program type and one vendor, and a software record already in.
void seedCodes(DataFixture& f) {
  // The import tests build on these codes: SYS1, SYS2, WP and ACME are on file, other codes are
  // not. "Old entry" is the one software record, and finding it alone means that nothing was
  // imported.
  f.add("system", {{{"sys_no", T("SYS1")}}, {{"sys_no", T("SYS2")}}});
  f.add("types", {{{"mtype", T("WP")}, {"tdesc", T("Word processing")}}});
  f.add("htype", {{{"htype", T("PC")}}});
  f.add("vendor", {{{"vendor", T("ACME")}, {"vendname", T("Acme Software")}}});
  f.add("softwre", {{{"sys_no", T("SYS1")}, {"prodname", T("Old entry")}}});
}

std::string writeCsv(DataFixture& f, const std::string& bytes, const char* name = "in.csv") {
  // Beside the data folder, not in it: the check of "nothing changed" looks at the folder.
  std::string path = f.sh.folder.path().parent_path().string() + "/" + std::to_string(::getpid()) + "_" + name;
  // The process number keeps test programs running side by side apart. Within one process the same
  // name gives the same path, so a second file with that name replaces the first.
  writeWhole(path, bytes);
  return path;
}

struct CsvFile {
  std::string path;
  // Removes the file on the way out of the scope, also when an ASSERT leaves the test early.
  ~CsvFile() { std::filesystem::remove(path); }
};

// The indexes of a table as the screens open them (rebuilding what is missing), then the whole
// folder as --check sees it: every file ok.
void expectConsistent(DataFixture& f) {
  {
    table::Engine e(platform::posixFileSystem());
    for (const char* name : {"softwre", "types", "vendor"}) {
      std::vector<table::IndexSpec> indexDefs;
      for (const auto& d : store::findTable(name)->indexes) indexDefs.push_back({d.file, d.expression});
      table::OpenOptions o;
      o.indexes = indexDefs;
      ASSERT_TRUE(e.open(folderOf(f) + "/" + name, o)) << name;
    }
  }
  // As the next start of a command does: the copies a stopped import left go.
  (void)store::removeLeftovers(platform::posixFileSystem(), folderOf(f) + "/");
  platform::ManualClock clock;
  std::ostringstream messages;
  cli::CliContext cx{folderOf(f), platform::posixFileSystem(), clock, 0, messages};
  for (const cli::FileFinding& finding : cli::checkFiles(cx)) EXPECT_EQ(finding.problem, "") << finding.file;
}

TEST(ImportTest, ASpreadsheetCsvGoesInAndTheScreensShowIt) {
  DataFixture f;
  seedCodes(f);
  CsvFile csv{
      writeCsv(f,
               "\xEF\xBB\xBFProdName,SYS_NO,ptype,Vendor,dtpurch,scost,regflag,comments\r\n"
               "Caf\xC3\xA9 Writer,SYS1,wp,acme,2024-03-15,12.5,Y,\"Bought with, \"\"care\"\"\nSecond line\"\r\n"
               "Sheets,sys2,WP,,,,N,\r\n"
               ",,,,,,,\r\n")};
  RunResult r = runKovasto({"--data", folderOf(f), "--import", "softwre", csv.path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "kovasto: softwre: 2 added, 0 updated, 0 unchanged, 0 refused\n");
  EXPECT_EQ(f.rows("softwre", {"prodname", "sys_no", "ptype", "vendor", "dtpurch", "scost", "regflag", "comments"}),
            (std::vector<std::string>{"Old entry|SYS1||||0||",
                                      "Caf\x82 Writer|SYS1|wp|acme|20240315|12.5|Y|"
                                      "Bought with, \"care\"\r\nSecond line",
                                      "Sheets|sys2|WP|||0|N|"}));

  // The software browse lists them in its order.
  EXPECT_FALSE(f.runScreen([] { maint::SOFTWRE(); }));
  std::string screen;
  for (int row = 0; row < 25; ++row) screen += f.row(row) + "\n";
  std::size_t writer = screen.find("Caf\x82 Writer"), old = screen.find("Old entry"), sheets = screen.find("Sheets");
  ASSERT_NE(writer, std::string::npos) << screen;
  ASSERT_NE(sheets, std::string::npos) << screen;
  EXPECT_LT(writer, old);  // SYS1 + "CAFé WRITER" sorts before SYS1 + "OLD ENTRY"
  EXPECT_LT(old, sheets);
  store::closeAllTables();
  EXPECT_EQ(runKovasto({"--check", "--data", folderOf(f)}).status, 0);
}

TEST(ImportTest, BadInputIsRefusedByLineAndFieldAndChangesNothing) {
  struct Case {
    const char* name;
    std::string table, csv;
    int status;
    std::vector<std::string> messages;
  } cases[] = {
      {"unknown column",
       "softwre",
       "prodname,colour\nX,red\n",
       1,
       {"line 1, column 2: \"colour\" is no field of softwre"}},
      {"a column twice", "softwre", "prodname,PRODNAME\nX,Y\n", 1, {"line 1, column 2: field prodname is named twice"}},
      {"unbalanced quotes", "softwre", "prodname\nok\n\"never closed\n", 1, {"line 3: a quoted field is not closed"}},
      {"a stray quote", "softwre", "prodname,desc\nab\"c,d\n", 1, {"line 2: a quote is out of place"}},
      {"a line break in a text field",
       "softwre",
       "prodname,desc\n\"two\nlines\",d\nok,fine\n",
       1,
       {"line 2, field prodname: holds a line break"}},
      {"text wider than its field",
       "softwre",
       "ptype\nWORD\n",
       1,
       {"line 2, field ptype: 4 characters; the field holds 3"}},
      {"bytes that are not UTF-8",
       "softwre",
       "prodname\nCaf\xE9\n",
       1,
       {"line 2, field prodname: byte 0xE9 at character 4 is not UTF-8"}},
      {"a character code page 437 lacks",
       "softwre",
       "prodname\nPrice \xE2\x82\xAC\n",
       1,
       {"has no code page 437 form"}},
      {"letters in a number", "softwre", "scost\n12a\n", 1, {"line 2, field scost: \"12a\" is not a number"}},
      {"too many decimals", "softwre", "scost\n1.255\n", 1, {"\"1.255\" has more than 2 decimals"}},
      {"a number too wide", "softwre", "scost\n123456\n", 1, {"does not fit the field (at most 9999.99)"}},
      {"an impossible date",
       "softwre",
       "dtpurch,wexpdt\n2023-02-30,31/12/2024\n",
       1,
       {"line 2, field dtpurch: \"2023-02-30\" is not a date", "line 2, field wexpdt: \"31/12/2024\" is not a date"}},
      {"a row of the wrong length", "softwre", "prodname,desc\nX\n", 1, {"line 2: 1 fields; the header names 2"}},
      {"a system not on file",
       "hardwre",
       "sys_no,prodname\nSYS9,Box\n",
       1,
       {"line 2, field sys_no: system \"SYS9\" is not on file"}},
      {"a type code not on file",
       "softwre",
       "ptype\nXX\n",
       1,
       {"program type \"XX\" is not on file (--add-codes adds it)"}},
      {"a vendor not on file", "hardwre", "vendor\nNOBODY\n", 1, {"vendor \"NOBODY\" is not on file"}},
      {"a vendor code on file", "vendor", "vendor\nacme\n", 1, {"vendor \"ACME\" is on file already"}},
      {"a vendor code twice",
       "vendor",
       "vendor\nNEW\n\nnew\n",
       1,
       {"line 4, field vendor: vendor \"NEW\" is given on line 2 already"}},
      {"an empty vendor code", "vendor", "vendor,vendname\n,Nobody Inc\n", 1, {"a vendor code must not be empty"}},
      {"a logical that is none", "prnlist", "browse\nmaybe\n", 2, {"--import adds to system, softwre"}},
      {"an unknown table", "nosuch", "x\n1\n", 2, {"there is no table \"nosuch\""}},
  };
  DataFixture f;
  seedCodes(f);
  for (const Case& c : cases) {
    CsvFile csv{writeCsv(f, c.csv)};
    auto before = folderBytes(folderOf(f));
    RunResult r = runKovasto({"--data", folderOf(f), "--import", c.table, csv.path});
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    for (const std::string& m : c.messages) EXPECT_NE(r.err.find(m), std::string::npos) << c.name << "\n" << r.err;
    if (c.status == 1) {
      EXPECT_NE(r.err.find("nothing was imported"), std::string::npos) << c.name << "\n" << r.err;
    }
    EXPECT_EQ(folderBytes(folderOf(f)), before) << c.name << ": the data changed";
  }
  RunResult missing = runKovasto({"--data", folderOf(f), "--import", "softwre", "/nonexistent/file.csv"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read /nonexistent/file.csv: No such file or directory"), std::string::npos);
}

// A record the header lost is never written over: the import is refused, naming the table.
TEST(ImportTest, ATableWithARecordPastItsCountIsRefusedByName) {
  DataFixture f;
  seedCodes(f);
  const std::string dbf = folderOf(f) + "/vendor.dbf";
  std::string bytes = readWhole(dbf);
  bytes[4] = static_cast<char>(bytes[4] - 1);  // the count's low byte: the last record past it
  writeWhole(dbf, bytes);
  CsvFile csv{writeCsv(f, "vendor\nNEW\n")};
  auto before = folderBytes(folderOf(f));
  // A dry run tells what the import would meet.
  for (const char* option : {"--wait=0", "--dry-run"}) {
    RunResult r = runKovasto({"--data", folderOf(f), "--import", "vendor", csv.path, option});
    EXPECT_NE(r.status, 0) << option;
    EXPECT_NE(r.err.find("vendor.dbf holds 1 record past the record count"), std::string::npos) << option << r.err;
    EXPECT_EQ(r.err.find(".imp"), std::string::npos) << r.err;
    EXPECT_EQ(folderBytes(folderOf(f)), before) << option;
  }
}

TEST(ImportTest, EveryProblemOfTheFileIsListed) {
  DataFixture f;
  seedCodes(f);
  CsvFile csv{writeCsv(f, "sys_no,scost\nSYS1,1\nSYS7,2\nSYS1,x\n")};
  RunResult r = runKovasto({"--data", folderOf(f), "--import", "softwre", csv.path});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      r.err.find(csv.path + ": line 3, field sys_no: system \"SYS7\" is not on file\n" + csv.path +
                 ": line 4, field scost: \"x\" is not a number\nkovasto: 2 problems found; nothing was imported\n"),
      std::string::npos)
      << r.err;
}

TEST(ImportTest, AddCodesPutsMissingCodesInTheirTablesOnce) {
  DataFixture f;
  seedCodes(f);
  CsvFile csv{writeCsv(f, "prodname,ptype,vendor\nA,GAM,NewSoft\nB,gam,NEWSOFT\nC,WP,acme\n")};
  RunResult r = runKovasto({"--data", folderOf(f), "--import", "softwre", csv.path, "--add-codes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "kovasto: softwre: 3 added, 0 updated, 0 unchanged, 0 refused, added 1 program types and 1 vendors\n");
  EXPECT_EQ(f.rows("types", {"mtype"}), (std::vector<std::string>{"WP", "GAM"}));
  EXPECT_EQ(f.rows("vendor", {"vendor"}), (std::vector<std::string>{"ACME", "NewSoft"}));
  expectConsistent(f);
}

// What each accepted form of a value is stored as: dates in both forms and blank, numbers to the
// field's decimals, texts padded (an accented letter in its code page 437 byte, a guarding
// apostrophe dropped, blanks before a text kept).
TEST(ImportTest, EachAcceptedFormIsStoredAsTheScreensStoreIt) {
  DataFixture f;
  seedCodes(f);
  CsvFile csv{writeCsv(f,
                       "prodname,dtpurch,wexpdt,scost,desc\n"
                       "Caf\xC3\xA9,2023-02-15, 20240101 ,12.5,'=1+2\n"
                       "  Plain,,,-3.00,x\n")};
  RunResult r = runKovasto({"--data", folderOf(f), "--import", "softwre", csv.path});
  ASSERT_EQ(r.status, 0) << r.err;
  OtherStation other(f);
  table::WorkArea* a = other.open("softwre");
  ASSERT_TRUE(a);
  struct Want {
    std::uint32_t recno;
    const char *field, *stored;
  } wants[] = {
      {2, "prodname", "Caf\x82                     "},
      {2, "dtpurch", "20230215"},
      {2, "wexpdt", "20240101"},
      {2, "scost", "  12.50"},
      {2, "desc", "=1+2"},
      {3, "prodname", "  Plain                  "},
      {3, "dtpurch", "        "},
      {3, "scost", "  -3.00"},
  };
  for (const Want& w : wants) {
    ASSERT_TRUE(a->goTo(w.recno));
    std::string_view stored = a->stored(a->fieldIndex(w.field));
    if (std::string_view(w.field) == "desc") stored = stored.substr(0, 4);
    EXPECT_EQ(stored, w.stored) << w.recno << " " << w.field;
  }
}

// A code is on file as a visible record holds it, trimmed and in any letter case, whether the code
// table's index answers (a seek a code) or every code is read (the index missing, or a code stored
// with blanks before it, which its index key keeps): a deleted record's code is not on file.
TEST(ImportTest, CodesAreOnFileAsTheVisibleRecordsHoldThemWithOrWithoutTheirIndex) {
  enum class Setup { Indexed, NoIndex, LeadingBlanks };
  for (Setup setup : {Setup::Indexed, Setup::NoIndex, Setup::LeadingBlanks}) {
    SCOPED_TRACE(static_cast<int>(setup));
    DataFixture f;
    seedCodes(f);
    f.add("system", {{{"sys_no", T("gone")}}, {{"sys_no", T(setup == Setup::LeadingBlanks ? "  Sys3" : "Sys3")}}});
    f.add("vendor", {{{"vendor", T(setup == Setup::LeadingBlanks ? " old" : "old")}}});
    {
      OtherStation other(f);
      table::WorkArea* a = other.openAt("system", 3);
      ASSERT_TRUE(a);
      ASSERT_TRUE(a->lockRecord());
      ASSERT_TRUE(a->markDeleted());
    }
    if (setup == Setup::NoIndex) {
      std::filesystem::remove(folderOf(f) + "/system01.kvx");
      std::filesystem::remove(folderOf(f) + "/vendor01.kvx");
    }
    CsvFile good{writeCsv(f, "sys_no,prodname,vendor\n sys3 ,A,OLD\nSYS1,B, acme\nsys3,C,old\n", "good.csv")};
    RunResult r = runKovasto({"--data", folderOf(f), "--import", "softwre", good.path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "kovasto: softwre: 3 added, 0 updated, 0 unchanged, 0 refused\n");
    CsvFile bad{writeCsv(f, "sys_no,prodname,vendor\nGONE,D,ACME\nSYS,E,OL\nSYS33,F,OLDER\n", "bad.csv")};
    r = runKovasto({"--data", folderOf(f), "--import", "softwre", bad.path});
    EXPECT_EQ(r.status, 1) << r.err;
    for (const char* m : {"line 2, field sys_no: system \"GONE\" is not on file",
                          "line 3, field sys_no: system \"SYS\"", "line 3, field vendor: vendor \"OL\"",
                          "line 4, field sys_no: system \"SYS33\"", "line 4, field vendor: vendor \"OLDER\""})
      EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
    CsvFile vendors{writeCsv(f, "vendor\nOld\n", "vendors.csv")};
    r = runKovasto({"--data", folderOf(f), "--import", "vendor", vendors.path});
    EXPECT_NE(r.err.find("vendor \"OLD\" is on file already"), std::string::npos) << r.err;
    // A table only read keeps its index files as they were.
    if (setup == Setup::NoIndex) EXPECT_FALSE(std::filesystem::exists(folderOf(f) + "/system01.kvx"));
    else expectConsistent(f);
  }
}

// A clock for in-process runs that lets the test act at the command's first pause.
class PausingClock final : public platform::Clock {
 public:
  // Runs at the first sleepMs and is then dropped; set it before the command starts.
  std::function<void()> onPause;
  std::int64_t nowMs() const override { return now_; }
  void sleepMs(int ms) override {
    now_ += ms;
    // exchange empties onPause before the call, so later pauses do not run it again.
    if (onPause) std::exchange(onPause, nullptr)();
  }

 private:
  // Moves only through sleepMs, so a wait of many seconds takes no real time.
  std::int64_t now_ = 0;
};

// The rows go in while another station browses the table (it sees them after its next read);
// a station that holds the table for exclusive use (a reorganisation) is waited for, up to --wait.
TEST(ImportTest, GoesInWhileAnotherStationBrowsesAndWaitsForExclusiveUse) {
  DataFixture f;
  seedCodes(f);
  {
    OtherStation browsing(f);
    table::WorkArea* b = browsing.open("softwre");  // shared, as a screen on a network
    ASSERT_TRUE(b);
    CsvFile shared{writeCsv(f, "sys_no,prodname\nSYS2,Shared\n")};
    RunResult r = runKovasto({"--data", folderOf(f), "--wait", "0", "--import", "softwre", shared.path});
    EXPECT_EQ(r.status, 0) << r.err;
    std::uint32_t n = 0;
    ASSERT_TRUE(b->recordCount(&n));
    EXPECT_EQ(n, 2u);
  }

  CsvFile csv{writeCsv(f, "sys_no,prodname\nSYS2,Waited\n")};
  auto other = std::make_unique<OtherStation>(f);
  ASSERT_TRUE(other->open("softwre", /*shared=*/false));
  auto before = folderBytes(folderOf(f));
  RunResult refused = runKovasto({"--data", folderOf(f), "--wait", "0", "--import", "softwre", csv.path});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("is in exclusive use by another station"), std::string::npos) << refused.err;
  EXPECT_TRUE(folderBytes(folderOf(f)) == before);

  PausingClock clock;
  clock.onPause = [&] { other.reset(); };  // the other station leaves while the import waits
  std::ostringstream messages, out;
  cli::CliContext cx{folderOf(f), platform::posixFileSystem(), clock, 60, messages};
  EXPECT_EQ(cli::runImport(cx, "softwre", csv.path, false, out), 0) << messages.str();
  EXPECT_NE(messages.str().find("Waiting for use of file " + folderOf(f) + "/softwre.dbf. Please wait..."),
            std::string::npos);
  EXPECT_EQ(f.rows("softwre", {"prodname"}), (std::vector<std::string>{"Old entry", "Shared", "Waited"}));
}

// The software rows of the folder after the screens have opened the table.
std::vector<std::string> productsAfterReopen(DataFixture& f) {
  // The consistency check comes first: it opens the tables as the screens do, and the rows are
  // read after that.
  expectConsistent(f);
  return f.rows("softwre", {"prodname"});
}

std::string manyRows(int n) {
  std::string csv = "sys_no,prodname,ptype,vendor,comments\n";
  for (int i = 0; i < n; ++i)
    csv += "SYS1,Product " + std::to_string(i) + ",GAM,NEWSOFT,\"note " + std::to_string(i) + "\"\n";
  return csv;
}

// Every row of the import, or none: the result after a cut-off import.
void expectNoneOrAll(DataFixture& f, int n, const std::string& trace) {
  std::vector<std::string> rows = productsAfterReopen(f);
  // For 40 rows the table may hold 1 record or 41; anything between is a half-done import.
  ASSERT_TRUE(rows.size() == 1u || rows.size() == std::size_t(n) + 1) << trace << ": " << rows.size() << " rows";
  ASSERT_EQ(rows.front(), "Old entry") << trace;
  if (rows.size() > 1) {
    // The last product must be the last row of the CSV, so a right count with wrong or disordered
    // rows at the end does not pass.
    EXPECT_EQ(rows.back(), "Product " + std::to_string(n - 1)) << trace;
  }
}

// The codes an import of manyRows() with --add-codes adds go in exactly when its rows do.
// codesFirst opens the code tables before the software table (a code table's journal is then
// met before the journal of the table that leads the import).
void expectCodesWithRows(DataFixture& f, int n, bool codesFirst, const std::string& trace) {
  std::vector<std::string> types, vendors;
  auto readCodes = [&] {
    types = f.rows("types", {"mtype"});
    vendors = f.rows("vendor", {"vendor"});
  };
  if (codesFirst) readCodes();
  expectNoneOrAll(f, n, trace);
  if (!codesFirst) readCodes();
  const bool in = f.rows("softwre", {"prodname"}).size() > 1;
  const std::vector<std::string> typesIn = {"WP", "GAM"}, typesOut = {"WP"};
  const std::vector<std::string> vendorsIn = {"ACME", "NEWSOFT"}, vendorsOut = {"ACME"};
  EXPECT_EQ(types, in ? typesIn : typesOut) << trace;
  EXPECT_EQ(vendors, in ? vendorsIn : vendorsOut) << trace;
}

void restore(DataFixture& f, const std::map<std::string, std::string>& files) {
  // Everything goes first, so files that a cut-off import left behind do not reach the next run.
  for (const auto& e : std::filesystem::directory_iterator(folderOf(f))) std::filesystem::remove(e.path());
  for (const auto& [name, bytes] : files) writeWhole(folderOf(f) + "/" + name, bytes);
}

TEST(ImportTest, AFailingOrFullDiskAtAnyStepLeavesNoneOrAllRows) {
  DataFixture f;
  seedCodes(f);
  const int n = 40;
  CsvFile csv{writeCsv(f, manyRows(n))};
  const auto pristine = folderBytes(folderOf(f));
  for (bool full : {false, true}) {
    for (long step = 1;; ++step) {
      const std::string trace = std::string(full ? "disk full" : "one failure") + " at step " + std::to_string(step);
      restore(f, pristine);
      FaultFileSystem fs(platform::posixFileSystem());
      platform::ManualClock clock;
      std::ostringstream messages, out;
      cli::CliContext cx{folderOf(f), fs, clock, 0, messages};
      fs.failAt(step, full);
      int status = cli::runImport(cx, "softwre", csv.path, true, out);
      bool failed = fs.failed();
      if (full) fs.crash();  // and the power goes: what was not synced is lost
      if (failed) {
        EXPECT_NE(status, 0) << trace;
      }
      expectCodesWithRows(f, n, step % 2 == 0, trace);
      if (!failed) {
        EXPECT_EQ(status, 0) << trace << messages.str();
        break;
      }
    }
  }
}

TEST(ImportTest, AnImportKilledAtRandomMomentsLeavesNoneOrAllRows) {
  DataFixture f;
  seedCodes(f);
  const int n = 3000;
  CsvFile csv{writeCsv(f, manyRows(n))};
  const auto pristine = folderBytes(folderOf(f));
  // How long a whole import takes here, to spread the kills over it.
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(runKovasto({"--data", folderOf(f), "--import", "softwre", csv.path, "--add-codes"}).status, 0);
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
  std::mt19937 random(16);
  for (int run = 0; run < 12; ++run) {
    restore(f, pristine);
    const long delay = long(random() % std::uint64_t(micros + 1));
    pid_t pid = fork();
    if (pid == 0) {
      // What the killed run says is of no interest: an unnamed file takes it.
      int sink = open("/tmp", O_TMPFILE | O_WRONLY, 0600);
      dup2(sink, 1);
      dup2(sink, 2);
      std::string folder = folderOf(f);
      execl(KOVASTO_BINARY, KOVASTO_BINARY, "--data", folder.c_str(), "--import", "softwre", csv.path.c_str(),
            "--add-codes", static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(useconds_t(delay));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    expectNoneOrAll(f, n, "killed after " + std::to_string(delay) + " us");
  }
}

TEST(ImportTest, AnImportWithNewCodesKilledAtEveryChangeLeavesTheCodesAndTheRowsTogether) {
  DataFixture f;
  seedCodes(f);
  const int n = 4;
  CsvFile csv{writeCsv(f, manyRows(n))};
  const auto pristine = folderBytes(folderOf(f));
  int kills = 0;
  std::set<std::size_t> outcomes;
  for (long step = 1;; ++step) {
    const std::string trace = "killed at step " + std::to_string(step);
    restore(f, pristine);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FaultFileSystem fs(platform::posixFileSystem());
      platform::ManualClock clock;
      std::ostringstream messages, out;
      cli::CliContext cx{folderOf(f), fs, clock, 0, messages};
      fs.killAt(step);
      _exit(cli::runImport(cx, "softwre", csv.path, true, out));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << trace << ": status " << status;
    expectCodesWithRows(f, n, step % 2 == 0, trace);
    if (::testing::Test::HasFailure()) return;
    outcomes.insert(f.rows("softwre", {"prodname"}).size());
    if (!killed) break;
    ++kills;
    ASSERT_LT(step, 5000) << "no end";
  }
  EXPECT_GT(kills, 40);
  // Kills fell before the change was decided and after it.
  EXPECT_EQ(outcomes, (std::set<std::size_t>{1, std::size_t(n) + 1}));
}

// Two stations: one imports while the other browses the table in index order and edits its
// first record over and over. The browse sees none of the new rows or all of them, never a part;
// every edit that was reported done is there afterwards, and every row is in once.
TEST(ImportTest, AnotherStationBrowsesAndEditsWhileAnImportRuns) {
  DataFixture f;
  seedCodes(f);
  const int n = 10000;
  CsvFile csv{writeCsv(f, manyRows(n))};
  OtherStation other(f);
  table::WorkArea* a = other.open("softwre", true, {"softwre0", "softwre1"});
  ASSERT_TRUE(a);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::SystemClock clock;
    std::ostringstream messages, out;
    cli::CliContext cx{folderOf(f), platform::posixFileSystem(), clock, 60, messages};
    _exit(cli::runImport(cx, "softwre", csv.path, true, out));
  }
  std::set<int> seen;
  std::string lastEdit;
  for (int round = 0;; ++round) {
    int status = 0;
    const bool ended = waitpid(child, &status, WNOHANG) == child;
    if (ended) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the import ended with status " << status;
    }
    a->refresh();
    int products = 0;
    for (table::Status s = a->goTop(); s && !a->eof(); s = a->skip(1))
      if (a->value("prodname").text().rfind("Product ", 0) == 0) ++products;
    EXPECT_TRUE(products == 0 || products == n) << products;
    seen.insert(products);
    ASSERT_TRUE(a->goTo(1));
    if (a->lockRecord()) {
      const std::string edit = "edit " + std::to_string(round);
      ASSERT_TRUE(a->put("desc", Value(edit)));
      if (a->write()) lastEdit = edit;
      else ASSERT_TRUE(a->reread());
      ASSERT_TRUE(a->unlockRecord());
    }
    if (ended) break;
  }
  EXPECT_TRUE(seen.count(n));
  EXPECT_NE(lastEdit, "");
  std::vector<std::string> rows = f.rows("softwre", {"prodname", "desc"});
  ASSERT_EQ(rows.size(), std::size_t(n) + 1);
  EXPECT_EQ(rows.front(), "Old entry|" + lastEdit);
  std::set<std::string> unique(rows.begin(), rows.end());
  EXPECT_EQ(unique.size(), rows.size());
}

TEST(ImportTest, TheTablesKeepTheirOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another owner needs root";
  DataFixture f;
  seedCodes(f);
  CsvFile csv{writeCsv(f, "prodname,ptype,vendor,comments\nA,GAM,NEWSOFT,a note\n")};
  std::vector<std::string> files = {"softwre.dbf", "softwre.dbt", "types.dbf", "vendor.dbf"};
  // The index files are changed in place too: they keep theirs.
  f.rows("types", {"mtype"});
  f.rows("vendor", {"vendor"});
  f.rows("softwre", {"prodname"});
  for (const char* table : {"softwre", "types", "vendor"})
    for (const auto& d : store::findTable(table)->indexes) files.push_back(d.file + ".kvx");
  std::map<std::string, ino_t> inodes;
  for (const std::string& name : files) {
    const std::string path = folderOf(f) + "/" + name;
    ASSERT_TRUE(std::filesystem::exists(path)) << name;
    ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0) << name;
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0) << name;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << name;
    inodes[name] = st.st_ino;
  }
  RunResult r = runKovasto({"--data", folderOf(f), "--import", "softwre", csv.path, "--add-codes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(f.rows("types", {"mtype"}), (std::vector<std::string>{"WP", "GAM"}));
  for (const std::string& name : files) {
    struct stat st {};
    ASSERT_EQ(::stat((folderOf(f) + "/" + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_ino, inodes[name]) << name;
    EXPECT_EQ(st.st_uid, 12345u) << name;
    EXPECT_EQ(st.st_gid, 12345u) << name;
    EXPECT_EQ(st.st_mode & 07777, 0660u) << name;
  }
}

// The file system of the program, except that the CSV file is changed by "someone else" when
// the import starts its second reading.
class ChangingCsv final : public platform::FileSystem {
 public:
  ChangingCsv(std::string csv, std::string replacement) : csv_(std::move(csv)), replacement_(std::move(replacement)) {}
  platform::IoResult open(const std::string& path, platform::OpenMode mode,
                          std::unique_ptr<platform::File>* out) override {
    platform::IoResult r = base().open(path, mode, out);
    if (r && path == csv_) *out = std::make_unique<File>(std::move(*out), *this);
    return r;
  }
  bool exists(const std::string& path) override { return base().exists(path); }
  platform::FileKind kind(const std::string& path) override { return base().kind(path); }
  platform::IoResult remove(const std::string& path) override { return base().remove(path); }
  platform::IoResult rename(const std::string& from, const std::string& to) override { return base().rename(from, to); }

 private:
  static platform::FileSystem& base() { return platform::posixFileSystem(); }
  class File final : public platform::File {
   public:
    File(std::unique_ptr<platform::File> f, ChangingCsv& fs) : f_(std::move(f)), fs_(fs) {}
    const std::string& path() const override { return f_->path(); }
    platform::IoResult read(std::uint64_t offset, std::size_t n, char* buf, std::size_t* got) override {
      if (offset == 0 && ++starts_ == 2) writeWhole(fs_.csv_, fs_.replacement_);
      return f_->read(offset, n, buf, got);
    }
    platform::IoResult write(std::uint64_t offset, std::string_view data) override { return f_->write(offset, data); }
    platform::IoResult size(std::uint64_t* out) override { return f_->size(out); }
    platform::IoResult truncate(std::uint64_t length) override { return f_->truncate(length); }
    platform::IoResult sync() override { return f_->sync(); }
    platform::LockResult lock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
      return f_->lock(offset, length, exclusive);
    }
    void unlock(std::uint64_t offset, std::uint64_t length) override { f_->unlock(offset, length); }

   private:
    std::unique_ptr<platform::File> f_;
    ChangingCsv& fs_;
    int starts_ = 0;
  };
  std::string csv_, replacement_;
};

// What the first reading checked is what the second writes: a file changed in between (one that
// still reads as good CSV, or one that no longer does) is refused, and nothing goes in.
TEST(ImportTest, AFileChangedBetweenTheReadingsIsRefused) {
  const std::string good = manyRows(20);
  std::string sameLength = good;
  sameLength[sameLength.find("Product 7")] = 'p';
  for (const std::string& replacement : {sameLength, good.substr(0, good.size() / 2) + "\"open"}) {
    DataFixture f;
    seedCodes(f);
    CsvFile csv{writeCsv(f, good)};
    ChangingCsv fs(csv.path, replacement);
    platform::ManualClock clock;
    std::ostringstream messages, out;
    cli::CliContext cx{folderOf(f), fs, clock, 0, messages};
    EXPECT_EQ(cli::runImport(cx, "softwre", csv.path, true, out), 1) << messages.str();
    EXPECT_NE(messages.str().find(csv.path + " changed while it was read"), std::string::npos) << messages.str();
    EXPECT_EQ(productsAfterReopen(f), (std::vector<std::string>{"Old entry"}));
    EXPECT_EQ(f.rows("types", {"mtype"}), (std::vector<std::string>{"WP"}));
  }
}

// kovasto --import TABLE - with the CSV's bytes on standard input.
RunResult runWithInput(const std::vector<std::string>& args, const std::string& input, const char* tmpdir = nullptr) {
  return runKovastoWithInput(args, input, tmpdir);
}

// A dry run checks and tells, whatever the options, and leaves every file of the folder as it was.
TEST(ImportTest, ADryRunTellsWhatWouldHappenAndLeavesEveryFileByteIdentical) {
  struct Case {
    const char* name;
    std::string table, csv;
    std::vector<std::string> options;
    int status;
    std::string said;
  } cases[] = {
      {"rows added",
       "softwre",
       "sys_no,prodname\nSYS2,New\nSYS1,Newer\n",
       {},
       0,
       "kovasto: softwre would get: 2 added, 0 updated, 0 unchanged, 0 refused (dry run: nothing was written)\n"},
      {"updated by key",
       "softwre",
       "sys_no,prodname,desc\nsys1,OLD ENTRY,changed\nSYS2,New,\n",
       {"--key", "sys_no,prodname"},
       0,
       "softwre would get: 1 added, 1 updated, 0 unchanged, 0 refused"},
      {"new codes",
       "softwre",
       "prodname,ptype,vendor\nA,GAM,NEWSOFT\n",
       {"--add-codes"},
       0,
       "1 added, 0 updated, 0 unchanged, 0 refused, added 1 program types and 1 vendors (dry run"},
      {"a duplicate left out",
       "softwre",
       "sys_no,prodname\nSYS1,Old entry\nSYS1,Other\n",
       {"--skip-duplicates"},
       0,
       "1 added, 0 updated, 1 unchanged, 0 refused"},
      {"a problem",
       "softwre",
       "sys_no,prodname\nSYS9,X\nSYS1,Y\n",
       {},
       1,
       "kovasto: softwre: 0 added, 0 updated, 0 unchanged, 1 refused (of 2)\n"},
  };
  DataFixture f;
  seedCodes(f);
  f.rows("softwre", {"prodname"});  // the index files made, as the screens leave them
  for (const Case& c : cases) {
    CsvFile csv{writeCsv(f, c.csv)};
    auto before = folderBytes(folderOf(f));
    std::vector<std::string> args = {"--data", folderOf(f), "--import", c.table, csv.path, "--dry-run"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = runKovasto(args);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << c.name << "\n" << r.out << r.err;
    EXPECT_EQ(folderBytes(folderOf(f)), before) << c.name << ": a file changed";
  }
}

// With --key a row updates the record it matches (letter case aside) and the others are added; the
// same file imported again changes nothing and says so, down to a blank number and a memo.
TEST(ImportTest, AKeyedImportRunTwiceChangesNothingTheSecondTime) {
  DataFixture f;
  seedCodes(f);
  CsvFile csv{writeCsv(f,
                       "sys_no,prodname,desc,scost,comments\n"
                       "sys1,OLD ENTRY,now described,,\"a note\nof two lines\"\n"
                       "SYS2,Fresh,,12.5,\n")};
  const std::vector<std::string> args = {"--data", folderOf(f), "--import",       "softwre",
                                         csv.path, "--key",     "sys_no,prodname"};
  RunResult first = runKovasto(args);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "kovasto: softwre: 1 added, 1 updated, 0 unchanged, 0 refused\n");
  EXPECT_EQ(f.rows("softwre", {"sys_no", "prodname", "desc", "scost", "comments"}),
            (std::vector<std::string>{"sys1|OLD ENTRY|now described|0|a note\r\nof two lines", "SYS2|Fresh||12.5|"}));
  expectConsistent(f);
  auto before = folderBytes(folderOf(f));
  RunResult second = runKovasto(args);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "kovasto: softwre: 0 added, 0 updated, 2 unchanged, 0 refused\n");
  EXPECT_EQ(folderBytes(folderOf(f)), before) << "the second run changed a file";

  // A vendor matched by its code keeps it; a new one must still be new.
  CsvFile vendors{writeCsv(f, "vendor,vendname\nacme,Acme Renamed\nNEW,New Inc\n", "v.csv")};
  RunResult keyed = runKovasto({"--data", folderOf(f), "--import", "vendor", vendors.path, "--key", "vendor"});
  ASSERT_EQ(keyed.status, 0) << keyed.err;
  EXPECT_EQ(keyed.err, "kovasto: vendor: 1 added, 1 updated, 0 unchanged, 0 refused\n");
  EXPECT_EQ(f.rows("vendor", {"vendor", "vendname"}), (std::vector<std::string>{"acme|Acme Renamed", "NEW|New Inc"}));
  CsvFile clash{writeCsv(f, "vendor,vendname\nNEW,Newer\nZed,x\nzed,y\n", "c.csv")};
  RunResult refused = runKovasto({"--data", folderOf(f), "--import", "vendor", clash.path, "--key", "vendname"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("line 2, field vendor: vendor \"NEW\" is on file already"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("line 4, field vendor: vendor \"ZED\" is given on line 3 already"), std::string::npos)
      << refused.err;
  expectConsistent(f);
}

TEST(ImportTest, AKeyThatDoesNotSingleOutOneRecordIsRefused) {
  struct Case {
    const char* name;
    std::string csv, key, message;
  } cases[] = {
      {"a key given twice", "sys_no,prodname\nSYS2,A\nsys2,a\n", "sys_no,prodname",
       "line 3: the key is given on line 2 already"},
      {"a key two records hold", "sys_no,prodname\nSYS1,Twin\n", "sys_no",
       "line 2: the key is held by records 1 and 2 on file"},
      {"no such field", "sys_no\nSYS1\n", "colour", "--key colour: \"colour\" is no field of softwre"},
      {"not a column", "sys_no\nSYS1\n", "prodname", "--key prodname: the file has no such column"},
      {"a memo field", "comments\nx\n", "comments", "--key comments: a memo field is no key"},
  };
  DataFixture f;
  seedCodes(f);
  f.add("softwre", {{{"sys_no", T("SYS1")}, {"prodname", T("Second")}}});
  for (const Case& c : cases) {
    CsvFile csv{writeCsv(f, c.csv)};
    auto before = folderBytes(folderOf(f));
    RunResult r = runKovasto({"--data", folderOf(f), "--import", "softwre", csv.path, "--key", c.key});
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find("nothing was imported"), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_EQ(folderBytes(folderOf(f)), before) << c.name;
  }
}

// Without --key a row equal to a record on file in every column is named and added, or left out
// with --skip-duplicates (a vendor code on file stays a problem either way, vendors being unique).
TEST(ImportTest, RowsEqualToARecordAreToldOrLeftOut) {
  DataFixture f;
  seedCodes(f);
  CsvFile csv{writeCsv(f, "sys_no,prodname\nSYS1,Old entry\nSYS2,Other\n")};
  RunResult told = runKovasto({"--data", folderOf(f), "--import", "softwre", csv.path});
  ASSERT_EQ(told.status, 0) << told.err;
  EXPECT_NE(told.err.find(csv.path + ": line 2: the same as record 1 on file (--skip-duplicates leaves it out)"),
            std::string::npos)
      << told.err;
  // The notice and then the summary, both messages on standard error.
  EXPECT_NE(told.err.find("\nkovasto: softwre: 2 added, 0 updated, 0 unchanged, 0 refused\n"), std::string::npos)
      << told.err;
  RunResult skipped = runKovasto({"--data", folderOf(f), "--import", "softwre", csv.path, "--skip-duplicates"});
  ASSERT_EQ(skipped.status, 0) << skipped.err;
  EXPECT_EQ(skipped.err, "kovasto: softwre: 0 added, 0 updated, 2 unchanged, 0 refused\n");
  EXPECT_EQ(f.rows("softwre", {"prodname"}), (std::vector<std::string>{"Old entry", "Old entry", "Other"}));

  CsvFile vendor{writeCsv(f, "vendor,vendname\nACME,Acme Software\nNEW,New Inc\n", "v.csv")};
  RunResult left = runKovasto({"--data", folderOf(f), "--import", "vendor", vendor.path, "--skip-duplicates"});
  ASSERT_EQ(left.status, 0) << left.err;
  EXPECT_EQ(left.err, "kovasto: vendor: 1 added, 0 updated, 1 unchanged, 0 refused\n");
  CsvFile clash{writeCsv(f, "vendor,vendname\nACME,Another name\n", "c.csv")};
  RunResult refused = runKovasto({"--data", folderOf(f), "--import", "vendor", clash.path, "--skip-duplicates"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("vendor \"ACME\" is on file already"), std::string::npos) << refused.err;
  expectConsistent(f);
}

// A spreadsheet's CSV of another locale: semicolons and a Windows code page (or Latin-1), made the
// tables' code page as UTF-8 input is; a byte the code page lacks is a problem by line and field.
TEST(ImportTest, ASemicolonFileInAWindowsCodePageImports) {
  struct Case {
    const char* encoding;
    std::string csv;
    int status;
    std::string expect;  // the product stored, or the message
  } cases[] = {
      {"Windows-1252", "sys_no;prodname;scost\r\nSYS2;Caf\xE9 M\xFCller;\"1.5\"\r\n", 0, "Caf\x82 M\x81ller"},
      {"latin-1", "sys_no;prodname\nSYS2;Na\xEFve \xBD\n", 0, "Na\x8Bve \xAB"},
      {"Windows-1252", "sys_no;prodname\nSYS2;Bad\x81\n", 1,
       "line 2, field prodname: byte 0x81 at character 4 is not Windows-1252"},
      {"EBCDIC-US", "sys_no;prodname\nSYS2;X\n", 2, "--encoding: character set \"EBCDIC-US\" does not keep ASCII"},
      {"no-such-set", "sys_no;prodname\nSYS2;X\n", 2, "--encoding: unknown character set \"no-such-set\""},
  };
  for (const Case& c : cases) {
    DataFixture f;
    seedCodes(f);
    CsvFile csv{writeCsv(f, c.csv)};
    RunResult r = runKovasto(
        {"--data", folderOf(f), "--import", "softwre", csv.path, "--delimiter", ";", "--encoding", c.encoding});
    EXPECT_EQ(r.status, c.status) << c.encoding << "\n" << r.err;
    if (c.status == 0) {
      EXPECT_EQ(f.rows("softwre", {"prodname"}), (std::vector<std::string>{"Old entry", c.expect})) << c.encoding;
    } else {
      EXPECT_NE(r.err.find(c.expect), std::string::npos) << c.encoding << "\n" << r.err;
    }
  }
}

// "-" is standard input: a pipe, read once into a private copy that the two readings share.
TEST(ImportTest, StandardInputImports) {
  DataFixture f;
  seedCodes(f);
  RunResult r = runWithInput({"--data", folderOf(f), "--import", "softwre", "-", "--add-codes"}, manyRows(500));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "kovasto: softwre: 500 added, 0 updated, 0 unchanged, 0 refused, added 1 program types and 1 vendors\n");
  EXPECT_EQ(f.rows("softwre", {"prodname"}).size(), 501u);
  RunResult bad = runWithInput({"--data", folderOf(f), "--import", "softwre", "-"}, "prodname,scost\nX,y\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("standard input: line 2, field scost: \"y\" is not a number"), std::string::npos) << bad.err;
  // No room for the copy: nothing read, nothing imported.
  auto before = folderBytes(folderOf(f));
  const std::string nowhere = folderOf(f) + "/no such folder";
  RunResult uncopied =
      runWithInput({"--data", folderOf(f), "--import", "softwre", "-"}, "prodname\nX\n", nowhere.c_str());
  EXPECT_EQ(uncopied.status, 2);
  EXPECT_NE(uncopied.err.find("kovasto: cannot read standard input: cannot make a file in " + nowhere +
                              ": No such file or directory"),
            std::string::npos)
      << uncopied.err;
  EXPECT_EQ(folderBytes(folderOf(f)), before);
  expectConsistent(f);
}

}  // namespace
}  // namespace kv::test
