// kovasto --check run as a nightly job would: a healthy folder made by the program passes, each
// kind of damage the engine's fault tests make is found and named on its file's line, nothing is
// changed, and a table another station holds exclusively makes the check give up with status 2.
// A special file at a file's place is a problem of that file; a user who may only read the folder
// can run the check; copies a stopped run left are listed, and the next command removes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../bench/counting_fs.h"
#include "cli/check_files.h"
#include "platform/clock.h"
#include "store/catalogue.h"
#include "support/cli_run.h"
#include "support/special_files.h"
#include "table/dbf_file.h"
#include "table/index_file.h"
#include "table/memo_file.h"

namespace kv::test {
namespace {

using values::Value;

Value T(const char* text) { return Value(std::string(text)); }

void addSoftware(DataFixture& f) {
  f.add("system", {{{"sys_no", T("SYS1")}}});
  f.add("softwre", {{{"sys_no", T("SYS1")},
                     {"prodname", T("Writer")},
                     {"comments", T("Site licence")},
                     {"dtpurch", Value(*values::Date::fromYmd(1999, 3, 15))},
                     {"scost", Value(12.5)}},
                    {{"sys_no", T("SYS1")}, {"prodname", T("Sheets")}, {"comments", T("Second\r\nline")}},
                    {{"sys_no", T("SYS2")}, {"prodname", T("Paint")}}});
}

// The line of the report about file, "" when there is none.
std::string lineOf(const std::string& report, const std::string& file) {
  // The name must begin a line, so a mention of the file inside another file's line does not pass
  // as its own.
  std::size_t at = report.find(file + ": ");
  if (at == std::string::npos || (at > 0 && report[at - 1] != '\n')) return "";
  // On a last line without a newline find gives npos; npos - at is still more than what is left,
  // so substr stops at the end of the report.
  return report.substr(at, report.find('\n', at) - at);
}

// Overwrites a field of a record in the table file with raw bytes.
void overwriteField(const std::string& dbfPath, std::uint32_t recno, const char* field, const std::string& bytes) {
  std::unique_ptr<table::DbfFile> dbf;
  ASSERT_TRUE(table::DbfFile::open(platform::posixFileSystem(), dbfPath, true, &dbf));
  int i = table::findField(dbf->fields(), field);
  ASSERT_GE(i, 0);
  std::uint64_t at =
      dbf->headerLength() + std::uint64_t(recno - 1) * dbf->recordLength() + dbf->fieldOffset(std::size_t(i));
  dbf.reset();
  std::fstream out(dbfPath, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(std::streamoff(at));
  out << bytes;
}

TEST(CheckTest, AHealthyFolderPassesWithOneLinePerFile) {
  DataFixture f;
  addSoftware(f);
  RunResult r = runKovasto({"--check", "--data", folderOf(f)});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* file : {"system.dbf", "system01.kvx", "softwre.dbf", "softwre.dbt", "softwre0.kvx", "softwre1.kvx",
                           "options.dbf", "repspec.kvx"})
    EXPECT_EQ(lineOf(r.out, file), std::string(file) + ": ok") << r.out;
  // The summary counts the whole inventory, not just the files named above, so the 30 must follow
  // when a file joins or leaves it.
  EXPECT_NE(r.out.find("30 files: 30 ok, 0 with problems, 0 not checked\n"), std::string::npos) << r.out;
}

TEST(CheckTest, FindsEachDamageOnItsFileAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> damage;
    const char* file;
    const char* expected;  // part of the file's line
  } cases[] = {
      {"truncated table",
       [](const std::string& d) {
         std::filesystem::resize_file(d + "/softwre.dbf", std::filesystem::file_size(d + "/softwre.dbf") - 300);
       },
       "softwre.dbf", "shorter than its record count says"},
      {"memo reference past the end",
       [](const std::string& d) { overwriteField(d + "/softwre.dbf", 2, "comments", table::memoReference(9999)); },
       "softwre.dbt", "record 2, field COMMENTS"},
      {"memo reference that is no number",
       [](const std::string& d) { overwriteField(d + "/softwre.dbf", 1, "comments", "      12x4"); }, "softwre.dbt",
       "is not a memo block number"},
      {"index entry removed",
       [](const std::string& d) {
         std::unique_ptr<table::IndexFile> ix;
         ASSERT_TRUE(table::IndexFile::open(platform::posixFileSystem(), d + "/softwre1.kvx", &ix));
         auto c = ix->cursor();
         ASSERT_TRUE(c.first());
         std::string key(c.key());
         ASSERT_TRUE(ix->remove(key, c.recno()));
       },
       "softwre1.kvx", "is missing from the index"},
      {"index left unsynced by a writer that stopped",
       [](const std::string& d) {
         std::unique_ptr<table::IndexFile> ix;
         ASSERT_TRUE(table::IndexFile::open(platform::posixFileSystem(), d + "/softwre0.kvx", &ix));
         ASSERT_TRUE(ix->insert(std::string(std::size_t(ix->keyWidth()), 'Z'), 1));
         ix->skipCloseSync();  // its dirty mark stays, as after a power loss
       },
       "softwre0.kvx", "not closed cleanly"},
      {"impossible date", [](const std::string& d) { overwriteField(d + "/softwre.dbf", 3, "dtpurch", "20230230"); },
       "softwre.dbf", "record 3, field DTPURCH: \"20230230\" is not a date"},
      {"letters in a number", [](const std::string& d) { overwriteField(d + "/softwre.dbf", 1, "scost", "  12,50"); },
       "softwre.dbf", "field SCOST: \"12,50\" is not a number"},
      {"index of another key",
       [](const std::string& d) {
         std::filesystem::copy_file(d + "/softwre0.kvx", d + "/softwre1.kvx",
                                    std::filesystem::copy_options::overwrite_existing);
       },
       "softwre1.kvx", "holds the key \"UPPER(sys_no)+UPPER(prodname)\""},
      {"missing index", [](const std::string& d) { std::filesystem::remove(d + "/system02.kvx"); }, "system02.kvx",
       "missing"},
      {"a record past the header's count",
       [](const std::string& d) {
         std::string bytes = readWhole(d + "/softwre.dbf");
         bytes[4] = static_cast<char>(bytes[4] - 1);  // the count's low byte: one record fewer
         writeWhole(d + "/softwre.dbf", bytes);
       },
       "softwre.dbf", "1 record past the record count in its header"},
      {"a code page the program does not know",
       [](const std::string& d) {
         std::string bytes = readWhole(d + "/softwre.dbf");
         bytes[29] = '\x65';  // the Russian DOS code page
         writeWhole(d + "/softwre.dbf", bytes);
       },
       "softwre.dbf", "its header marks code page 0x65, neither code page 437 nor Windows-1252"},
      {"unfinished replacement journal",
       [](const std::string& d) { writeWhole(d + "/softwre.kvj", "kvj1\nR\tsoftwre.new.dbf\tsoftwre.dbf\n"); },
       "softwre.dbf", "unfinished replacement (softwre.kvj)"},
      {"rollback journal of a change cut off",
       [](const std::string& d) { writeWhole(d + "/softwre.kvu", std::string("KVU1") + std::string(40, '\x01')); },
       "softwre.dbf", "unfinished change of several records (softwre.kvu)"},
  };
  for (const Case& c : cases) {
    DataFixture f;
    addSoftware(f);
    c.damage(folderOf(f));
    auto before = folderBytes(folderOf(f));
    RunResult r = runKovasto({"--data", folderOf(f), "--check"});
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out << r.err;
    EXPECT_NE(lineOf(r.out, c.file).find(c.expected), std::string::npos) << c.name << "\n" << r.out;
    EXPECT_EQ(lineOf(r.out, "system.dbf"), "system.dbf: ok") << c.name;
    EXPECT_EQ(folderBytes(folderOf(f)), before) << c.name << ": the check changed a file";
  }
}

TEST(CheckTest, ATableMarkedAsWindows1252IsNoProblem) {
  DataFixture f;
  addSoftware(f);
  std::string bytes = readWhole(folderOf(f) + "/softwre.dbf");
  bytes[29] = '\x03';
  writeWhole(folderOf(f) + "/softwre.dbf", bytes);
  RunResult r = runKovasto({"--check", "--data", folderOf(f)});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(lineOf(r.out, "softwre.dbf"), "softwre.dbf: ok") << r.out;
}

TEST(CheckTest, ATableInExclusiveUseElsewhereCannotBeCheckedAndGivesStatus2) {
  DataFixture f;
  OtherStation other(f);
  ASSERT_TRUE(other.open("vendor", false));  // a single-user station has it
  // A wait of 0 seconds makes the check give up at once instead of holding up the test.
  RunResult r = runKovasto({"--check", "--wait", "0", "--data", folderOf(f)});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(lineOf(r.out, "vendor.dbf").find("in exclusive use by another station"), std::string::npos) << r.out;
  // One table that cannot be opened does not stop the others from being checked.
  EXPECT_EQ(lineOf(r.out, "types.dbf"), "types.dbf: ok");
}

TEST(CheckTest, AFolderWithoutAnInventoryCannotBeChecked) {
  TempFolder empty;
  RunResult r = runKovasto({"--check", "--data", empty.path().string()});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("no inventory in"), std::string::npos) << r.err;
  EXPECT_EQ(runKovasto({"--check", "--data", empty.path().string() + "/nowhere"}).status, 2);
}

TEST(CheckTest, ASpecialFileIsAProblemOfItsOwnAndTheCheckGoesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  for (const char* file : {"softwre.dbf", "softwre.dbt", "softwre0.kvx"}) {
    for (const SpecialKind& kind : kSpecialKinds) {
      SCOPED_TRACE(std::string(kind.name) + " at " + file);
      DataFixture f;
      const std::string place = folderOf(f) + "/" + file;
      std::filesystem::remove(place);
      kind.make(place);
      RunResult r = runKovasto({"--check", "--data", folderOf(f)});
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_NE(lineOf(r.out, file).find(kind.message), std::string::npos) << r.out;
      EXPECT_NE(lineOf(r.out, file).find(place), std::string::npos) << r.out;
      // The other files are checked as always (those of the same table, when the table reads).
      std::vector<std::string> others{"vendor.dbf", "repspec.kvx"};
      if (std::string(file) == "softwre0.kvx") others.push_back("softwre1.kvx");
      for (const std::string& other : others) EXPECT_EQ(lineOf(r.out, other), other + ": ok") << r.out;
      EXPECT_EQ(std::filesystem::symlink_status(place).type(), kind.type);
    }
  }
}

// The check in a child process that has given up root for an unprivileged user, on a folder
// whose files are root's and readable by everyone: its exit status, its report on out.
int checkAsAReader(const std::string& folder, std::string* out) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const gid_t nobodyGroup = 65534;
    const uid_t nobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(nobodyGroup) != 0 || setuid(nobody) != 0) _exit(99);
    platform::ManualClock clock;
    std::ostringstream messages, report;
    cli::CliContext cx{folder, platform::posixFileSystem(), clock, 0, messages};
    int status = cli::runCheck(cx, report);
    std::string text = report.str() + messages.str();
    if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(98);
    _exit(status);
  }
  close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out->append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CheckTest, OnlyReadsSoAUserWhoMayOnlyReadTheFolderCanRunIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "changing to another user needs root";
  DataFixture f;
  addSoftware(f);
  namespace fs = std::filesystem;
  fs::permissions(folderOf(f), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  for (const auto& e : fs::directory_iterator(folderOf(f)))
    fs::permissions(e.path(),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  const auto before = folderBytes(folderOf(f));
  std::string report;
  EXPECT_EQ(checkAsAReader(folderOf(f), &report), 0) << report;
  EXPECT_EQ(lineOf(report, "softwre0.kvx"), "softwre0.kvx: ok") << report;
  EXPECT_NE(report.find("30 files: 30 ok"), std::string::npos) << report;
  EXPECT_EQ(folderBytes(folderOf(f)), before);
}

TEST(CheckTest, CopiesAStoppedRunLeftAreListedAndTheNextCommandRemovesThem) {
  DataFixture f;
  addSoftware(f);
  const std::string folder = folderOf(f);
  const std::string copy = readWhole(folder + "/softwre.dbf");
  auto put = [&](const char* name) { writeWhole(folder + "/" + name, copy); };
  // Left by runs that stopped: a pack's or sort's copy, an import's, a plan never decided, an
  // index build's.
  const std::vector<std::string> left{"softwre.new.dbf", "softwre.new.dbt", "softwre.imp.dbf",
                                      "hardwre.imp.dbt", "system.kvj.tmp",  "softwre0.kvx.new"};
  for (const std::string& name : left) put(name.c_str());
  // Still needed: a copy a waiting journal may move into place, the copies of a table another
  // program has open for exclusive use, and an index build that is running.
  put("types.new.dbf");
  writeWhole(folder + "/types.kvj", "kvj1\nR\ttypes.new.dbf\ttypes.dbf\n");
  put("htype.new.dbf");
  put("htype01.kvx.new");
  OtherStation other(f);
  ASSERT_TRUE(other.open("htype", false));
  // A station with vendor open shared, as a screen on a network, building an index file of it.
  OtherStation builder(f);
  ASSERT_TRUE(builder.open("vendor", true));
  std::unique_ptr<table::IndexFile> building;
  ASSERT_TRUE(table::IndexFile::create(platform::posixFileSystem(), folder + "/vendor01.kvx.new", "UPPER(vendor)", 10,
                                       &building));
  const std::vector<std::string> kept{"types.new.dbf", "htype.new.dbf", "htype01.kvx.new", "vendor01.kvx.new"};

  RunResult check = runKovasto({"--check", "--wait", "0", "--data", folder});
  EXPECT_EQ(check.status, 1) << check.out << check.err;
  for (const std::string& name : left)
    EXPECT_NE(lineOf(check.out, name).find("a copy left by a run that stopped"), std::string::npos) << check.out;
  for (const std::string& name : kept) EXPECT_EQ(lineOf(check.out, name), "") << check.out;
  for (const std::string& name : left) EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;

  const std::string csv = f.sh.folder.path().parent_path().string() + "/" + std::to_string(::getpid()) + "_left.csv";
  RunResult exported = runKovasto({"--data", folder, "--export", "system", "--output", csv});
  std::filesystem::remove(csv);
  EXPECT_EQ(exported.status, 0) << exported.err;
  for (const std::string& name : left) EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;

  // Once the table is free and the build has ended, the next command takes theirs too.
  other.engine.closeAll();
  building.reset();
  builder.engine.closeAll();
  std::filesystem::remove(folder + "/types.kvj");
  EXPECT_EQ(runKovasto({"--data", folder, "--export", "system", "--output", csv}).status, 0);
  std::filesystem::remove(csv);
  for (const std::string& name : kept) EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name;
  RunResult clean = runKovasto({"--check", "--data", folder});
  EXPECT_EQ(clean.status, 0) << clean.out;
}

// On a network folder every call of the file system is a round trip. The check reads each file
// in a few large pieces and asks for each name once, so a table of 400 records with a memo text
// each costs it no more calls than one of 10: records, memo texts and index pages per file, not
// per record or per page.
TEST(CheckTest, ItsCallsOfTheFileSystemDoNotGrowWithTheRecords) {
  auto callsFor = [](int records) -> std::uint64_t {
    DataFixture f;
    std::vector<FieldValues> rows;
    for (int i = 0; i < records; ++i)
      rows.push_back({{"sys_no", T("SYS1")},
                      {"prodname", Value("Product " + std::to_string(i))},
                      {"comments", Value("A comment on product " + std::to_string(i))}});
    f.add("softwre", rows);
    auto network = platform::makePosixFileSystem(platform::MountKind::Network);
    bench::CountingFileSystem counting(*network);
    std::ostringstream messages;
    cli::CliContext cx{folderOf(f), counting, platform::systemClock(), 0, messages};
    for (const cli::FileFinding& finding : cli::checkFiles(cx))
      EXPECT_EQ(finding.problem, "") << records << " records: " << finding.file;
    return counting.calls();
  };
  EXPECT_EQ(callsFor(400), callsFor(10));
}

// The tables are checked at once, but the report names their files in the catalogue's order
// (each table, its memo file, its indexes), as one table after the other gives it; a damaged
// table's line stands at its place.
TEST(CheckTest, TheReportKeepsTheCatalogueOrderOfTheFiles) {
  DataFixture f;
  addSoftware(f);
  overwriteField(folderOf(f) + "/softwre.dbf", 2, "scost", "  12,50");
  std::ostringstream messages, report;
  platform::ManualClock clock;
  auto network = platform::makePosixFileSystem(platform::MountKind::Network);  // the tables at once
  cli::CliContext cx{folderOf(f), *network, clock, 0, messages};
  EXPECT_EQ(cli::runCheck(cx, report), 1) << report.str();
  std::string want;
  for (const store::TableDef& t : store::catalogue()) {
    want += t.name + ".dbf\n";
    for (const auto& field : t.fields)
      if (field.type == 'M') {
        want += t.name + ".dbt\n";
        break;
      }
    for (const store::IndexDef& ix : t.indexes) want += ix.file + ".kvx\n";
  }
  std::string got;
  std::istringstream lines(report.str());
  for (std::string line; std::getline(lines, line);)
    if (line.find(": ") != std::string::npos && line.find(" files: ") == std::string::npos)
      got += line.substr(0, line.find(": ")) + "\n";
  EXPECT_EQ(got, want);
  EXPECT_NE(lineOf(report.str(), "softwre.dbf").find("record 2, field SCOST"), std::string::npos) << report.str();
}

// A table another station uses exclusively is waited for as the command's wait says, once the
// other tables are checked: one waiting note for it, and its line says why it was not checked.
TEST(CheckTest, ATableInExclusiveUseIsWaitedForWithOneNoteAndTheOthersAreChecked) {
  DataFixture f;
  addSoftware(f);
  OtherStation other(f);
  ASSERT_TRUE(other.open("types", false));
  std::ostringstream messages, report;
  platform::ManualClock clock;                                                 // the wait passes without real time
  auto network = platform::makePosixFileSystem(platform::MountKind::Network);  // the tables at once
  cli::CliContext cx{folderOf(f), *network, clock, 5, messages};
  EXPECT_EQ(cli::runCheck(cx, report), 2) << report.str();
  EXPECT_EQ(messages.str(), "Waiting for use of file " + folderOf(f) + "/types.dbf. Please wait...\n");
  EXPECT_NE(lineOf(report.str(), "types.dbf").find("in exclusive use by another station"), std::string::npos)
      << report.str();
  EXPECT_EQ(lineOf(report.str(), "types01.kvx").find("not checked"), std::string("types01.kvx: ").size())
      << report.str();
  EXPECT_EQ(lineOf(report.str(), "softwre0.kvx"), "softwre0.kvx: ok") << report.str();
  EXPECT_NE(report.str().find("30 files: 28 ok, 0 with problems, 2 not checked"), std::string::npos) << report.str();
}

// What a file costs the check on a network folder: its open and close, its header and lock
// questions, its contents in a few large reads, a name asked once. A regression to a lookup per
// name, a lock per page or a read per record shows here as more calls per file.
TEST(CheckTest, EachFileCostsItAFewCallsOfTheFileSystem) {
  DataFixture f;
  addSoftware(f);
  auto network = platform::makePosixFileSystem(platform::MountKind::Network);
  bench::CountingFileSystem counting(*network);
  std::ostringstream messages;
  cli::CliContext cx{folderOf(f), counting, platform::systemClock(), 0, messages};
  const std::vector<cli::FileFinding> findings = cli::checkFiles(cx);
  for (const cli::FileFinding& finding : findings) EXPECT_EQ(finding.problem, "") << finding.file;
  constexpr std::uint64_t kCallsPerFile = 12;
  EXPECT_LE(counting.calls(), kCallsPerFile * findings.size());
}

}  // namespace
}  // namespace kv::test
