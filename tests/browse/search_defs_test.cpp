#include "browse/search_defs.h"
#include "browse/key_select.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "browse_fixture.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "screen/draw.h"
#include "screen/editor_settings.h"
#include "screen/form_keys.h"
#include "store/catalogue.h"
#include "store/file_access.h"
#include "support/data_fixture.h"
#include "table/engine.h"

namespace kv::browse {
namespace {

using test::Outcome;
using test::Snapshot;
using values::Value;

// The help topics table ships with the program and is not in the catalogue; these widths are
// this test's own.
const table::FieldList kHelpTopicFields = {{"helpproc", 'C', 10, 0}, {"helptitle", 'C', 40, 0},
                                           {"helphot", 'C', 3, 0},   {"helpfile", 'C', 8, 0},
                                           {"helpline", 'N', 5, 0},  {"helpscr", 'M', 10, 0}};

// Every field at its fullest: texts filled to their width, numbers with every digit, a date, true.
Value fullValue(const table::FieldDef& f) {
  switch (f.type) {
    case 'C': return std::string(static_cast<std::size_t>(f.width), 'W');
    case 'N': {
      const int digits = f.width - (f.decimals ? f.decimals + 1 : 0);
      double n = 0;
      for (int i = 0; i < digits; ++i) n = n * 10 + 9;
      return n;
    }
    case 'D': return *values::Date::fromYmd(2025, 12, 31);
    case 'L': return true;
    default: return std::string("memo text");
  }
}

struct SearchDefsTest : ::testing::Test {
  kv::test::DataFixture data;
  table::Engine engine{*data.sh.os.files};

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

// The drawn browse of every table that has a search definition, one page of columns after the
// other, over a blank and a full record, with the search prompt on the message line:
// search_columns.txt holds what the screen shows. Setting KOVASTO_UPDATE_GOLDENS=1 writes
// the file anew from the screen instead of comparing.
struct SearchScreenTest : test::BrowseTest {
  static constexpr int kPageKey = key::F8;

  table::Engine engine{*f.sh.os.files};

  // The table's index files, as file creation made them.
  static std::vector<std::string> indexFiles(const std::string& name) {
    std::vector<std::string> files;
    if (const store::TableDef* def = store::findTable(name))
      for (const store::IndexDef& ix : def->indexes) files.push_back(ix.file);
    return files;
  }

  // Empties the table (made here when the catalogue has none), puts a blank and a full record
  // into it and leaves it open on this station with its index files; nullptr when that failed.
  table::WorkArea* blankAndFull(const std::string& name) {
    const store::TableDef* def = store::findTable(name);
    const table::FieldList fields = def ? def->fields : kHelpTopicFields;
    if (!def) {
      EXPECT_TRUE(engine.create(name, fields));
    }
    table::OpenOptions options;
    options.indexes = store::indexSpecs(indexFiles(name));
    table::WorkArea* a = nullptr;
    EXPECT_TRUE(engine.open(name, options, &a));
    if (!a) return nullptr;
    EXPECT_TRUE(engine.zap(*a));  // without the records file creation seeds
    EXPECT_TRUE(a->appendBlank());
    EXPECT_TRUE(a->write());
    EXPECT_TRUE(a->appendBlank());
    for (const table::FieldDef& fd : fields) EXPECT_TRUE(a->put(fd.name, fullValue(fd))) << fd.name;
    EXPECT_TRUE(a->write());
    return a;
  }

  // Screen row r of a snapshot from the browse window's left edge, as UTF-8 without trailing blanks.
  static std::string shown(const Snapshot& s, int r, int from) {
    return screen::trimRight(platform::cp437ToUtf8(s.row(r).substr(static_cast<std::size_t>(from)), true));
  }
};

std::vector<std::string> browsedTables() {
  std::vector<std::string> names;
  for (const store::TableDef& t : store::catalogue())
    if (SARRAYS(t.name)) names.push_back(t.name);
  names.push_back("kovaht");
  return names;
}

TEST_F(SearchScreenTest, EveryDefinitionDrawsItsColumnsAndPromptAsTheGoldenShows) {
  std::string drawn;
  for (const std::string& name : browsedTables()) {
    SCOPED_TRACE(name);
    table::WorkArea* a = blankAndFull(name);
    ASSERT_TRUE(a);
    const std::string firstField = a->fields().front().name;
    const SearchDefinition* def = SARRAYS(name);
    ASSERT_TRUE(def);

    // What the golden cannot show by itself: each heading centred with the odd blank on the
    // right, each value of the blank and the full record exactly as wide as its heading, each
    // search prompt naming a column.
    std::vector<std::string> headings;
    for (const Column& col : def->columns) {
      const std::string text = screen::trim(col.heading);
      headings.push_back(text);
      const std::size_t left = (col.heading.size() - text.size()) / 2;
      EXPECT_EQ(col.heading,
                std::string(left, ' ') + screen::padRight(text, static_cast<int>(col.heading.size() - left)));
      for (std::uint32_t recno : {1u, 2u}) {
        ASSERT_TRUE(a->goTo(recno));
        EXPECT_EQ(col.value(*a).size(), col.heading.size()) << text << ", record " << recno;
      }
    }
    engine.closeAll();
    for (const SearchKey& k : def->keys) {
      ASSERT_EQ(k.prompt.rfind("Search for ", 0), 0u) << k.prompt;
      EXPECT_NE(std::find(headings.begin(), headings.end(), k.prompt.substr(11)), headings.end()) << k.prompt;
    }

    // Each snapshot scrolls on to the page that starts after its last column, until the last.
    snaps.clear();
    const int columns = static_cast<int>(def->columns.size());
    screen::SETKEY(kPageKey, [&](const std::string&, int, const std::string&) {
      takeSnapshot();
      const BrowseState& st = snaps.back().state;
      if (st.lastColumn >= columns) {
        keys().press(key::Esc);
        return;
      }
      for (int c = st.firstColumn; c <= st.lastColumn; ++c) keys().press(key::Right).after(1);
      keys().press(kPageKey);
    });
    keys().press(kPageKey);
    int level = 0;
    const Outcome out = run(name, indexFiles(name), firstField,
                            [&] { return ZBROWSE(level, name, "AED", 8, 6, 3, "", Value(""), "H"); });
    ASSERT_TRUE(out.returned);
    ASSERT_FALSE(snaps.empty());

    drawn += "[" + name + "]\n";
    drawn += shown(snaps.front(), 23, 0) + "\n";
    for (std::size_t i = 1; i < def->keys.size(); ++i) drawn += "    " + def->keys[i].prompt + "\n";
    // The headings, the blank record and the full one; a value as wide as its heading keeps
    // the column lines straight.
    for (const Snapshot& s : snaps)
      for (int r : {8, 10, 11}) drawn += shown(s, r, 5) + "\n";
    EXPECT_EQ(snaps.back().state.lastColumn, columns);
  }

  const std::string golden = std::string(KOVASTO_SOURCE_DIR) + "/tests/browse/search_columns.txt";
  if (std::getenv("KOVASTO_UPDATE_GOLDENS")) {
    std::ofstream(golden, std::ios::binary) << drawn;
    return;
  }
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << golden;
  EXPECT_EQ(drawn, std::string(std::istreambuf_iterator<char>(in), {}));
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
  data.sh.screen.dates.setFormat("dd/mm/yyyy");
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

  kv::test::DataFixture data;
  int listRow = -1;  // the row where the list's title showed, -1 while none did
};

TEST_F(KeySelectionTest, KeyZeroFindsTheKeyOfTheOpenIndexWithoutAsking) {
  const struct {
    std::string table, index;
    int key;
  } cases[] = {{"system", "system01", 1},  {"system", "system02", 2},  {"system", "system03", 3},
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
  } cases[] = {{"vendor", "vendor01", true},
               {"types", "types01", true},
               {"prnlist", "prnlist0", true},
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
