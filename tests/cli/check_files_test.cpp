// kovasto --check run as a nightly job would: a healthy folder made by the program passes, each
// kind of damage the engine's fault tests make is found and named on its file's line, nothing is
// changed, and a table another station holds exclusively makes the check give up with status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/cli_run.h"
#include "table/dbf_file.h"
#include "table/index_file.h"
#include "table/memo_file.h"

namespace kv::test {
namespace {

using values::Value;

Value T(const char* text) { return Value(std::string(text)); }

void addSoftware(DataFixture& f) {
  f.add("system", {{{"sys_no", T("SYS1")}}});
  f.add("softwre", {{{"sys_no", T("SYS1")}, {"prodname", T("Writer")}, {"comments", T("Site licence")},
                     {"dtpurch", Value(*values::Date::fromYmd(1999, 3, 15))}, {"scost", Value(12.5)}},
                    {{"sys_no", T("SYS1")}, {"prodname", T("Sheets")}, {"comments", T("Second\r\nline")}},
                    {{"sys_no", T("SYS2")}, {"prodname", T("Paint")}}});
}

// The line of the report about file, "" when there is none.
std::string lineOf(const std::string& report, const std::string& file) {
  std::size_t at = report.find(file + ": ");
  if (at == std::string::npos || (at > 0 && report[at - 1] != '\n')) return "";
  return report.substr(at, report.find('\n', at) - at);
}

// Overwrites a field of a record in the table file with raw bytes.
void overwriteField(const std::string& dbfPath, std::uint32_t recno, const char* field, const std::string& bytes) {
  std::unique_ptr<table::DbfFile> dbf;
  ASSERT_TRUE(table::DbfFile::open(platform::posixFileSystem(), dbfPath, true, &dbf));
  int i = table::findField(dbf->fields(), field);
  ASSERT_GE(i, 0);
  std::uint64_t at = dbf->headerLength() + std::uint64_t(recno - 1) * dbf->recordLength() + dbf->fieldOffset(std::size_t(i));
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
       [](const std::string& d) { overwriteField(d + "/softwre.dbf", 1, "comments", "      12x4"); },
       "softwre.dbt", "is not a memo block number"},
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
  RunResult r = runKovasto({"--check", "--wait", "0", "--data", folderOf(f)});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(lineOf(r.out, "vendor.dbf").find("in exclusive use by another station"), std::string::npos) << r.out;
  EXPECT_EQ(lineOf(r.out, "types.dbf"), "types.dbf: ok");
}

TEST(CheckTest, AFolderWithoutAnInventoryCannotBeChecked) {
  TempFolder empty;
  RunResult r = runKovasto({"--check", "--data", empty.path().string()});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("no inventory in"), std::string::npos) << r.err;
  EXPECT_EQ(runKovasto({"--check", "--data", empty.path().string() + "/nowhere"}).status, 2);
}

}  // namespace
}  // namespace kv::test
