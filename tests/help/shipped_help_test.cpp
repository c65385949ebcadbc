// The help data built beside the program: every help id the program waits with has a text,
// every screen a topic whose page has a text, and the manual keeps its layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "platform/file.h"
#include "screen/draw.h"
#include "support/file_bytes.h"
#include "table/engine.h"

namespace kv::help {
namespace {

using kv::test::readWhole;

const std::filesystem::path kBuilt = std::filesystem::path(KOVASTO_BINARY).parent_path();
const std::filesystem::path kSources = std::filesystem::path(KOVASTO_SOURCE_DIR) / "src";

// Every match of the pattern's first group in the program's sources.
std::set<std::string> inSources(const std::regex& pattern) {
  std::set<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(kSources)) {
    if (!e.is_regular_file()) continue;
    const std::string text = readWhole(e.path());
    for (auto m = std::sregex_iterator(text.begin(), text.end(), pattern); m != std::sregex_iterator(); ++m)
      found.insert((*m)[1]);
  }
  return found;
}

// The trimmed values of two fields of every record of a built table.
std::map<std::string, std::string> tableOf(const std::string& name, const char* key, const char* value) {
  table::Engine e(platform::posixFileSystem());
  table::WorkArea* a = nullptr;
  const table::Status s = e.open((kBuilt / name).string(), {}, &a);
  EXPECT_TRUE(s) << s.message();
  std::map<std::string, std::string> out;
  if (!s) return out;
  for (table::Status m = a->goTop(); m && !a->eof(); m = a->skip(1))
    out[screen::trimRight(a->value(key).text())] = screen::trimRight(a->value(value).text());
  return out;
}

TEST(ShippedHelp, TablesAreBuiltInSmallLetters) {
  for (const char* name : {"kovahelp.dbf", "kovahelp.dbt", "kovaht.dbf", "kovaht.dbt"})
    EXPECT_TRUE(std::filesystem::is_regular_file(kBuilt / name)) << name;
}

TEST(ShippedHelp, EveryHelpIdTheProgramWaitsWithHasAText) {
  std::set<std::string> ids = inSources(std::regex("\"([A-Z0-9_]+\\.(HLP|LIB))\""));
  ids.insert("NO HELP HERE");
  // The printer and options forms' ids, for the screens built with the printing routines.
  for (const char* id : {"PCNO.HLP", "PRNNAME.HLP", "PRNTERN.HLP", "PRNRESET.HLP", "PRNLEV1.HLP", "PRNW1.HLP",
                         "PRNLEN1.HLP", "PRNLEV2.HLP", "PRNW2.HLP", "PRNLEN2.HLP", "PRNLEV3.HLP", "PRNW3.HLP",
                         "PRNLEN3.HLP", "Z_NAME.HLP", "Z_ADDR.HLP", "Z_CITY.HLP", "Z_PHONE.HLP", "OPTIONS.HLP"})
    ids.insert(id);
  ASSERT_GT(ids.size(), 60u);
  const auto texts = tableOf("kovahelp", "ID", "HSCREEN");
  for (const std::string& id : ids) {
    auto it = texts.find(id);
    ASSERT_NE(it, texts.end()) << id << " has no help text";
    EXPECT_GT(it->second.size(), 20u) << id;
  }
}

TEST(ShippedHelp, EveryScreenHasATopicWithAPage) {
  std::set<std::string> screens = inSources(std::regex("OwnerScope owner\\(\"([A-Z]+)\"\\)"));
  for (const std::string& s : inSources(std::regex("\\.(?:browse|editor) = \"([A-Z]+)\""))) screens.insert(s);
  for (const std::string& s : inSources(std::regex("\"[a-z]+\", \"[a-z0-9]+\", \"[A-Z]+\", \"([A-Z]+)\", \"([A-Z]+)\"")))
    screens.insert(s);
  for (const char* s : {"KOVA", "ETYPES", "EHTYPE", "FSORT", "ZCOLOR", "MAN", "AD_HTOP", "OPTION", "SETPRN", "PRNLIST"})
    screens.insert(s);
  const auto topics = tableOf("kovaht", "HELPPROC", "HELPFILE");
  const auto texts = tableOf("kovahelp", "ID", "HSCREEN");
  for (const std::string& s : screens) {
    auto it = topics.find(s);
    ASSERT_NE(it, topics.end()) << s << " has no topic";
    EXPECT_TRUE(texts.count(it->second)) << s << ": its topic's help id " << it->second << " has no text";
  }
}

// The shipped texts that say what their screens do, word for word, lines joined by CR LF.
TEST(ShippedHelp, TextsSayWhatTheirScreensDo) {
  struct Golden {
    const char* id;
    std::vector<std::string> lines;
  } const goldens[] = {
      {"NO HELP HERE",
       {"Sorry, no help at this point.", "",
        "Press Esc to go back to where you were. F2 opens the help topics, a list of",
        "every screen of the program with a page about each; the manual (Manual, View/",
        "Print Manual) describes the whole program."}},
      {"PRNRESET.HLP",
       {"Reset sequence", "", "The codes sent to the printer when a report is finished, to reset it for",
        "whatever prints next. Write a control character as a backslash and three",
        "digits: \\027 is Escape, so \\027E is the reset of many laser printers."}},
      {"MFGR.HLP",
       {"Manufacturer", "", "The maker of the device, in your own words, for example \"Hewlett Packard\".",
        "The field is free text: it is not looked up in the vendor table, and",
        "nothing is checked. The vendor the device was bought from is the field", "above it."}},
      {"PTYPE.HLP",
       {"Program type", "", "In the software form: the program type code of the software, from the",
        "software type table. Type the code, or press Enter on an empty field for a",
        "list. A code that is not in the table can be added on the spot: answer Yes",
        "to \"Not on file. Add it?\".", "",
        "In the software type table's own form: the code itself, as software",
        "records will carry it. Give each type a code of its own; it is stored as",
        "typed, and looked up without regard to capitals."}},
      {"DTYPE.HLP",
       {"Device type", "", "In the hardware form: the device type code, from the hardware type table.",
        "Type the code, or press Enter on an empty field for a list. A code that is",
        "not in the table can be added on the spot: answer Yes to \"Not on file. Add", "it?\".", "",
        "In the hardware type table's own form: the code itself, as hardware",
        "records will carry it. Give each type a code of its own; it is stored as",
        "typed, and looked up without regard to capitals."}},
      {"FREEFILE.HLP",
       {"List of Files", "", "The tables you can make reports of, one a line. Up, Down, PgUp and PgDn",
        "move the highlight; typing the beginning of a title searches for it. Enter",
        "opens the list of the reports of the highlighted file. Esc leaves the", "report generator."}},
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
  };
  const auto texts = tableOf("kovahelp", "ID", "HSCREEN");
  for (const Golden& g : goldens) {
    std::string want;
    for (std::size_t i = 0; i < g.lines.size(); ++i) want += (i ? "\r\n" : "") + g.lines[i];
    auto it = texts.find(g.id);
    ASSERT_NE(it, texts.end()) << g.id;
    EXPECT_EQ(it->second, want) << g.id;
  }
}

TEST(ShippedHelp, TheManualHasShortCrLfLinesAndPages) {
  const std::string manual = readWhole(kBuilt / "MANUAL.TXT");
  ASSERT_GT(manual.size(), 10'000u);
  EXPECT_GT(std::count(manual.begin(), manual.end(), '\f'), 10);
  std::size_t at = 0;
  while (at < manual.size()) {
    const std::size_t cr = manual.find('\r', at);
    ASSERT_NE(cr, std::string::npos) << "a last line without CR LF";
    ASSERT_EQ(manual[cr + 1], '\n');
    std::string line = manual.substr(at, cr - at);
    std::erase(line, '\f');
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    at = cr + 2;
  }
}

}  // namespace
}  // namespace kv::help
