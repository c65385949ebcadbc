#include "browse/search_defs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "screen/dialog.h"
#include "screen/draw.h"
#include "screen/field_editor.h"
#include "store/file_access.h"
#include "store/catalogue.h"
#include "support/data_fixture.h"
#include "table/engine.h"

namespace kv::browse {
namespace {

using values::Value;

struct Heading {
  std::string text;
  int width;
};

struct TableCase {
  std::string table;
  std::vector<Heading> columns;
  std::vector<std::string> prompts;
};

const std::vector<TableCase>& tableCases() {
  static const std::vector<TableCase> cases = {
      {"system",
       {{"System Number", 15}, {"Serial Number", 15}, {"Description", 40}, {"Name", 30},
        {"Address Line 1", 40}, {"Address Line 2", 40}, {"City", 30}, {"State", 5}, {"ZIP Code", 10},
        {"Primary Phone", 14}, {"Primary Extension", 17}, {"Secondary Phone", 15},
        {"Secondary Extension", 19}},
       {"Search for System Number", "Search for Serial Number", "Search for Name"}},
      {"softwre",
       {{"System Number", 15}, {"Registration Number", 19}, {"Product Name", 25},
        {"Product Decscription", 40}, {"Program Type", 12}, {"Software Type", 13},
        {"Program Version", 15}, {"Date Purchased", 14}, {"Warranty Exparation Date", 24},
        {"Vendor Support", 15}, {"Registration Flag", 17}, {"Purchased Price", 15}, {"Disk Size", 9},
        {"Software Vendor", 15}},
       {"Search for Product Name", "Search for Program Type"}},
      {"hardwre",
       {{"System Number", 15}, {"Serial Number", 15}, {"Registration Number", 19}, {"Product Name", 25},
        {"Device Description", 40}, {"Device Type", 11}, {"Date Purchased", 14},
        {"Warranty Exparation Date", 24}, {"Vendor Support", 15}, {"Purchased Price", 15},
        {"Hardware Supplier", 17}, {"Manufacture", 15}},
       {"Search for Product Name", "Search for Device Type"}},
      {"vendor",
       {{"Vendor Name", 15}, {"Full name of Vendor", 35}, {"Address Line 1", 30}, {"Address line 2", 30},
        {"City", 25}, {"State", 5}, {"ZIP Code", 10}, {"Phone Number", 14}},
       {"Search for Vendor Name"}},
      {"types", {{"Software Type", 13}, {"Software Type Description", 40}}, {"Search for Software Type"}},
      {"htype", {{"Hardware Type", 13}, {"Hardware Type Description", 40}}, {"Search for Hardware Type"}},
      {"prnlist",
       {{"Printer ID", 10}, {"Printer Name", 30}, {"Network Printer Number", 22},
        {"Printer Reset Sequence", 40}, {"Printer Level 1", 40}, {"Printer Width", 13},
        {"Printer Page Length", 19}, {"Printer Level 2", 40}, {"Printer Width", 13},
        {"Printer Page Length", 19}, {"Printer Level 3", 40}, {"Printer Width", 13},
        {"Printer Page Length", 19}, {"Output file name", 40}, {"Browse", 6}},
       {"Search for Printer ID"}},
      {"kovaht", {{"Help Title", 34}, {"Hotkey", 6}}, {"Search for Help Title"}},
      {"filelist", {{"File Title", 25}}, {"Search for File Title"}},
      {"filespec", {{"Field Title", 30}, {"Type", 4}, {"Length", 6}}, {"Search for Field Title"}},
      {"apireps", {{"Report Title", 40}, {"Printer", 7}}, {"Search for Report Title"}},
      {"repspec",
       {{"Title", 30}, {"Fld Order", 9}, {"Lower Limit", 40}, {"Upper Limit", 40}, {"Total?", 6}},
       {"Search for Fld Order"}},
  };
  return cases;
}

// The help topics table ships with the program and is not in the catalogue; these widths are
// this test's own.
const table::FieldList kHelpTopicFields = {{"helpproc", 'C', 10, 0}, {"helptitle", 'C', 40, 0},
                                          {"helphot", 'C', 3, 0},   {"helpfile", 'C', 8, 0},
                                          {"helpline", 'N', 5, 0},  {"helpscr", 'M', 10, 0}};

// Every field at its fullest: texts filled to their width, numbers with every digit, a date, true.
Value fullValue(const table::FieldDef& f) {
  switch (f.type) {
    case 'C':
      return std::string(static_cast<std::size_t>(f.width), 'W');
    case 'N': {
      const int digits = f.width - (f.decimals ? f.decimals + 1 : 0);
      double n = 0;
      for (int i = 0; i < digits; ++i) n = n * 10 + 9;
      return n;
    }
    case 'D':
      return *values::Date::fromYmd(2025, 12, 31);
    case 'L':
      return true;
    default:
      return std::string("memo text");
  }
}

struct SearchDefsTest : ::testing::Test {
  test::DataFixture data;
  table::Engine engine{*data.sh.os.files};

  // Opens the table (made here when the catalogue has none) holding a blank and a full record.
  table::WorkArea* blankAndFull(const std::string& name) {
    const store::TableDef* def = store::findTable(name);
    const table::FieldList fields = def ? def->fields : kHelpTopicFields;
    if (!def) {
      EXPECT_TRUE(engine.create(name, fields));
    }
    table::WorkArea* a = nullptr;
    EXPECT_TRUE(engine.open(name, {}, &a));
    if (!a) return nullptr;
    EXPECT_TRUE(a->appendBlank());
    EXPECT_TRUE(a->write());
    EXPECT_TRUE(a->appendBlank());
    for (const table::FieldDef& f : fields) EXPECT_TRUE(a->put(f.name, fullValue(f))) << f.name;
    EXPECT_TRUE(a->write());
    return a;
  }

  // The record with these field values (the others blank).
  table::WorkArea* record(const std::string& name, const std::vector<std::pair<std::string, Value>>& fields) {
    table::WorkArea* a = nullptr;
    EXPECT_TRUE(engine.open(name, {}, &a));
    if (!a) return nullptr;
    EXPECT_TRUE(a->appendBlank());
    for (const auto& [field, value] : fields) EXPECT_TRUE(a->put(field, value)) << field;
    EXPECT_TRUE(a->write());
    return a;
  }
};

TEST_F(SearchDefsTest, EveryTableHasItsHeadingsPromptsAndValuesOfTheHeadingsWidths) {
  for (const TableCase& c : tableCases()) {
    SCOPED_TRACE(c.table);
    table::WorkArea* a = blankAndFull(c.table);
    ASSERT_TRUE(a);
    const SearchDefinition* def = SARRAYS(table::upperAscii(c.table));
    ASSERT_TRUE(def);
    ASSERT_EQ(def->columns.size(), c.columns.size());
    for (std::size_t i = 0; i < c.columns.size(); ++i) {
      const Column& col = def->columns[i];
      const Heading& want = c.columns[i];
      SCOPED_TRACE(want.text);
      // Centred with the odd blank on the right.
      const std::size_t left = (static_cast<std::size_t>(want.width) - want.text.size()) / 2;
      EXPECT_EQ(col.heading, std::string(left, ' ') + screen::padRight(want.text, want.width - left));
      for (std::uint32_t recno : {1u, 2u}) {
        ASSERT_TRUE(a->goTo(recno));
        EXPECT_EQ(col.value(*a).size(), col.heading.size()) << "record " << recno;
      }
    }
    std::vector<std::string> prompts;
    for (const SearchKey& k : def->keys) prompts.push_back(k.prompt);
    EXPECT_EQ(prompts, c.prompts);
  }
}

TEST_F(SearchDefsTest, PicturesOfTheSearchKeys) {
  auto pictures = [](std::string_view alias) {
    std::vector<std::string> out;
    for (const SearchKey& k : SARRAYS(alias)->keys) out.push_back(k.picture);
    return out;
  };
  EXPECT_EQ(pictures("system"), (std::vector<std::string>{"@!", "", ""}));
  EXPECT_EQ(pictures("SOFTWRE"), (std::vector<std::string>{"", "@!"}));
  EXPECT_EQ(pictures("HARDWRE"), (std::vector<std::string>{"", "@!"}));
  EXPECT_EQ(pictures("PRNLIST"), (std::vector<std::string>{"@!"}));
  EXPECT_EQ(pictures("KOVAHT"), (std::vector<std::string>{"UPPER(helptitle)"}));
  EXPECT_EQ(pictures("REPSPEC"), (std::vector<std::string>{"999"}));
  EXPECT_EQ(SARRAYS("OPTIONS"), nullptr);
}

TEST_F(SearchDefsTest, SarraysClearsTheMessageLine) {
  screen::say(23, 0, "left over prompt");
  SARRAYS("NOSUCH");
  EXPECT_EQ(data.row(23), std::string(80, ' '));
}

// Values of the columns whose text is more than the field padded.
TEST_F(SearchDefsTest, ColumnValues) {
  data.sh.screen.dateFormat = "dd/mm/yyyy";
  const std::string desc45 = "A description that runs beyond forty columns!";
  struct Case {
    std::string table;
    std::vector<std::pair<std::string, Value>> fields;
    std::string heading;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"system", {{"priphone", 5551234567.0}}, "Primary Phone", "(555) 123-4567"},
      {"system", {{"secphone", 5551234567.0}}, "Secondary Phone", " (555) 123-4567"},
      {"system", {{"state", "NY"}}, "State", "NY   "},
      {"system", {{"priext", 42}}, "Primary Extension", std::string(15, ' ') + "42"},
      {"system", {{"desc", desc45}}, "Description", desc45.substr(0, 40)},
      {"softwre", {{"scost", 1234.5}}, "Purchased Price", std::string(7, ' ') + " 1234.50"},
      {"softwre", {{"dtpurch", *values::Date::fromYmd(2025, 3, 9)}}, "Date Purchased", "09/03/2025    "},
      {"softwre", {}, "Date Purchased", std::string(14, ' ').replace(2, 1, "/").replace(5, 1, "/")},
      {"hardwre", {{"dtype", "LPT"}}, "Device Type", "LPT        "},
      {"vendor", {{"vphone", 2125550100.0}}, "Phone Number", "(212) 555-0100"},
      {"prnlist", {{"browse", true}}, "Browse", "T     "},
      {"prnlist", {{"browse", false}}, "Browse", "F     "},
      {"prnlist", {{"printern", 3}}, "Network Printer Number", std::string(21, ' ') + "3"},
      {"repspec", {{"order", 12}}, "Fld Order", "       12"},
      {"filespec", {{"field_len", 45}}, "Length", "    45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table + " " + c.heading);
    table::WorkArea* a = record(c.table, c.fields);
    ASSERT_TRUE(a);
    const SearchDefinition* def = SARRAYS(a->alias());
    ASSERT_TRUE(def);
    const Column* col = nullptr;
    for (const Column& candidate : def->columns) {
      if (screen::trim(candidate.heading) == c.heading) col = &candidate;
    }
    ASSERT_TRUE(col);
    EXPECT_EQ(col->value(*a), c.shown);
    engine.closeAll();
  }
}

}  // namespace
}  // namespace kv::browse

namespace kv::browse {
namespace {

TEST(Apisel1, FirstComponentOfTheKey) {
  const std::pair<std::string, std::string> cases[] = {
      {"UPPER(sys_no)+UPPER(prodname)", "UPPER(sys_no)"},
      {"UPPER(sys_no)+UPPER(dtype)", "UPPER(sys_no)"},
      {"UPPER(program)+UPPER(identity)", "UPPER(program)"},
      {"UPPER(sys_no)", "UPPER(sys_no)"},  // no ")+": the whole key
      {"sys_no+name", "sys_no+name"},
      {"UPPER(LEFT(sys_no,3))+UPPER(name)", "UPPER(LEFT(sys_no,3))"},
      // The first ")+" lies inside a call: characters are added until the parentheses balance.
      {"UPPER(STR(priext)+name)+city", "UPPER(STR(priext)+name)"},
      {"UPPER(LEFT(a,1)+STR(b)+c)+d", "UPPER(LEFT(a,1)+STR(b)+c)"},
      // ... also when an earlier ")" without "+" closes an inner call: the text between stays.
      {"UPPER(LEFT(TRIM(a),3)+b)+c", "UPPER(LEFT(TRIM(a),3)+b)"},
      // Parentheses that never balance: the whole key.
      {"UPPER(STR(a)+b", "UPPER(STR(a)+b"},
  };
  for (const auto& [key, first] : cases) EXPECT_EQ(APISEL1(key), first) << key;
}

struct KeySelectionTest : ::testing::Test {
  KeySelectionTest() {
    data.add("system", {{{"sys_no", Value("S1")}, {"sys_ser", Value("C")}, {"name", Value("Zed")}},
                        {{"sys_no", Value("S2")}, {"sys_ser", Value("B")}, {"name", Value("Amy")}},
                        {{"sys_no", Value("S3")}, {"sys_ser", Value("A")}, {"name", Value("Max")}}});
    data.add("softwre", {{{"sys_no", Value("S1")}, {"prodname", Value("Alpha")}, {"ptype", Value("WP")}},
                         {{"sys_no", Value("S1")}, {"prodname", Value("Beta")}, {"ptype", Value("DB")}}});
    data.add("hardwre", {{{"sys_no", Value("S1")}, {"prodname", Value("Disk")}, {"dtype", Value("HD")}},
                         {{"sys_no", Value("S2")}, {"prodname", Value("Mouse")}, {"dtype", Value("IN")}}});
    data.add("vendor", {{{"vendor", Value("ACME")}}});
    data.sh.terminal.onPresent = [this](const platform::ScreenBuffer& b) {
      for (int r = 0; r < 25 && listRow < 0; ++r) {
        if (b.rowText(r).find("Select Key") != std::string::npos) listRow = r;
      }
    };
    screen::ZKEYON(true);  // as while a browse runs
  }

  // Opens the table at the top level with one index file, on its second record.
  table::WorkArea* open(const std::string& table, const std::string& index) {
    store::ZOF(table, {index});
    table::WorkArea* a = store::area(table);
    EXPECT_TRUE(a);
    if (a) {
      EXPECT_TRUE(a->goTo(2));
    }
    return a;
  }

  static std::string activeKey(const table::WorkArea& a) {
    return a.order() > 0 ? a.index(static_cast<std::size_t>(a.order() - 1)).expression() : "";
  }

  test::DataFixture data;
  int listRow = -1;  // the row where the list's title showed, -1 while none did
};

TEST_F(KeySelectionTest, KeyZeroFindsTheKeyOfTheOpenIndexWithoutAsking) {
  const struct {
    std::string table, index;
    int key;
  } cases[] = {{"system", "system01", 1}, {"system", "system02", 2}, {"system", "system03", 3},
               {"softwre", "softwre0", 1}, {"softwre", "softwre1", 2}, {"hardwre", "hardwre0", 1},
               {"hardwre", "hardwre1", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    table::WorkArea* a = open(c.table, c.index);
    ASSERT_TRUE(a);
    const std::string before = activeKey(*a);
    int keyNumber = 0;
    Value search("S1");
    FUNCTION10("", keyNumber, search);
    EXPECT_EQ(keyNumber, c.key);
    EXPECT_EQ(search, Value(""));
    EXPECT_EQ(activeKey(*a), before);
    EXPECT_EQ(a->recno(), 2u);
    EXPECT_TRUE(screen::ZKEYON());
    store::closeAllTables();
  }
  EXPECT_EQ(listRow, -1);
  // The search prompt of key 2 of the system table has no capitals picture.
  EXPECT_EQ(SARRAYS("SYSTEM")->keys[1].prompt, "Search for Serial Number");
  EXPECT_EQ(SARRAYS("SYSTEM")->keys[1].picture, "");
}

TEST_F(KeySelectionTest, ChoosingProgramTypeOpensTheSecondSoftwareIndex) {
  table::WorkArea* a = open("softwre", "softwre0");
  ASSERT_TRUE(a);
  screen::ZBKEY(true, "browse keys");
  data.keys().press(key::Down).press(key::Enter);
  int keyNumber = 1;
  Value search("S1");
  ASSERT_TRUE(data.runScreen([&] { FUNCTION10("Ins=Add,Esc=Exit", keyNumber, search); }));
  EXPECT_EQ(listRow, 17);
  EXPECT_EQ(keyNumber, 2);
  EXPECT_EQ(search, Value(""));
  EXPECT_EQ(activeKey(*a), store::findIndex("softwre1")->expression);
  EXPECT_EQ(a->recno(), 2u);
  // Program-type order within the system: Beta (DB) before Alpha (WP).
  ASSERT_TRUE(a->goTop());
  EXPECT_EQ(a->value("prodname"), Value(screen::padRight("Beta", 25)));
  // The key bar is back, with the text given.
  EXPECT_TRUE(screen::ZBKEY());
  EXPECT_EQ(screen::trim(data.row(24)), "Ins=Add,Esc=Exit");
}

TEST_F(KeySelectionTest, EscOnTheListKeepsTheKey) {
  table::WorkArea* a = open("system", "system03");
  ASSERT_TRUE(a);
  data.keys().press(key::Down).press(key::Esc);  // moved, then left
  int keyNumber = 1;
  Value search("x");
  ASSERT_TRUE(data.runScreen([&] { FUNCTION10("", keyNumber, search); }));
  EXPECT_EQ(listRow, 16);
  EXPECT_EQ(keyNumber, 3);
  EXPECT_EQ(activeKey(*a), "UPPER(name)");
  EXPECT_FALSE(screen::ZBKEY());  // it was off and stays off
}

TEST_F(KeySelectionTest, OtherTablesAndAKeySelectionAlreadyRunningAreLeftAlone) {
  const struct {
    std::string table, index;
    bool keyOn;
  } cases[] = {{"vendor", "vendor01", true}, {"types", "types01", true}, {"prnlist", "prnlist0", true},
               {"system", "system01", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    store::ZOF(c.table, {c.index});
    table::WorkArea* a = store::area(c.table);
    ASSERT_TRUE(a);
    screen::ZKEYON(c.keyOn);
    int keyNumber = 1;
    Value search("ACME");
    ASSERT_TRUE(data.runScreen([&] { FUNCTION10("", keyNumber, search); }));
    EXPECT_EQ(keyNumber, 1);
    EXPECT_EQ(search, Value("ACME"));
    EXPECT_EQ(activeKey(*a), store::findIndex(c.index)->expression);
    EXPECT_EQ(screen::ZKEYON(), c.keyOn);
    store::closeAllTables();
  }
  EXPECT_EQ(listRow, -1);
}

}  // namespace
}  // namespace kv::browse
