// The Reporting menu with the local printer set to a folder, on vendors, systems, software and
// hardware entered through the screens of a fresh folder: each of its eight items prints one
// file there holding the whole report expected, the message line says where it went, and the
// rest of the screen is as it was before the item was chosen.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "e2e/kovasto_steps.h"
#include "e2e/vterm_session.h"
#include "platform/keys.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// Lists the folder itself, not what lies below it. The set lets the test take the files it knew
// before away from those it finds later, leaving the new printout. The folder must exist, or the
// iterator throws.
std::set<fs::path> filesIn(const fs::path& folder) {
  std::set<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path());
  return out;
}

// Binary mode keeps each CR and LF as written, which paper() needs to tell them apart. A file that
// cannot be opened gives an empty string, so the comparison with the expected report fails rather
// than the reading.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A printout as text to compare whole: CR LF ends a line, a form feed shows as <FF>, a carriage
// return alone (the rest of the row printed over it) as <CR>, a line feed alone as <LF>. The
// blanks that pad a line's end are dropped (the golden report tests hold the exact padding), and
// the time of day shows as {time}.
std::string paper(const std::string& bytes) {
  // line collects the current row and out the finished ones. The markers are added to line, not to
  // out, so blanks in front of a marker are kept: the <FF> in the full report still stands well to
  // the right of the last vendor.
  std::string out, line;
  auto endLine = [&] {
    // For "PC-1" and three blanks the last other character is at 3, so 4 characters are kept. A
    // row that is empty or all blanks gives npos, and npos + 1 wraps to 0, which keeps nothing.
    out += line.substr(0, line.find_last_not_of(' ') + 1);
    line.clear();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // The pair is tested before the single characters, and the second byte is skipped, or its line
    // feed would show as <LF> too. "A\r\nB\rC" becomes "A", a new line, then "B<CR>C". A carriage
    // return as the very last byte has no partner and becomes <CR>.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      endLine();
      out += '\n';
      ++i;
    } else if (c == '\r') {
      line += "<CR>";
    } else if (c == '\n') {
      line += "<LF>";
    } else if (c == '\f') {
      line += "<FF>";
    } else {
      line += c;
    }
  }
  // Takes over a last row that has no CR LF, without adding a line end. After a closing CR LF line
  // is empty and nothing is added, so "A\r\n" stays one line with its end, as the expected texts
  // finish.
  endLine();
  // The time stands last in its row, so the marker, shorter than the time, moves no other column.
  // Only a time after "Time: " is replaced; one anywhere else would stay and be compared.
  return std::regex_replace(out, std::regex("Time: [0-2][0-9]:[0-5][0-9]:[0-5][0-9]"), "Time: {time}");
}

// Today as the reports print it, in the start-up date format (month/day/year of two digits).
std::string today() {
  // Local time, as the session runs on the same machine. The text takes 8 characters and a
  // terminator, which fit in the 16.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m/%d/%y", &local);
  return text;
}

std::string withToday(std::string text) {
  // Replaces the marker's 6 characters until none is left; the full report has one on each of its
  // two pages. The loop ends because the date put in never contains the marker itself.
  for (std::size_t at; (at = text.find("{date}")) != std::string::npos;) text.replace(at, 6, today());
  return text;
}

// One choice from the Reporting menu with its expected outcome. The loop in the test turns each of
// these into key presses, a wait and a comparison, so a further report needs only a row in the
// list and its text.
struct Item {
  // One or two letters: the last one chooses the item, and one before it opens the submenu. With
  // "st", "s" opens the software lists and "t" prints. A longer path would need the loop to send
  // the letters in between.
  std::string keys;      // hot letters from the Reporting pull-down
  std::string waitFor;   // shown once the last submenu is open
  const char* expected;  // the printout as paper() shows it, {date} for today
};

// The printouts of the data below. The full report keeps each system's programs and devices in
// the order they were entered; the lists sort on two fields. A fresh folder's printer options
// are blank, so the lists start and end with a blank reset line and begin with a blank setup
// line. A printer folder starts every job on a fresh sheet, so no report begins with a page
// eject there (a printer device gets it).
const char* const kFullReport = R"(
                                     Kovasto
                       Full Detail Report For All Systems
Page No.     1                                                  Date: {date}
                                                                Time: {time}
==============================================================================
System.......  PC-1
Serial No....  SN-1
Description..  Build server

Name.........  Ann
Address......

City.........                                     ST....    ZIP...
Pri Phone....  (   )    -   0    0      Sec Phone....  (   )    -   0    0
..............................................................................

Installed Software Products >>>

Product Name              Registration    TYP Versn  Vendor
========================= =============== === ====== ===============
Spreadsheet               S-1             CA         ACME
Compiler                  C-1             DV         ZED
..............................................................................

Installed Hardware Products >>>

Product                   Serial Number   Typ Vendor
========================= =============== === ===============
Tower                     T-1             PC  ACME
Keyboard                  K-1             KB  ZED            <FF>
                                     Kovasto
                       Full Detail Report For All Systems
Page No.     2                                                  Date: {date}
                                                                Time: {time}
==============================================================================
System.......  PC-2
Serial No....  SN-2
Description..  Front desk

Name.........  Bob
Address......

City.........                                     ST....    ZIP...
Pri Phone....  (   )    -   0    0      Sec Phone....  (   )    -   0    0
..............................................................................

Installed Software Products >>>

Product Name              Registration    TYP Versn  Vendor
========================= =============== === ====== ===============
Editor                    E-1             WP         ZED
..............................................................................

Installed Hardware Products >>>

Product                   Serial Number   Typ Vendor
========================= =============== === ===============
Monitor                   M-1             DS  ACME
)";

// Shows both sort fields at work. PC-1 comes first although it was entered second, and within it
// Compiler comes before Spreadsheet although it was entered after it. Fields left empty in the
// form print as bare slashes for a date and 0.00 for a cost.
const char* const kSoftwareBySystem = R"(


                                                                        Kovasto
                                             Software On All Systems Sorted by System ID and Product Name
Page No.     1                                                                                                                        Date: {date}
                                                                                                                                      Time: {time}


System                                    S/W S         Date    Warranty                 R Purchase Disk
Number          Product Name              Typ T Versn   Purch    Expdt   Support         F Cost     Size  Vendor          Comments
=============== ========================= === = ====== ======== ======== =============== = ======== ===== =============== ==========
PC-1            Compiler                  DV  F          /  /     /  /                         0.00       ZED
PC-1            Spreadsheet               CA  C          /  /     /  /                         0.00       ACME            Site licence
PC-2            Editor                    WP  S          /  /     /  /                         0.00       ZED

)";

// Editor of PC-2 stands between the two programs of PC-1, so an index that still put the system
// first would be noticed.
const char* const kSoftwareByName = R"(


                                                                        Kovasto
                                                    Software On All Systems Sorted by Product Name
Page No.     1                                                                                                                        Date: {date}
                                                                                                                                      Time: {time}


System                                    S/W S         Date    Warranty                 R Purchase Disk
Number          Product Name              Typ T Versn   Purch    Expdt   Support         F Cost     Size  Vendor          Comments
=============== ========================= === = ====== ======== ======== =============== = ======== ===== =============== ==========
PC-1            Compiler                  DV  F          /  /     /  /                         0.00       ZED
PC-2            Editor                    WP  S          /  /     /  /                         0.00       ZED
PC-1            Spreadsheet               CA  C          /  /     /  /                         0.00       ACME            Site licence

)";

// Ordered by the type codes CA, DV, WP, not by their descriptions. Spreadsheet moves to the top,
// which neither of the other two software lists has, so a mix-up of the three items cannot pass.
const char* const kSoftwareByType = R"(


                                                                        Kovasto
                                                    Software On All Systems Sorted by Program Type
Page No.     1                                                                                                                        Date: {date}
                                                                                                                                      Time: {time}


System                                    S/W S         Date    Warranty                 R Purchase Disk
Number          Product Name              Typ T Versn   Purch    Expdt   Support         F Cost     Size  Vendor          Comments
=============== ========================= === = ====== ======== ======== =============== = ======== ===== =============== ==========
PC-1            Spreadsheet               CA  C          /  /     /  /                         0.00       ACME            Site licence
PC-1            Compiler                  DV  F          /  /     /  /                         0.00       ZED
PC-2            Editor                    WP  S          /  /     /  /                         0.00       ZED

)";

// Keyboard precedes Tower within PC-1, the reverse of the order of entry, and Monitor of PC-2
// comes last. The manufacturer column stays empty because enterHardware passes over that field.
const char* const kHardwareBySystem = R"(


                                                                Kovasto
                                     Hardware On All Systems Sorted by System ID and Product Name
Page No.     1                                                                                                          Date: {date}
                                                                                                                        Time: {time}

                Serial                                        Date     Warranty                  Cost Of
System          Number          Device Installed          TYP Purch    Expire   Support            Item  Vendor          Manufacture
=============== =============== ========================= === ======== ======== =============== ======== =============== ===============
PC-1            K-1             Keyboard                  KB    /  /     /  /                       0.00 ZED
PC-1            T-1             Tower                     PC    /  /     /  /                       0.00 ACME
PC-2            M-1             Monitor                   DS    /  /     /  /                       0.00 ACME

)";

// Monitor of PC-2 moves between the two devices of PC-1, which sets this list apart from the one
// by system.
const char* const kHardwareByName = R"(


                                                                Kovasto
                                             Hardware On All Systems Sorted by Device Name
Page No.     1                                                                                                          Date: {date}
                                                                                                                        Time: {time}

                Serial                                        Date     Warranty                  Cost Of
System          Number          Device Installed          TYP Purch    Expire   Support            Item  Vendor          Manufacture
=============== =============== ========================= === ======== ======== =============== ======== =============== ===============
PC-1            K-1             Keyboard                  KB    /  /     /  /                       0.00 ZED
PC-2            M-1             Monitor                   DS    /  /     /  /                       0.00 ACME
PC-1            T-1             Tower                     PC    /  /     /  /                       0.00 ACME

)";

// The codes DS, KB, PC put Monitor first, though its system is the later one and its name the
// middle one of the three.
const char* const kHardwareByType = R"(


                                                                Kovasto
                                             Hardware On All Systems Sorted by Device Type
Page No.     1                                                                                                          Date: {date}
                                                                                                                        Time: {time}

                Serial                                        Date     Warranty                  Cost Of
System          Number          Device Installed          TYP Purch    Expire   Support            Item  Vendor          Manufacture
=============== =============== ========================= === ======== ======== =============== ======== =============== ===============
PC-2            M-1             Monitor                   DS    /  /     /  /                       0.00 ACME
PC-1            K-1             Keyboard                  KB    /  /     /  /                       0.00 ZED
PC-1            T-1             Tower                     PC    /  /     /  /                       0.00 ACME

)";

// The vendors run down the left side by name, Acme before Zed, and the remaining boxes are printed
// empty. The comma after the city is printed even without a city, but the phone row is blank for
// Acme, who has no number. Under each box a carriage return alone sends the printer back to put a
// plus sign over the row of equal signs, which paper() shows as <CR>.
const char* const kVendorDirectory = R"(
                                    Kovasto
                        Vendor / Manufacture Directory
Page No.     1                                                  Date: {date}
                                                                Time: {time}
==============================================================================
Acme Ltd                              |
1 Mill Lane                           |
                                      |
Leeds,                                |
                                      |
==============================================================================<CR>                                      +
Zed Software                          |
                                      |
                                      |
,                                     |
Phone: (555) 123-4567                 |
==============================================================================<CR>                                      +
                                      |
                                      |
                                      |
                                      |
                                      |
==============================================================================<CR>                                      +
                                      |
                                      |
                                      |
                                      |
                                      |
==============================================================================<CR>                                      +
                                      |
                                      |
                                      |
                                      |
                                      |
==============================================================================<CR>                                      +
                                      |
                                      |
                                      |
                                      |
                                      |
==============================================================================<CR>                                      +
                                      |
                                      |
                                      |
                                      |
                                      |
==============================================================================<CR>                                      +
                                      |
                                      |
                                      |
                                      |
                                      |
==============================================================================<CR>                                      +
                                      |
                                      |
                                      |
                                      |
                                      |
==============================================================================<CR>                                      +
)";

// Two vendors, entered through the vendor table: the directory sorts them.
void enterVendors(VtermSession& s) {
  // openVendorTable leaves the Tables pull-down open behind the browse, and that is where this
  // function ends again.
  ASSERT_NO_FATAL_FAILURE(openVendorTable(s));
  WAIT_FOR(s, "Vendor Table Maintenance");  // the empty table starts with a new vendor
  WAIT_FOR(s, "Enter a Vendor code or press enter for a list");
  typeField(s, "ZED");
  typeField(s, "Zed Software");
  // Five fields, as the address has two lines. One Enter more or less would put the phone number
  // into the wrong field, which the wait for the phone prompt guards against.
  enters(s, 5);  // address, city, state, ZIP
  WAIT_FOR(s, "Enter Phone Number");
  s.sendKeys("5551234567");
  // Enter is sent only when Re-Try has not come up by itself; sent regardless, it could answer
  // Re-Try instead of ending the field.
  if (!s.waitForText("Re-Try", 500)) s.sendKey(key::Enter);  // a full picture may end the field itself
  WAIT_FOR(s, "Re-Try");
  // saveVendorForm is not used here because the last field has already led to Re-Try, and its PgDn
  // would arrive at that question.
  s.sendKeys("A");
  ASSERT_TRUE(gone(s, "Vendor Table Maintenance")) << s.screenText();
  WAIT_FOR(s, "Zed Software");
  s.sendKey(key::Ins);
  WAIT_FOR(s, "Vendor Table Maintenance");
  typeField(s, "ACME");
  typeField(s, "Acme Ltd");
  typeField(s, "1 Mill Lane");
  typeField(s, "");
  typeField(s, "Leeds");
  // Saves from the field after the city, so state, ZIP and phone stay blank. The directory then
  // has one vendor with a phone number and one without.
  ASSERT_NO_FATAL_FAILURE(saveVendorForm(s));
  WAIT_FOR(s, "Acme Ltd");
  // Back to the Tables pull-down, not to the menu bar; the caller closes the pull-down itself.
  s.sendKey(key::Esc);
  WAIT_FOR(s, "Add/Change/Delete items in the Vendor  Table");
}

// Two systems, the second entered first: the reports sort them. Every type code is new and is
// added on the spot (codes of two letters: a full code field would leave itself). The three
// orders of each list differ.
const std::vector<SystemEntry> kSystems = {
    {.number = "PC-2",
     .serial = "SN-2",
     .desc = "Front desk",
     .name = "Bob",
     .software = {{.serial = "E-1",
                   .name = "Editor",
                   .desc = "Text editor",
                   .type = "WP",
                   .typeDescription = "Word processing",
                   .kind = 'S',
                   .vendor = "ZED"}},
     .hardware = {{.serial = "M-1", .name = "Monitor", .type = "DS", .typeDescription = "Display", .vendor = "ACME"}}},
    {.number = "PC-1",
     .serial = "SN-1",
     .desc = "Build server",
     .name = "Ann",
     .software = {{.serial = "S-1",
                   .name = "Spreadsheet",
                   .desc = "Sums",
                   .type = "CA",
                   .typeDescription = "Calculation",
                   .kind = 'C',
                   .vendor = "ACME",
                   .comments = "Site licence"},
                  {.serial = "C-1",
                   .name = "Compiler",
                   .desc = "C compiler",
                   .type = "DV",
                   .typeDescription = "Development",
                   .kind = 'F',
                   .vendor = "ZED"}},
     .hardware =
         {{.serial = "T-1", .name = "Tower", .type = "PC", .typeDescription = "Personal computer", .vendor = "ACME"},
          {.serial = "K-1", .name = "Keyboard", .type = "KB", .typeDescription = "Keyboard", .vendor = "ZED"}}},
};

// Enters all the data once and prints every report from it in the same session, since the reports
// only read. Each round leaves the Reporting pull-down open for the next to close, so the rounds
// depend on each other's last keys. A wrong row or text is an EXPECT and lets the other reports
// run; a screen that never appears is an ASSERT and ends the test, as the keys after it would go
// astray.
TEST(Reporting, EveryItemPrintsToTheLocalPrinterFolder) {
  const TempDir dir("kovasto-reports");
  const fs::path folder = dir.path();
  // Created before the session starts, because the printer setting points to it and filesIn()
  // needs it to exist.
  fs::create_directory(folder / "out");
  SessionOptions o = station("ann", folder);
  // station() writes no configuration when it is given a folder, and this one is new. Without the
  // file the program would ask for the owner instead of showing the main menu.
  o.files["KOVA.CNF"] = configFile("Acme Widgets");
  o.env["KOVASTO_PRINTER"] = (folder / "out").string() + "/";
  {
    // The session lives in a block of its own, so it has ended before the folder is removed below.
    VtermSession s(o);
    ASSERT_TRUE(atMainMenu(s)) << s.screenText();
    // The vendors come first because the software and hardware forms pick theirs from the list and
    // do not add new ones.
    ASSERT_NO_FATAL_FAILURE(enterVendors(s));
    s.sendKey(key::Esc);
    ASSERT_TRUE(gone(s, "Add/Change/Delete items in the Vendor  Table")) << s.screenText();
    s.sendKeys("d");
    WAIT_FOR(s, "Add/Change/Delete System Records");
    s.sendKeys("s");  // the empty system file starts with a new system
    // Only the first system finds the file empty and its form already open; the second needs Ins
    // in the browse.
    for (std::size_t i = 0; i < kSystems.size(); ++i) ASSERT_NO_FATAL_FAILURE(enterSystem(s, kSystems[i], i == 0));
    s.sendKey(key::Esc);
    ASSERT_TRUE(atMainMenu(s)) << s.screenText();

    // waitFor is a text of the open menu, not of the item to be chosen, so the three lists of a
    // submenu share one. The full report needs no submenu and waits for its own entry in the
    // pull-down.
    const std::vector<Item> items = {
        {"f", "Full report", kFullReport},
        {"ss", "Sorted by Program Type", kSoftwareBySystem},
        {"sp", "Sorted by Program Type", kSoftwareByName},
        {"st", "Sorted by Program Type", kSoftwareByType},
        {"hs", "Sorted by Device Type", kHardwareBySystem},
        {"hd", "Sorted by Device Type", kHardwareByName},
        {"ht", "Sorted by Device Type", kHardwareByType},
        {"mv", "Vendor/Manufacture Report", kVendorDirectory},
    };
    // Each round closes the open pull-down and opens Reporting afresh, so all start alike. In the
    // first round it is the data pull-down that closes; "Full report" is not on the screen then,
    // and the wait passes at once.
    for (const Item& item : items) {
      SCOPED_TRACE(item.keys);
      s.sendKey(key::Esc);
      ASSERT_TRUE(gone(s, "Full report")) << s.screenText();
      s.sendKeys("r");
      WAIT_FOR(s, "Full report");
      // Sends "s" for "sp" but nothing for "f", whose only letter would already print the report.
      if (item.keys.size() > 1) s.sendKeys(item.keys.substr(0, 1));
      WAIT_FOR(s, item.waitFor);
      // The rows are taken only once the screen has come to rest; a menu still being drawn would
      // later count as a difference.
      s.settle();
      std::vector<std::string> before;
      for (int r = 0; r < 25; ++r) before.push_back(s.rowText(r));
      // Taken right before the choice, so that the printouts of earlier rounds are not mistaken
      // for the new one.
      const std::set<fs::path> had = filesIn(folder / "out");

      // The last letter: position 1 of "ss", position 0 of "f".
      s.sendKeys(item.keys.substr(item.keys.size() - 1));
      // The printer folder lies in the data folder: the message names the file from there.
      WAIT_FOR(s, "Output went to out/kovasto-");
      s.settle();
      for (int r = 0; r < 25; ++r) {
        // Row 23 is the message line, the one place that is meant to change; it is checked against
        // the file name below.
        if (r == 23) continue;
        EXPECT_EQ(s.rowText(r), before[static_cast<std::size_t>(r)]) << "row " << r;
      }

      std::set<fs::path> now = filesIn(folder / "out");
      for (const fs::path& p : had) now.erase(p);
      // Exactly one new file: none would mean that nothing was printed or an older file was
      // overwritten, two that the report was split. The check is an ASSERT because the next line
      // dereferences begin().
      ASSERT_EQ(now.size(), 1u);
      const fs::path file = *now.begin();
      // The wait above saw only the start of the name; this ties the message to the very file that
      // appeared.
      EXPECT_NE(s.rowText(23).find(file.filename().string()), std::string::npos) << s.rowText(23);
      const std::string bytes = readAll(file);
      EXPECT_EQ(paper(bytes), withToday(item.expected));
      // One Esc for each submenu opened: none after "f", one after "ss". That leads back to the
      // Reporting pull-down, which the next round expects to close.
      for (std::size_t n = 1; n < item.keys.size(); ++n) s.sendKey(key::Esc);
    }
    // No temporary index of the station is left behind.
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_FALSE(e.path().extension() == ".kvx" && e.path().filename().string().rfind("ann", 0) == 0) << e.path();
    // exitFromMainMenu needs a pull-down open, since its first Esc closes one. Reporting is
    // therefore closed and the data pull-down opened before the call.
    s.sendKey(key::Esc);
    ASSERT_TRUE(gone(s, "Full report"));
    s.sendKeys("d");
    ASSERT_NO_FATAL_FAILURE(exitFromMainMenu(s));
  }
  std::error_code ec;
  // With the error code remove_all does not throw for a file it cannot delete, and the result is
  // ignored, so tidying up cannot fail the test.
  fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace kv::test
