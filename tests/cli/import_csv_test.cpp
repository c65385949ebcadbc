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
  f.add("system", {{{"sys_no", T("SYS1")}}, {{"sys_no", T("SYS2")}}});
  f.add("types", {{{"mtype", T("WP")}, {"tdesc", T("Word processing")}}});
  f.add("htype", {{{"htype", T("PC")}}});
  f.add("vendor", {{{"vendor", T("ACME")}, {"vendname", T("Acme Software")}}});
  f.add("softwre", {{{"sys_no", T("SYS1")}, {"prodname", T("Old entry")}}});
}

std::string writeCsv(DataFixture& f, const std::string& bytes, const char* name = "in.csv") {
  // Beside the data folder, not in it: the check of "nothing changed" looks at the folder.
  std::string path = f.sh.folder.path().parent_path().string() + "/" + std::to_string(::getpid()) + "_" + name;
  writeWhole(path, bytes);
  return path;
}

struct CsvFile {
  std::string path;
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
  EXPECT_EQ(r.out, "kovasto: imported 2 rows into softwre\n");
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
  RunResult r = runKovasto({"--data", folderOf(f), "--import", "vendor", csv.path});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("vendor.dbf holds 1 record past the record count"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(".imp"), std::string::npos) << r.err;
  EXPECT_EQ(folderBytes(folderOf(f)), before);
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
  EXPECT_EQ(r.out, "kovasto: imported 3 rows into softwre, added 1 program types and 1 vendors\n");
  EXPECT_EQ(f.rows("types", {"mtype"}), (std::vector<std::string>{"WP", "GAM"}));
  EXPECT_EQ(f.rows("vendor", {"vendor"}), (std::vector<std::string>{"ACME", "NewSoft"}));
  expectConsistent(f);
}

// A clock for in-process runs that lets the test act at the command's first pause.
class PausingClock final : public platform::Clock {
 public:
  std::function<void()> onPause;
  std::int64_t nowMs() const override { return now_; }
  void sleepMs(int ms) override {
    now_ += ms;
    if (onPause) std::exchange(onPause, nullptr)();
  }

 private:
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
  ASSERT_TRUE(rows.size() == 1u || rows.size() == std::size_t(n) + 1) << trace << ": " << rows.size() << " rows";
  ASSERT_EQ(rows.front(), "Old entry") << trace;
  if (rows.size() > 1) {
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

}  // namespace
}  // namespace kv::test
