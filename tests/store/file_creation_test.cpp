/*
 * KOVAC creates the tables and index files of a data folder and fills in the records the program
 * supplies. The tests run it in an empty folder and again over existing data, then read the tables
 * back as rows whose fields are joined by "|". On a second run the program's own rows in filelist
 * and filespec are written anew and its reports are dropped, while rows of other programs and the
 * user's records must survive.
 */
#include <gtest/gtest.h>

#include "store/catalogue.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/work_files.h"
#include "store_fixture.h"

namespace kv::test {
namespace {

using store::KOVAC;

TEST(KovacTest, EmptyFolderGetsEveryTableAndIndexFile) {
  StoreFixture f;
  EXPECT_EQ(KOVAC(), 1);
  const std::pair<const char*, std::uint32_t> counts[] = {
      {"filelist", 7}, {"filespec", 66}, {"apireps", 0}, {"repspec", 0}, {"prnlist", 4}, {"system", 0},
      {"softwre", 0},  {"hardwre", 0},   {"vendor", 0},  {"types", 0},   {"htype", 0},   {"options", 1}};
  for (const auto& [table, count] : counts) {
    EXPECT_TRUE(f.exists(std::string(table) + ".dbf")) << table;
    // Visible records are counted, so rows that are only marked as deleted do not hide a wrong
    // number.
    EXPECT_EQ(f.visibleCount(table), count) << table;
  }
  EXPECT_TRUE(f.exists("softwre.dbt"));
  EXPECT_TRUE(f.exists("hardwre.dbt"));
  // Walking the catalogue covers an index added there later; the table counts above have to be
  // extended by hand.
  for (const store::TableDef& t : store::catalogue())
    for (const store::IndexDef& i : t.indexes) EXPECT_TRUE(f.exists(i.file + ".kvx")) << i.file;
  EXPECT_FALSE(f.exists("options.kvx"));
  // No table is left open, the work files of the upgrade are gone, TEMP stays for the clean-up.
  EXPECT_TRUE(store::engine().aliases().empty());
  EXPECT_TRUE(f.exists("stat0.dbf"));
  for (const char* gone : {"stat0a.dbf", "stat0b.dbf", "stat0c.dbf"}) EXPECT_FALSE(f.exists(gone)) << gone;
  EXPECT_EQ(f.row(23), std::string(80, ' '));
}

TEST(KovacTest, SeedRecordsAreStoredExactly) {
  StoreFixture f;
  KOVAC();
  // The doubled backslashes mean that the codes are stored as readable text, a backslash and three
  // digits, and not as control bytes.
  EXPECT_EQ(
      f.rows("prnlist", {"pcno", "prnname", "printern", "prnreset", "prnw1", "prnlen3", "browse"}),
      (std::vector<std::string>{"HP|Hewlett Packard Laser Jet II|0|\\027&l0O\\027(0U\\027(s0p10h10v0sb0T\\012|80|40|F",
                                "CIT|Citizen MSP-10/20|0|\\012\\027@|80|136|F",
                                "OTC|Output Technologies|0|\\027@|132|60|F", "IBM|IBM Proprinter|0|\\018|80|60|F"}));
  EXPECT_EQ(
      f.rows("prnlist", {"prnlev2", "prnlev3"})[0],
      "\\027&l0O\\027(0U\\027(s0p16.66h8.5v0s0b0T\\027&17.68C|\\027&l1O\\027(8U\\027(s0p16.66h8.5v0s0b0T\\027&17.68C");
  // Two blank text fields and a numeric zero: the options record exists but holds no choice yet.
  EXPECT_EQ(f.rows("options", {"z_name", "pcno", "prnw1"}), std::vector<std::string>{"||0"});
  auto lists = f.rows("filelist", {"program", "title", "filename", "findex1", "findex2", "findex3", "path"});
  EXPECT_EQ(lists[0], "KOVA|Hardware Records|hardwre|hardwre0|hardwre1||");
  EXPECT_EQ(lists[4], "KOVA|System File|system|system01|system02|system03|");
  auto defs = f.rows("filespec", {"filename", "field_name", "field_type", "field_len", "field_dec", "phrase", "title",
                                  "fieldmask", "fieldexp", "phrasel", "program"});
  // It must stop the test here, because rows 9 and 65 are read next and 65 is the last of the 66.
  ASSERT_EQ(defs.size(), 66u);
  // The phrase is as wide as the wider of mask and title. Here the mask has 8 columns and
  // "Purchased Price" 15, so PADL widens it to 15; for vphone the mask's 14 exceed the title's 12
  // and no padding is needed.
  EXPECT_EQ(defs[9],
            "hardwre|scost|N|7|2|PADL(TRANS(scost,'#####.##'),15)|Purchased Price|#####.##|_FIELD->scost|15|KOVA");
  EXPECT_EQ(defs[65],
            "vendor|vphone|N|14|0|TRANS(vphone,'(###) ###-####')|Phone Number|(###) ###-####|_FIELD->vphone|14|KOVA");
}

// Writes a record of another program, and one of this program, into a report generator table.
void addRecords(const std::string& table, const std::vector<std::pair<std::string, std::string>>& values) {
  // The station lives until the helper returns. Its exclusive open has to end there, before KOVAC
  // needs the same table.
  OtherStation other;
  table::WorkArea* a = other.open(table, false);
  ASSERT_TRUE(a);
  // Both rows get the same values and differ only in program, so that field alone decides which
  // one KOVAC keeps.
  for (const char* program : {"OTHER   ", "KOVA    "}) {
    ASSERT_TRUE(a->appendBlank());
    ASSERT_TRUE(a->put("program", values::Value(program)));
    for (const auto& [field, value] : values) ASSERT_TRUE(a->put(field, values::Value(value)));
    ASSERT_TRUE(a->write());
  }
}

TEST(KovacTest, SecondRunKeepsOtherProgramsAndDropsOwnReports) {
  StoreFixture f;
  KOVAC();
  // Taken before the extra rows are added, so these are purely the rows of a first run.
  const auto fileRows = f.rows("filelist", {"program", "title", "filename"});
  const auto specRows = f.rows("filespec", {"program", "filename", "field_name", "phrase"});
  addRecords("filelist", {{"filename", "ledger"}});
  addRecords("filespec", {{"filename", "ledger"}, {"field_name", "amount"}});
  addRecords("apireps", {{"filename", "system"}, {"identity", "2026122110:00:00"}});
  addRecords("repspec", {{"filename", "system"}, {"identity", "2026122110:00:00"}});
  appendRecords("system", "sys_no", {"PC-1"});

  // For filelist this starts from 7 seeded rows and 2 added ones. The program's 8 rows go, the 7
  // seeded ones are written again, and with the other program's row that makes 8; filespec goes
  // from 68 to 67 in the same way.
  KOVAC();
  auto fileAfter = f.rows("filelist", {"program", "title", "filename"});
  auto specAfter = f.rows("filespec", {"program", "filename", "field_name", "phrase"});
  // The other program's record comes first (it is older); this program's rows follow, unchanged.
  ASSERT_EQ(fileAfter.size(), 8u);
  EXPECT_EQ(fileAfter[0], "OTHER||ledger");
  EXPECT_EQ(std::vector<std::string>(fileAfter.begin() + 1, fileAfter.end()), fileRows);
  ASSERT_EQ(specAfter.size(), 67u);
  EXPECT_EQ(specAfter[0], "OTHER|ledger|amount|");
  EXPECT_EQ(std::vector<std::string>(specAfter.begin() + 1, specAfter.end()), specRows);
  EXPECT_EQ(f.rows("apireps", {"program", "identity"}), std::vector<std::string>{"OTHER|2026122110:00:00"});
  EXPECT_EQ(f.rows("repspec", {"program", "identity"}), std::vector<std::string>{"OTHER|2026122110:00:00"});
  EXPECT_EQ(f.rows("system", {"sys_no"}), std::vector<std::string>{"PC-1"});
  // The supplied printers and the options record are not added a second time.
  EXPECT_EQ(f.visibleCount("prnlist"), 4u);
  EXPECT_EQ(f.visibleCount("options"), 1u);
}

}  // namespace
}  // namespace kv::test
