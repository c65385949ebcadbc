// The help data built beside the program: every help id the program waits with has a text,
// every screen a topic whose page has a text, and the manual keeps its layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "screen/draw.h"
#include "support/file_bytes.h"
#include "table/engine.h"

namespace kv::help {
namespace {

using kv::test::readWhole;

// The folder of the program's binary, where the tests expect the help tables and the manual. The
// path comes from the build as a macro.
const std::filesystem::path kBuilt = std::filesystem::path(KOVASTO_BINARY).parent_path();
// Only src is searched, so the ids and screen names quoted in the tests themselves do not count as
// used by the program.
const std::filesystem::path kSources = std::filesystem::path(KOVASTO_SOURCE_DIR) / "src";

// Every match of the pattern's first group in the program's sources.
std::set<std::string> inSources(const std::regex& pattern) {
  // A set, because the same id or screen name may stand in several sources and is to be checked
  // once. It also gives a sorted order that does not depend on how the folders are listed.
  std::set<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(kSources)) {
    if (!e.is_regular_file()) continue;
    // The text needs a name of its own: the regex iterator and its matches point into this string,
    // so it must live until the loop below is done.
    const std::string text = readWhole(e.path());
    // Group 1 alone is collected, so a pattern has to put the wanted name into its first capturing
    // group; an inner group such as (HLP|LIB) has no effect on the result.
    for (auto m = std::sregex_iterator(text.begin(), text.end(), pattern); m != std::sregex_iterator(); ++m)
      found.insert((*m)[1]);
  }
  return found;
}

// The trimmed values of two fields of every record of a built table.
std::map<std::string, std::string> tableOf(const std::string& name, const char* key, const char* value) {
  // Callers give the name without an extension, as for the engine's other open calls. The values
  // are copied into the map as strings, so nothing returned points into the open table.
  table::Engine e(platform::posixFileSystem());
  table::WorkArea* a = nullptr;
  // Shared and read-only: the program under test in other tests reads the same built tables.
  table::OpenOptions options;
  options.shared = true;
  options.readOnly = true;
  const table::Status s = e.open((kBuilt / name).string(), options, &a);
  // An EXPECT, since gtest's ASSERT macros return without a value and cannot stand in a function
  // that returns a map. After a failed open the caller gets an empty map, and its own lookups then
  // fail as well.
  EXPECT_TRUE(s) << s.message();
  std::map<std::string, std::string> out;
  if (!s) return out;
  // Ends at the end of the table or at the first move that fails; what was read until then stays
  // in the map. Of several records with the same trimmed key the last one wins. Trimming is needed
  // because character fields are padded with blanks, and a padded "SYSNO.HLP" would not equal the
  // id searched for.
  for (table::Status m = a->goTop(); m && !a->eof(); m = a->skip(1))
    out[screen::trimRight(a->value(key).text())] = screen::trimRight(a->value(value).text());
  return out;
}

TEST(ShippedHelp, TablesAreBuiltInSmallLetters) {
  for (const char* name : {"kovahelp.dbf", "kovahelp.dbt", "kovaht.dbf", "kovaht.dbt"})
    EXPECT_TRUE(std::filesystem::is_regular_file(kBuilt / name)) << name;
}

// Gathers the ids from string literals in the sources, adds those the pattern cannot find, and
// looks each one up in the built table. A new screen's id is therefore checked without a change
// here, as long as it is written as one plain literal.
TEST(ShippedHelp, EveryHelpIdTheProgramWaitsWithHasAText) {
  // The whole literal must be the id, in capitals, digits and underscores: "SYSNO.HLP" is found,
  // while "sysno.hlp", an id with a path before it or one put together at run time is not.
  std::set<std::string> ids = inSources(std::regex("\"([A-Z0-9_]+\\.(HLP|LIB))\""));
  // This id has blanks and no extension, so the pattern above passes it by. Its text is the one
  // help shows for an empty id.
  ids.insert("NO HELP HERE");
  // The printer and options forms' ids, for the screens built with the printing routines.
  for (const char* id : {"PCNO.HLP", "PRNNAME.HLP", "PRNTERN.HLP", "PRNRESET.HLP", "PRNLEV1.HLP", "PRNW1.HLP",
                         "PRNLEN1.HLP", "PRNLEV2.HLP", "PRNW2.HLP", "PRNLEN2.HLP", "PRNLEV3.HLP", "PRNW3.HLP",
                         "PRNLEN3.HLP", "Z_NAME.HLP", "Z_ADDR.HLP", "Z_CITY.HLP", "Z_PHONE.HLP", "OPTIONS.HLP"})
    ids.insert(id);
  // Guards against a search that finds next to nothing, for instance after the sources moved or
  // the ids are written in another way; the loop below would then pass with little checked. The 19
  // ids added by hand do not reach the bound: at least 42 others must come from the sources.
  ASSERT_GT(ids.size(), 60u);
  const auto texts = tableOf("kovahelp", "ID", "HSCREEN");
  for (const std::string& id : ids) {
    auto it = texts.find(id);
    // Stops the test at the first id without a record, because the next line reads through the
    // iterator.
    ASSERT_NE(it, texts.end()) << id << " has no help text";
    // The text was trimmed at its end, so an empty memo, one of blanks only or a stub of up to 20
    // characters fails.
    EXPECT_GT(it->second.size(), 20u) << id;
  }
}

// Follows the two steps that lead from a screen to its page: the screen's name finds a topic by
// HELPPROC, and that topic's HELPFILE must be the ID of a help text.
TEST(ShippedHelp, EveryScreenHasATopicWithAPage) {
  // Finds names in capitals only, as in OwnerScope owner("ESYSTEM"). A name with a digit or an
  // underscore does not match and has to be added to the list by hand below.
  std::set<std::string> screens = inSources(std::regex("OwnerScope owner\\(\"([A-Z]+)\"\\)"));
  // The alternatives browse and editor stand in a group that does not capture, so that the
  // screen's name stays group 1, the one inSources collects.
  for (const std::string& s : inSources(std::regex("\\.(?:browse|editor) = \"([A-Z]+)\""))) screens.insert(s);
  // Looks for five string literals in a row, two in small letters and three in capitals. They must
  // be parted by a comma and exactly one blank: an entry broken over two lines is not seen.
  for (const std::string& s :
       inSources(std::regex("\"[a-z]+\", \"[a-z0-9]+\", \"[A-Z]+\", \"([A-Z]+)\", \"([A-Z]+)\"")))
    screens.insert(s);
  // Screens added by name, whether or not a pattern finds them; AD_HTOP, for one, has an
  // underscore that none of the patterns allows. A screen that names itself in a new way belongs
  // here, or it goes unchecked.
  for (const char* s : {"KOVA", "ETYPES", "EHTYPE", "FSORT", "ZCOLOR", "MAN", "AD_HTOP", "OPTION", "SETPRN", "PRNLIST"})
    screens.insert(s);
  const auto topics = tableOf("kovaht", "HELPPROC", "HELPFILE");
  const auto texts = tableOf("kovahelp", "ID", "HSCREEN");
  for (const std::string& s : screens) {
    auto it = topics.find(s);
    // Without a topic there is no HELPFILE to follow, so the test stops here instead of reading
    // past the map's end.
    ASSERT_NE(it, topics.end()) << s << " has no topic";
    // An EXPECT, so one run reports every broken link among the screens that have a topic. The
    // lookup is exact: a HELPFILE in small letters fails here, although F1 finds its texts in any
    // case.
    EXPECT_TRUE(texts.count(it->second)) << s << ": its topic's help id " << it->second << " has no text";
  }
}

// The shipped texts that say what their screens do, word for word, lines joined by CR LF: each
// was read against its screen, and a change to a screen should meet its text here.
TEST(ShippedHelp, TextsSayWhatTheirScreensDo) {
  // One string for each line of the text, with "" for a blank line. The commas matter: two strings
  // without one between them are joined by the compiler into a single line, and the comparison
  // then fails.
  struct Golden {
    const char* id;
    std::vector<std::string> lines;
  } const goldens[] = {
      {"NO HELP HERE",
       {"Sorry, no help at this point.", "",
        "Press Esc to go back to where you were. F2 opens the help topics, a list of",
        "every screen of the program with a page about each; the manual (Manual, View/",
        "Print Manual) describes the whole program."}},
      {"ZEDITNO.LIB",
       {"Choosing a field", "", "The marker (a double line) beside the fields points at one of them. Move it",
        "with the Up and Down arrows (Left and Right work the same; past the last",
        "field it goes round to the first), Home goes to the first field and End to",
        "the last. Enter edits the field the marker points at. Esc ends the field",
        "choice: when something was changed the form asks what to do with it",
        "(Accept, Re-Try or Cancel), otherwise it closes at once. In Set Screen",
        "Colors Esc ends the utility and keeps the colours chosen."}},
      {"MENU1.HLP",
       {"Data Entry of Information", "", "This menu leads to the three screens where the inventory itself is kept:", "",
        "  System File       one record per computer system: who is responsible for",
        "                    it and where it stands", "  Software Records  the software installed on the systems",
        "  Hardware Records  the devices that belong to the systems", "",
        "Move with the Up and Down arrows and press Enter, or type the highlighted",
        "letter, to open a screen. Left and Right move to the other menus of the bar,", "Esc closes the menu."}},
      {"MENU2.HLP",
       {"Reporting", "", "The printed reports: the full report of every system with its software and",
        "hardware, the software and the hardware lists in three orders each, and the",
        "vendor directory. They go straight to the printer attached to this",
        "computer; the software and hardware lists first send it the reset and print",
        "codes of the printer chosen in the options (F6)."}},
      {"SYSTEM.HLP",
       {"System File", "", "Keeps one record per computer system: its identification, serial number and",
        "description, and the person responsible for it with address and phone",
        "numbers. Each system owns its software and hardware records.", "",
        "In the list: Ins adds a system, Enter changes the highlighted one, Del",
        "deletes it (only when it has no software or hardware records left), typing",
        "searches by the current order, F10 chooses the order (system number, serial",
        "number or name) from a list, Esc leaves.", "",
        "After a new system is saved its software and its hardware screens open, so",
        "you can enter what is installed on it at once."}},
      {"SOFTWARE.HLP",
       {"Software Records", "", "One record per software product installed on a system: registration number,",
        "product, type codes, version, purchase and warranty dates, support, cost,", "vendor and comments.", "",
        "In the list: Ins adds, Enter changes, Del deletes, typing searches, F10",
        "switches between the orders by product and by program type, Esc leaves.",
        "Opened from a system, the list shows only that system's software.", "",
        "In the form, the comments field opens a text window: write freely, Esc asks", "whether to keep the text.", "",
        "The lists of program types and of vendors that open from the form show this",
        "page too: the arrows, PgUp and PgDn move, typing a code and Enter searches,",
        "Enter takes the highlighted code into the form, Esc takes none."}},
      {"HARDWARE.HLP",
       {"Hardware Records", "", "One record per device of a system: serial and registration numbers, device",
        "name and description, device type, purchase and warranty dates, support,",
        "cost, the vendor it was bought from, the manufacturer and comments.", "",
        "In the list: Ins adds, Enter changes, Del deletes, typing searches, F10",
        "switches between the orders by device and by device type, Esc leaves.",
        "Opened from a system, the list shows only that system's devices.", "",
        "The lists of device types and of vendors that open from the form show this",
        "page too: the arrows, PgUp and PgDn move, typing a code and Enter searches,",
        "Enter takes the highlighted code into the form, Esc takes none."}},
      {"FULLRPT.HLP",
       {"Full report", "", "Prints every system with all its fields, followed by its software and its",
        "hardware records, one system after the other (each on a new page) in the",
        "order of the system identification. The report goes straight to the", "printer attached to this computer."}},
      {"VENDIR.HLP",
       {"Vendor/Manufacture Report", "", "Prints the vendor table, two vendors side by side: the full name, the",
        "address, the city line and the phone number of every vendor and",
        "manufacturer, in the alphabetical order of the full name. The report goes",
        "straight to the printer attached to this computer."}},
      {"FREEFILE.HLP",
       {"List of Files", "", "The tables you can make reports of, one a line. Up, Down, PgUp and PgDn",
        "move the highlight, Home and End go to the first and the last. Enter opens",
        "the list of the reports of the highlighted file. Esc leaves the report", "generator."}},
      {"FREEREP.HLP",
       {"List of Reports", "", "The reports defined for this file. Ins adds one: give its title and the",
        "printer configuration it prints with (one not on file can be added then).",
        "Enter opens the report's columns; Del deletes the report with its columns.",
        "Esc goes back to the list of files."}},
      {"FREECOL.HLP",
       {"Field Definitions for Report", "", "The columns of the report, in the order they print from left to right;",
        "Fld Order is each column's place. Ins adds a column from the fields the",
        "report does not show yet, Del removes the highlighted column, and Enter",
        "sets its lower and upper limit (only records within them print) and, for a",
        "number, whether it is totalled. Esc leaves the list and asks whether to", "print the report now."}},
      {"FREEFLD.HLP",
       {"List of Fields", "", "The fields of the file that the report does not show yet. Move to one and",
        "press Enter: it becomes the report's last column. Esc adds nothing."}},
      {"FREEPRN.HLP",
       {"Printer Configurations", "", "The printer configurations on file, shown when the identification typed",
        "for a new report does not name one of them alone. The report prints through",
        "the configuration chosen here: its printer, print widths and page lengths.", "",
        "Up, Down, PgUp and PgDn move the highlight; typing an identification and",
        "Enter searches for it. Enter takes the highlighted configuration and adds",
        "the report with it. Esc chooses none, and the identification is asked", "again.", "",
        "An identification that is not on file opens no list: the question",
        "\"Configuration not on file. Add it? (Y/N)\" follows, and Y opens the printer", "form to add it."}},
      {"OPTIONS.HLP",
       {"Options (F6)", "", "Your name, address and phone number, kept with the program's settings (no",
        "report prints them; the report generator's titles carry the name registered",
        "when the program was first started), and the printer configuration whose",
        "reset and print codes the software and hardware lists send to the printer.", "",
        "Type a printer identification: one that names a configuration alone is",
        "taken at once, otherwise the list of the configurations opens (all of them",
        "for an empty field), where Enter takes the highlighted one with its",
        "description and codes. Esc in the list keeps the field as it was, unless",
        "the identification typed is not on file; one that is not on file is offered",
        "for adding to the configurations."}},
      {"SYSNO.HLP",
       {"System Identification", "", "The code that identifies the system, for example an asset tag or a name",
        "such as ACCT-PC-04. It is stored in capitals, and software and hardware",
        "records refer to the system by it: give each system a code of its own, as",
        "the form does not refuse one that another system has. Changing it moves the",
        "system's software and hardware records along."}},
      {"PTYPE.HLP",
       {"Program type", "", "In the software form: the program type code of the software, from the",
        "software type table. Leaving the field (forwards, in a new record) opens",
        "the list of the type codes on the code typed, or on the first one when the",
        "field is empty: Enter takes the highlighted code. A code that no type code",
        "begins with opens no list; the form asks \"Not on file. Add it?\" instead,",
        "and Yes opens the type form with the code filled in. Esc in the list keeps",
        "a code that is on file as typed and offers any other for adding.", "",
        "In the software type table's own form: the code itself, as software",
        "records will carry it. Give each type a code of its own; it is stored as",
        "typed, and looked up without regard to capitals."}},
      {"VENDOR.HLP",
       {"Vendor", "", "The code of the vendor, from the vendor table. Leaving the field (forwards,",
        "in a new record) opens the vendor list on the code typed, or on the first",
        "vendor when the field is empty: Enter takes the highlighted vendor. A code",
        "that no vendor code begins with opens no list; the form asks \"Not on file.",
        "Add it?\" instead, and Yes opens the vendor's form with the code filled in.",
        "Esc in the list keeps a code that is on file as typed and offers any other", "for adding.", "",
        "In the vendor table's own form this is the code itself. It must not be",
        "empty, and no other vendor may have it in any mix of capitals; this form", "opens no list."}},
      {"DTYPE.HLP",
       {"Device type", "", "In the hardware form: the device type code, from the hardware type table.",
        "Leaving the field (forwards, in a new record) opens the list of the type",
        "codes on the code typed, or on the first one when the field is empty: Enter",
        "takes the highlighted code. A code that no type code begins with opens no",
        "list; the form asks \"Not on file. Add it?\" instead, and Yes opens the type",
        "form with the code filled in. Esc in the list keeps a code that is on file",
        "as typed and offers any other for adding.", "",
        "In the hardware type table's own form: the code itself, as hardware",
        "records will carry it. Give each type a code of its own; it is stored as",
        "typed, and looked up without regard to capitals."}},
      {"MFGR.HLP",
       {"Manufacturer", "", "The maker of the device, in your own words, for example \"Hewlett Packard\".",
        "The field is free text: it is not looked up in the vendor table, and",
        "nothing is checked. The vendor the device was bought from is the field", "above it."}},
      {"PCNO.HLP",
       {"Printer identification", "", "A short code for the printer configuration, stored in capitals. Give each",
        "configuration a code of its own: Set Printer does not refuse one that",
        "another configuration has (the report generator's printer form does). In",
        "the options (F6) it names the configuration whose codes the software and",
        "hardware lists send: type it, or leave the field empty for a list."}},
      {"PRNTERN.HLP",
       {"Network printer number", "", "0 for the printer attached to this computer, 1 to 8 for a network printer",
        "queue, 9 for the screen: the report generator's reports printed through the",
        "configuration are then shown on the screen (see Browse on Screen)."}},
      {"PRNRESET.HLP",
       {"Reset sequence", "", "The codes sent to the printer when a report is finished, to reset it for",
        "whatever prints next. Write a control character as a backslash and three",
        "digits: \\027 is Escape, so \\027E is the reset of many laser printers."}},
      {"Z_NAME.HLP",
       {"Your name", "", "Your name, kept in the options. No report prints it: the report generator's",
        "titles carry the name registered when the program was first started."}},
  };
  // Read once for all the texts below; its values have lost their trailing blanks, so the last
  // line of an expected text must not end in one.
  const auto texts = tableOf("kovahelp", "ID", "HSCREEN");
  for (const Golden& g : goldens) {
    std::string want;
    // The separator goes before each line but the first, so the text does not end in CR LF: the
    // lines "A", "" and "B" become A, CR LF, CR LF, B.
    for (std::size_t i = 0; i < g.lines.size(); ++i) want += (i ? "\r\n" : "") + g.lines[i];
    auto it = texts.find(g.id);
    // A missing text ends the test, and the texts after it are not compared in that run; a text
    // that merely differs is reported below and the loop goes on.
    ASSERT_NE(it, texts.end()) << g.id;
    // Compares byte for byte, so the indentation, the blanks inside a line and the places where
    // lines break count as much as the words.
    EXPECT_EQ(it->second, want) << g.id;
  }
}

// The lines above a form's topic page say how the form moves: PgDn leads to the Accept
// question, it does not write the record by itself.
TEST(ShippedHelp, FormTopicsSayWherePgDnLeads) {
  // Takes HELPSCR, the memo kept in the topic itself, and not the help text that HELPFILE points
  // to.
  const auto screens = tableOf("kovaht", "HELPPROC", "HELPSCR");
  // The first entry is spelled out as std::pair because the type of the list is deduced from it;
  // the plain braces after it are then converted to that type.
  for (const auto& [proc, form] :
       {std::pair{"ESYSTEM", "system"}, {"ESOFTWRE", "software"}, {"EHARDWRE", "hardware"}}) {
    auto it = screens.find(proc);
    ASSERT_NE(it, screens.end()) << proc;
    // For ESYSTEM this gives "The system form: Enter or the arrows go from field to field, PgDn to
    // Accept."
    const std::string first =
        std::string("The ") + form + " form: Enter or the arrows go from field to field, PgDn to Accept.";
    // Only the part before the first CR is compared, so the lines below it may change freely. A
    // memo without a CR is compared whole, since substr then gets npos as its length.
    EXPECT_EQ(it->second.substr(0, it->second.find('\r')), first) << proc;
  }
}

// Walks the manual from one CR to the next and checks each line on the way. Every line, the last
// one too, must end in CR LF.
TEST(ShippedHelp, TheManualHasShortCrLfLinesAndPages) {
  const std::string manual = readWhole(kBuilt / "MANUAL.TXT");
  // Has to come before the loop: an empty manual would pass through it without a single check.
  ASSERT_GT(manual.size(), 10'000u);
  // Each form feed starts a new page, so at least 11 of them are asked for. The bound has no u
  // because std::count returns a signed number.
  EXPECT_GT(std::count(manual.begin(), manual.end(), '\f'), 10);
  std::size_t at = 0;
  // At the top of each round, at is the start of a line. The loop ends normally when the last CR
  // LF is also the end of the file, which makes at equal to the size.
  while (at < manual.size()) {
    const std::size_t cr = manual.find('\r', at);
    // Must stop the test, as cr is used as an index next and npos is none.
    ASSERT_NE(cr, std::string::npos) << "a last line without CR LF";
    // Also holds when the CR is the very last byte: indexing a std::string at its size gives a
    // zero character, which is not a line feed, so the test stops here and at never passes the
    // end.
    ASSERT_EQ(manual[cr + 1], '\n');
    std::string line = manual.substr(at, cr - at);
    // A form feed takes up no column on the page, so it is removed before the length is measured;
    // a line of 80 characters after a page break is still allowed.
    std::erase(line, '\f');
    EXPECT_LE(line.size(), 80u) << line;
    // Catches a line feed without a CR before it. The search above goes by CR alone, so "abc", LF,
    // "def", CR LF arrives here as one line with the LF inside.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Steps over both the CR and the LF to the start of the next line.
    at = cr + 2;
  }
}

}  // namespace
}  // namespace kv::help
