// The Reporting menu with the local printer set to a folder: each of its eight items prints one
// file there, the file holds the report, the message line says where it went, and the rest of
// the screen is as it was before the item was chosen.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "e2e/kovasto_steps.h"
#include "e2e/vterm_session.h"
#include "platform/keys.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

std::set<fs::path> filesIn(const fs::path& folder) {
  std::set<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path());
  return out;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The printed rows as they look on paper: form feeds and line ends end a row, and after a
// carriage return the row is written over from its start.
std::vector<std::string> rowsOf(const std::string& bytes) {
  std::vector<std::string> rows(1);
  std::size_t col = 0;
  for (char c : bytes) {
    if (c == '\f' || c == '\n') {
      rows.emplace_back();
      col = 0;
    } else if (c == '\r') {
      col = 0;
    } else {
      std::string& r = rows.back();
      if (col < r.size()) r[col] = c;
      else r += c;
      ++col;
    }
  }
  return rows;
}

// Whether each text appears on a row after the row of the text before it.
bool inOrder(const std::vector<std::string>& rows, const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (const std::string& t : texts) {
    while (at < rows.size() && rows[at].find(t) == std::string::npos) ++at;
    if (at == rows.size()) return false;
    ++at;
  }
  return true;
}

struct Item {
  std::string keys;  // hot letters from the Reporting pull-down
  std::string waitFor;  // shown once the last submenu is open
  std::vector<std::string> expected;  // texts of the printout, in this order
};

TEST(Reporting, EveryItemPrintsToTheLocalPrinterFolder) {
  const TempDir dir("kovasto-reports");
  const fs::path folder = dir.path();
  fs::create_directory(folder / "out");
  SessionOptions o = station("ann", folder);
  o.files["KOVA.CNF"] = configFile("Acme Widgets");
  o.env["KOVASTO_PRINTER"] = (folder / "out").string() + "/";
  {
    VtermSession s(o);
    ASSERT_TRUE(atMainMenu(s)) << s.screenText();
    ASSERT_NO_FATAL_FAILURE(addRecords(folder, "system", {"system01"},
                                       {{{"sys_no", "PC-2"}, {"name", "Bob"}}, {{"sys_no", "PC-1"}, {"name", "Ann"}}}));
    ASSERT_NO_FATAL_FAILURE(addRecords(folder, "softwre", {"softwre0", "softwre1"},
                                       {{{"sys_no", "PC-1"}, {"prodname", "Spreadsheet"}, {"ptype", "SS"}},
                                        {{"sys_no", "PC-2"}, {"prodname", "Editor"}, {"ptype", "WP"}},
                                        {{"sys_no", "PC-1"}, {"prodname", "Compiler"}, {"ptype", "DEV"}}}));
    ASSERT_NO_FATAL_FAILURE(addRecords(folder, "hardwre", {"hardwre0", "hardwre1"},
                                       {{{"sys_no", "PC-2"}, {"prodname", "Monitor"}, {"dtype", "MON"}},
                                        {{"sys_no", "PC-1"}, {"prodname", "Keyboard"}, {"dtype", "KBD"}}}));
    ASSERT_NO_FATAL_FAILURE(addRecords(folder, "vendor", {"vendor01"},
                                       {{{"vendor", "ZED"}, {"vendname", "Zed Software"}, {"vphone", 5551234567.0}},
                                        {{"vendor", "ACME"}, {"vendname", "Acme Ltd"}, {"vcity", "Leeds"}}}));

    // The full report lists a system's software in the order it was entered (its index is on
    // the system number alone); the lists sort on two fields.
    const std::vector<Item> items = {
        {"f", "Full report",
         {"Full Detail Report For All Systems", "System.......  PC-1", "Spreadsheet", "Compiler", "Keyboard",
          "System.......  PC-2", "Editor", "Monitor"}},
        {"ss", "Sorted by Program Type",
         {"Software On All Systems Sorted by System ID and Product Name", "PC-1            Compiler",
          "PC-1            Spreadsheet", "PC-2            Editor"}},
        {"sp", "Sorted by Program Type",
         {"Software On All Systems Sorted by Product Name", "Compiler", "Editor", "Spreadsheet"}},
        {"st", "Sorted by Program Type",
         {"Software On All Systems Sorted by Program Type", "DEV", "SS ", "WP "}},
        {"hs", "Sorted by Device Type", {"Hardware On All Systems Sorted by System ID and Product Name", "Keyboard", "Monitor"}},
        {"hd", "Sorted by Device Type", {"Hardware On All Systems Sorted by Device Name", "Keyboard", "Monitor"}},
        {"ht", "Sorted by Device Type", {"Hardware On All Systems Sorted by Device Type", "KBD", "MON"}},
        {"mv", "Vendor/Manufacture Report",
         {"Vendor / Manufacture Directory", "Acme Ltd", "Leeds,", "Zed Software", "Phone: (555) 123-4567"}},
    };
    for (const Item& item : items) {
      SCOPED_TRACE(item.keys);
      s.sendKey(key::Esc);
      ASSERT_TRUE(gone(s, "Full report")) << s.screenText();
      s.sendKeys("r");
      WAIT_FOR(s, "Full report");
      if (item.keys.size() > 1) s.sendKeys(item.keys.substr(0, 1));
      WAIT_FOR(s, item.waitFor);
      s.settle();
      std::vector<std::string> before;
      for (int r = 0; r < 25; ++r) before.push_back(s.rowText(r));
      const std::set<fs::path> had = filesIn(folder / "out");

      s.sendKeys(item.keys.substr(item.keys.size() - 1));
      // The printer folder lies in the data folder: the message names the file from there.
      WAIT_FOR(s, "Output went to out/kovasto-");
      s.settle();
      for (int r = 0; r < 25; ++r) {
        if (r == 23) continue;
        EXPECT_EQ(s.rowText(r), before[static_cast<std::size_t>(r)]) << "row " << r;
      }

      std::set<fs::path> now = filesIn(folder / "out");
      for (const fs::path& p : had) now.erase(p);
      ASSERT_EQ(now.size(), 1u);
      const fs::path file = *now.begin();
      EXPECT_NE(s.rowText(23).find(file.filename().string()), std::string::npos) << s.rowText(23);
      const std::string bytes = readAll(file);
      EXPECT_TRUE(inOrder(rowsOf(bytes), item.expected)) << bytes;
      for (std::size_t n = 1; n < item.keys.size(); ++n) s.sendKey(key::Esc);
    }
    // No temporary index of the station is left behind.
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_FALSE(e.path().extension() == ".kvx" && e.path().filename().string().rfind("ann", 0) == 0)
          << e.path();
    s.sendKey(key::Esc);
    ASSERT_TRUE(gone(s, "Full report"));
    s.sendKeys("d");
    ASSERT_NO_FATAL_FAILURE(exitFromMainMenu(s));
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace kv::test
