// A record whose comments cannot be read: the edit screen says so, naming the file, and saving a
// change of another field keeps the record's memo reference and the memo file's bytes, for every
// kind of damage. Text typed into the comments does replace them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "maint/form_steps.h"
#include "maint/hardware.h"
#include "maint/software.h"
#include "platform/keys.h"
#include "store/file_access.h"
#include "support/data_fixture.h"

namespace kv::test {
namespace {

using values::Value;

// Where the named field of record 1 lies in the bytes of a .dbf file.
std::size_t fieldOffset(const std::string& dbf, const std::string& upperName) {
  auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(dbf[i])); };
  std::size_t offset = (byte(8) | byte(9) << 8) + 1;  // past the header and record 1's deletion mark
  for (std::size_t d = 32; d + 32 <= dbf.size() && dbf[d] != '\r'; d += 32) {
    if (std::string(dbf.c_str() + d) == upperName) return offset;
    offset += byte(d + 16);
  }
  ADD_FAILURE() << "no field " << upperName;
  return 0;
}

struct Damage {
  const char* what;
  const char* namedFile;  // the file the message names
  std::function<void(std::string& dbt, std::string& reference)> apply;
};

const Damage kDamages[] = {
    {"blocks cut off", ".dbt", [](std::string& dbt, std::string&) { dbt.resize(512 + 200); }},
    {"garbage blocks", ".dbt",
     [](std::string& dbt, std::string&) { dbt.replace(512, std::string::npos, 1024, '\xFF'); }},
    {"a reference past the end", ".dbt", [](std::string&, std::string& ref) { ref = "      9999"; }},
    {"a reference that is no number", ".dbf", [](std::string&, std::string& ref) { ref = "  12ab    "; }},
};

struct Screen {
  const char* table;
  const char* serialField;
  std::function<void()> edit;
};

const Screen kScreens[] = {
    {"softwre", "reg_no", [] { maint::ESOFTWRE(maint::EditMode::Change, ""); }},
    {"hardwre", "ser_no", [] { maint::EHARDWRE(maint::EditMode::Change, ""); }},
};

// One record whose 700-character comments take two memo blocks, then damaged; gives the
// damaged .dbf and .dbt bytes.
void damagedRecord(DataFixture& f, const Screen& s, const Damage& d, std::string* dbf, std::string* dbt) {
  f.add(s.table, {{{"sys_no", Value(std::string("SYS1"))},
                   {s.serialField, Value(std::string("OLD"))},
                   {"comments", Value(std::string(700, 'x'))}}});
  const std::string table = std::string(s.table);
  *dbf = f.sh.readFile(table + ".dbf");
  *dbt = f.sh.readFile(table + ".dbt");
  const std::size_t at = fieldOffset(*dbf, "COMMENTS");
  std::string reference = dbf->substr(at, 10);
  ASSERT_EQ(reference, "         1");
  d.apply(*dbt, reference);
  dbf->replace(at, 10, reference);
  f.sh.writeFile(table + ".dbf", *dbf);
  f.sh.writeFile(table + ".dbt", *dbt);
}

void openOnFirstRecord(const Screen& s) {
  const std::string table = s.table;
  store::ZOF(table, {table + "0"});
  ASSERT_TRUE(store::currentArea());
  ASSERT_TRUE(store::currentArea()->goTop());
}

TEST(DamagedMemo, ChangingAnotherFieldKeepsTheReferenceAndTheMemoFile) {
  for (const Screen& s : kScreens) {
    for (const Damage& d : kDamages) {
      SCOPED_TRACE(std::string(s.table) + ", " + d.what);
      DataFixture f;
      std::string dbf, dbt;
      damagedRecord(f, s, d, &dbf, &dbt);
      openOnFirstRecord(s);
      pickField(f, 1);
      f.keys().type("NEW").press(key::Enter);
      acceptChanges(f);
      ASSERT_TRUE(f.runScreen(s.edit)) << f.row(23);
      EXPECT_TRUE(f.saw("COMMENTS cannot be read"));
      EXPECT_TRUE(f.saw(std::string(s.table) + d.namedFile));
      store::closeAllTables();
      EXPECT_EQ(f.rows(s.table, {s.serialField}), std::vector<std::string>{"NEW"});
      const std::string after = f.sh.readFile(std::string(s.table) + ".dbf");
      const std::size_t at = fieldOffset(dbf, "COMMENTS");
      EXPECT_EQ(after.substr(at, 10), dbf.substr(at, 10));
      EXPECT_EQ(f.sh.readFile(std::string(s.table) + ".dbt"), dbt);
    }
  }
}

TEST(DamagedMemo, TextTypedIntoTheCommentsReplacesThem) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    DataFixture f;
    std::string dbf, dbt;
    damagedRecord(f, kScreens[0], d, &dbf, &dbt);
    openOnFirstRecord(kScreens[0]);
    pickField(f, 14);
    f.keys().type("Fresh text").press(key::Esc).type("A");  // the memo editor's own Accept
    acceptChanges(f);
    ASSERT_TRUE(f.runScreen(kScreens[0].edit)) << f.row(23);
    store::closeAllTables();
    EXPECT_EQ(f.rows("softwre", {"comments"}), std::vector<std::string>{"Fresh text"});
  }
}

}  // namespace
}  // namespace kv::test
