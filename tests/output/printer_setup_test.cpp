// The printer configuration editors and the System Parameters screen on a headless inventory:
// their layout, the output file field, adding with a given identifier, the duplicate check of
// the generator's editor only, its answer after a failed write, a change without changes, the
// generator's form drawn again, and the printer lookup of F6 with its offer to add a
// configuration that is not on file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "output/options_screen.h"
#include "output/setprn.h"
#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/edit_copies.h"
#include "screen/settings.h"
#include "store/file_access.h"
#include "support/data_fixture.h"
#include "support/failing_writes.h"
#include "support/form_golden.h"

namespace kv::test {
namespace {

using values::Value;

std::vector<std::string> rowsOf(DataFixture& f, const std::string& table, const std::vector<std::string>& fields) {
  store::closeAllTables();
  return f.rows(table, fields);
}

// prnlist at the top level on the configuration id.
void standOn(const std::string& id) {
  store::ZOF("prnlist", {"prnlist0"});
  table::WorkArea* a = store::area("prnlist");
  ASSERT_TRUE(a && a->seek(id) && a->found()) << id;
}

const std::vector<std::string> kDefaults = {"CIT|0|", "HP|0|", "IBM|0|", "OTC|0|"};

TEST(SetPrinterEditor, LayoutWithTheOutputFileOnRow11) {
  DataFixture f;
  ASSERT_NO_FATAL_FAILURE(standOn("HP"));
  {
    store::ZOF("prnlist");
    ASSERT_TRUE(store::currentArea()->put("prnreset", Value(std::string(50, 'R'))));
    ASSERT_TRUE(store::currentArea()->write());
  }
  EXPECT_FALSE(f.runScreen([] { output::ESETPRN(maint::EditMode::Change); }));  // waits in the field pick
  // The editor against its golden: the output file on row 11 below the reset string, which
  // shows its first 45 characters up to the frame.
  EXPECT_EQ(drawnForm(f, 4, 3, 17, 76), R"(
┌────────────────────────────────────────────────────────────────────────┐
│                  Printer setup/Configuration Utility                   │
├────────────────────────────────────────────────────────────────────────┤
│  ══ Configuration ID..... HP                                           │
│     Printer Description.. Hewlett Packard Laser Jet II                 │
│     Network Printer No... 0        Browse on Screen..... N             │
│     Reset String......... RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR│
│     Output File..........                                              │
│                         Setup string                        Width  Len │
│        --------------------------------------------------   -----  --- │
│Level 1 \027&l0O\027(0U\027(s0p10h10v0sb0T                     80    55 │
│Level 2 \027&l0O\027(0U\027(s0p16.66h8.5v0s0b0T\027&17.68C    130    55 │
│level 3 \027&l1O\027(8U\027(s0p16.66h8.5v0s0b0T\027&17.68C    170    40 │
└────────────────────────────────────────────────────────────────────────┘
)");
  const screen::Settings& s = f.sh.screen.settings;
  EXPECT_EQ(f.attr(7, 9), screen::attrOf(s.text(screen::slot::MessageColour)));
}

TEST(SetPrinterEditor, AddsWithTheGivenIdAndStoresDuplicatesAndTheOutputFile) {
  DataFixture f;
  std::filesystem::create_directory("reports");
  // Adding: the id comes pre-filled; the name, then PgDn to the end and Accept.
  f.keys().press(key::Enter).type("Office laser").press(key::PgDn).press('A');
  bool ran = false;
  ASSERT_TRUE(f.runScreen([&] { ran = output::ESETPRN(maint::EditMode::Add, std::string("LZ")); }));
  EXPECT_TRUE(ran);
  // Changing: the output file (the sixth marker, on row 11) to a missing folder is refused, then
  // accepted.
  ASSERT_NO_FATAL_FAILURE(standOn("LZ"));
  for (int i = 0; i < 5; ++i) f.keys().press(key::Down);
  f.keys().press(key::Enter).type("nowhere/out.pdf").press(key::Enter);
  f.keys().type("reports/out.pdf").press(key::Enter).press(key::Esc).press('A');
  ASSERT_TRUE(f.runScreen([] { output::ESETPRN(maint::EditMode::Change); }));
  EXPECT_TRUE(f.saw("Cannot write the output file nowhere/out.pdf: nowhere/ does not exist"));
  // A second "HP" is stored: only the generator's editor checks.
  f.keys().type("HP").press(key::PgDn).press('A');
  ASSERT_TRUE(f.runScreen([] { output::ESETPRN(maint::EditMode::Add); }));
  EXPECT_EQ(rowsOf(f, "prnlist", {"pcno", "prnname", "outfile"}),
            (std::vector<std::string>{"HP|Hewlett Packard Laser Jet II|", "CIT|Citizen MSP-10/20|",
                                      "OTC|Output Technologies|", "IBM|IBM Proprinter|",
                                      "LZ|Office laser|reports/out.pdf", "HP||"}));
}

// The prompt of the browse flag fits the message line, "(Y/N)" included, in both editors.
TEST(SetPrinterEditor, TheBrowseFlagPromptFitsTheMessageLine) {
  const std::string prompt = "Show screen reports (printer 9) in the viewer, to scroll through? (Y/N)";
  for (bool generator : {false, true}) {
    SCOPED_TRACE(generator ? "generator" : "Set Printer");
    DataFixture f;
    // Id, description and printer number, then the flag's prompt waits; Esc there cancels.
    f.keys().type("PRM").press(key::Enter).press(key::Enter).press('0');
    f.keys().press(key::Esc).press(key::Esc).press('C').press(key::Esc);
    (void)f.runScreen([&] {
      if (generator) (void)output::FUNPRNLIST(true);
      else (void)output::ESETPRN(maint::EditMode::Add);
    });
    EXPECT_TRUE(f.saw("  " + prompt)) << "the prompt is cut";
  }
}

// Every station's runs use a configuration, so its output file is a name inside the data folder:
// an absolute path or one through ".." is refused with the reason, and a name below the folder is
// stored.
TEST(SetPrinterEditor, TheOutputFileIsANameInsideTheDataFolder) {
  DataFixture f;
  std::filesystem::create_directory("reports");
  ASSERT_NO_FATAL_FAILURE(standOn("IBM"));
  const std::string outside = f.sh.folder.path().string() + "/abs.txt";
  for (int i = 0; i < 5; ++i) f.keys().press(key::Down);  // the output file, the sixth marker
  f.keys().press(key::Enter);
  for (const std::string& name : {outside, std::string("../up.txt"), std::string("reports/../../up.txt")})
    f.keys().type(name).press(key::Enter);
  f.keys().type("reports/in.txt").press(key::Enter).press(key::Esc).press('A');
  ASSERT_TRUE(f.runScreen([] { output::ESETPRN(maint::EditMode::Change); }));
  // The message box wraps the reason onto a second line.
  EXPECT_TRUE(f.saw("Cannot use the output file: " + outside + " is not"));
  EXPECT_TRUE(f.saw("a name inside the data folder (it is an absolute path)"));
  EXPECT_TRUE(f.saw("Cannot use the output file: ../up.txt is not a name"));
  EXPECT_TRUE(f.saw("Cannot use the output file: reports/../../up.txt is not a"));
  EXPECT_TRUE(f.saw("inside the data folder (it has \"..\" in it)"));
  const std::vector<std::string> rows = rowsOf(f, "prnlist", {"pcno", "outfile"});
  EXPECT_NE(std::find(rows.begin(), rows.end(), "IBM|reports/in.txt"), rows.end());
}

// Deleting a configuration that stored reports print through asks a question that says so; No
// keeps it. One that no report uses gets the usual question.
TEST(SetPrinter, DeletingAConfigurationStoredReportsUseWarnsFirst) {
  DataFixture f;
  for (const char* title : {"Costs", "Warranties"})
    f.add("apireps", {{{"program", Value("KOVA")},
                       {"filename", Value("softwre")},
                       {"title", Value(title)},
                       {"identity", Value(std::string("2026010112:00:0") + title[0])},
                       {"pcno", Value("hp")}}});
  // The list in identifier order: CIT, HP, IBM, OTC.
  f.keys().press(key::Down).press(key::Del).press('N');  // HP, used: kept
  f.keys().press(key::Del).press('Y');                   // HP again: deleted
  f.keys().press(key::Del).press('Y');                   // the one before it (CIT), unused
  f.keys().press(key::Esc);
  ASSERT_TRUE(f.runScreen([] { output::SETPRN(); }));
  EXPECT_TRUE(f.saw("2 stored reports print through HP. Delete it anyway?"));
  EXPECT_TRUE(f.saw("O.K. to delete?"));
  EXPECT_EQ(rowsOf(f, "prnlist", {"pcno"}), (std::vector<std::string>{"OTC", "IBM"}));
}

TEST(SetPrinterEditor, ChangeWithoutChangesAsksNothing) {
  DataFixture f;
  ASSERT_NO_FATAL_FAILURE(standOn("IBM"));
  f.keys().press(key::Enter).press(key::Enter).press(key::Esc);
  ASSERT_TRUE(f.runScreen([] { output::ESETPRN(maint::EditMode::Change); }));
  EXPECT_FALSE(f.saw("Re-Try"));
}

TEST(GeneratorEditor, RefusesAnIdOnFileAndShowsTheWholeResetString) {
  DataFixture f;
  f.keys().type("hp").press(key::Enter);  // refused, back to the id
  // A full id field is left by itself.
  f.keys().type("NEW").type("New one").press(key::PgDn).press('A');
  bool written = false;
  ASSERT_TRUE(f.runScreen([&] { written = output::FUNPRNLIST(true, Value(true)); }));
  EXPECT_TRUE(written);
  EXPECT_TRUE(f.saw("HP Already on File. Please Re-Enter"));
  EXPECT_TRUE(f.saw("Level 3"));
  EXPECT_TRUE(f.saw("Reset String.......:"));
  EXPECT_EQ(rowsOf(f, "prnlist", {"pcno", "prnname"}).back(), "NEW|New one");

  // Changing to another configuration's id puts the old one back.
  ASSERT_NO_FATAL_FAILURE(standOn("CIT"));
  f.keys().press(key::Enter).type("IBM").press(key::Esc);
  ASSERT_TRUE(f.runScreen([&] { written = output::FUNPRNLIST(false); }));
  EXPECT_FALSE(written);
  EXPECT_TRUE(f.saw("IBM Already on File. Please Re-Enter"));
  EXPECT_EQ(rowsOf(f, "prnlist", {"pcno"})[1], "CIT");
}

// The report generator is told that a configuration was written only when it is on file: a
// write that fails at any step of the add is no written configuration.
TEST(GeneratorEditor, SaysWrittenOnlyWhenTheConfigurationIsOnFile) {
  const int failedRuns = eachFailingWrite(40, [](DataFixture& f, const FaultFileSystem&) {
    f.keys().type("NEW").type("New one").press(key::PgDn).press('A');
    bool written = false;
    if (!f.runScreen([&] { written = output::FUNPRNLIST(true); })) return;  // failed before the form
    const std::vector<std::string> ids = rowsOf(f, "prnlist", {"pcno"});
    EXPECT_EQ(written, std::find(ids.begin(), ids.end(), "NEW") != ids.end());
  });
  EXPECT_GT(failedRuns, 0);  // the add did go through the faulty file system
}

// The generator's editor stores the same configurations: the same names are refused there.
TEST(GeneratorEditor, TheOutputFileIsANameInsideTheDataFolder) {
  DataFixture f;
  std::filesystem::create_directory("reports");
  ASSERT_NO_FATAL_FAILURE(standOn("IBM"));
  for (int i = 0; i < 5; ++i) f.keys().press(key::Down);  // the output file, the sixth marker
  f.keys().press(key::Enter);
  f.keys().type("../up.txt").press(key::Enter).type("reports/gen.txt").press(key::Enter).press(key::Esc).press('A');
  bool written = false;
  ASSERT_TRUE(f.runScreen([&] { written = output::FUNPRNLIST(false); }));
  EXPECT_TRUE(written);
  EXPECT_TRUE(f.saw("Cannot use the output file: ../up.txt is not a name"));
  const std::vector<std::string> rows = rowsOf(f, "prnlist", {"pcno", "outfile"});
  EXPECT_NE(std::find(rows.begin(), rows.end(), "IBM|reports/gen.txt"), rows.end());
}

TEST(GeneratorEditor, SprnscDrawsTheFormAgainFromTheCopies) {
  DataFixture f;
  screen::EditCopies edit;
  edit.set("PCNO", Value("HP "));
  edit.set("PRNRESET", Value(std::string(50, 'R')));
  edit.set("PRNW1", Value(80));
  edit.set("OUTFILE", Value("reports/out.pdf"));
  EXPECT_EQ(output::SPRNSC(edit), 1);
  EXPECT_EQ(f.text(7, 6, 24), "Configuration ID...: HP ");
  EXPECT_EQ(f.text(10, 27, 50), std::string(50, 'R'));  // no scrolling field here: all of it
  EXPECT_EQ(f.text(11, 6, 36), "Output File........: reports/out.pdf");
  EXPECT_EQ(f.text(14, 67, 3), " 80");
  EXPECT_EQ(f.text(16, 2, 7), "Level 3");
}

TEST(SystemParameters, UnknownPrinterIsAddedThenPickedAndCopied) {
  DataFixture f;
  // Field 5 (printer id): "ZZ" is not on file; Yes adds it in the editor, pre-filled.
  f.keys().press(key::Down).press(key::Down).press(key::Down).press(key::Down).press(key::Enter);
  f.keys().type("ZZ").press(key::Enter).press('Y');
  f.keys().press(key::Enter).type("Zebra").press(key::Enter).press('9').press(key::Enter);  // browse flag kept
  f.keys().type("\\027Q").press(key::Enter).press(key::Enter);  // the reset string; no output file
  f.keys().type("\\027L").press(key::PgDn).press('A');
  // The options record keeps its printer until one is picked: pick ZZ now.
  f.keys().press(key::Enter).type("ZZ").press(key::Enter);
  f.keys().press(key::Esc).press('A');
  ASSERT_TRUE(f.runScreen([] { output::OPTION(); }));
  EXPECT_TRUE(f.saw("Not on file. Add it?"));
  EXPECT_TRUE(f.saw("Configuration ID..... ZZ"));
  EXPECT_TRUE(f.saw("System Parameters"));
  EXPECT_EQ(rowsOf(f, "prnlist", {"pcno", "prnname", "printern"}).back(), "ZZ|Zebra|9");
  EXPECT_EQ(rowsOf(f, "options", {"pcno", "prnname", "prnreset", "prnlev1"}),
            (std::vector<std::string>{"ZZ|Zebra|\\027Q|\\027L"}));
}

// F6 in the middle of "Set Printer": a configuration typed in small letters at the printer id
// and added on the spot is stored as the editor shows it, in capitals, and the list behind
// shows it as soon as F6 is done.
TEST(SystemParameters, AConfigurationAddedAtF6IsStoredInCapitalsAndListedAtOnce) {
  DataFixture f;
  screen::SETKEY(key::F6, [](const std::string&, int, const std::string&) { output::OPTION(); });
  f.keys().press(key::F6);
  f.keys().press(key::Down).press(key::Down).press(key::Down).press(key::Down).press(key::Enter);
  f.keys().type("lsr").press(key::Enter).press('Y');
  f.keys().press(key::Enter).type("Laser").press(key::Enter).press('0').press(key::Enter);
  f.keys().press(key::Enter).press(key::Enter).press(key::PgDn).press('A');
  f.keys().press(key::Esc).press('C');  // System Parameters: nothing kept
  f.keys().after(1).press(key::Esc);    // leaves the list, once it is shown again
  std::vector<std::string> listed;
  f.sh.terminal.onPresent = [&](const platform::ScreenBuffer& b) {
    if (f.keys().keysLeft() != 1) return;  // the list, back from F6, waits for the last Esc
    listed.clear();
    for (int r = 0; r < 25; ++r) listed.push_back(b.rowText(r));
  };
  ASSERT_TRUE(f.runScreen([] { output::SETPRN(); }));
  screen::SETKEY(key::F6, {});
  EXPECT_TRUE(f.saw("Configuration ID..... LSR"));
  const std::vector<std::string> rows = rowsOf(f, "prnlist", {"pcno", "prnname"});
  EXPECT_NE(std::find(rows.begin(), rows.end(), "LSR|Laser"), rows.end());
  EXPECT_EQ(std::find(rows.begin(), rows.end(), "lsr|Laser"), rows.end());
  EXPECT_TRUE(std::any_of(
      listed.begin(), listed.end(),
      [](const std::string& r) { return r.find("LSR") != std::string::npos && r.find("Laser") != std::string::npos; }))
      << "the list does not show the new configuration:\n"
      << [&] {
           std::string s;
           for (auto& r : listed) s += r + "\n";
           return s;
         }();
}

TEST(SystemParameters, PutsBackTheScreenAndCursorItInterrupted) {
  DataFixture f;
  screen::say(23, 0, "the form's prompt");
  screen::setCursor(8, 31);
  const std::string before = f.sh.screen.console.screen().save(0, 0, 24, 79);
  f.keys().type("Q").press(key::Esc);  // the field pick's Esc: nothing changed, nothing asked
  ASSERT_TRUE(f.runScreen([] { output::OPTION(); }));
  EXPECT_FALSE(f.saw("Re-Try"));
  EXPECT_EQ(f.sh.screen.console.screen().save(0, 0, 24, 79), before);
  EXPECT_EQ(f.sh.screen.console.screen().cursorRow(), 8);
  EXPECT_EQ(f.sh.screen.console.screen().cursorCol(), 31);
  EXPECT_EQ(f.sh.screen.settings.text(screen::slot::HelpContext), "");
}

TEST(SystemParameters, VoptionsLoadsAndSoptionDrawsTheRecord) {
  DataFixture f;
  store::ZOF("options");
  table::WorkArea* options = store::currentArea();
  ASSERT_TRUE(options && options->goTo(1));
  ASSERT_TRUE(options->put("z_name", Value("Acme")) && options->write());
  screen::EditCopies edit, asRead;
  output::VOPTIONS(edit, asRead);
  ASSERT_TRUE(edit.find("Z_NAME") && asRead.find("Z_NAME"));
  EXPECT_EQ(screen::trimRight(edit.find("Z_NAME")->text()), "Acme");
  EXPECT_EQ(screen::trimRight(asRead.find("Z_NAME")->text()), "Acme");

  const int window = output::SOPTION(false, edit);
  EXPECT_GT(window, 0);
  EXPECT_EQ(f.text(4, 31, 17), "System Parameters");
  EXPECT_EQ(f.text(6, 7, 18), "Name........  Acme");
  EXPECT_EQ(f.text(10, 5, 2), "\xC7\xC4");
  edit.set("Z_NAME", Value("Zed "));
  EXPECT_EQ(output::SOPTION(true, edit, window), window);  // the same window, drawn again
  EXPECT_EQ(f.text(6, 21, 4), "Zed ");
}

TEST(SystemParameters, LockedRecordShowsNoScreen) {
  TwoStations f;
  table::WorkArea* theirs = f.other.open("options");
  ASSERT_TRUE(theirs && theirs->goTop() && theirs->lockRecord());
  f.keys().type("x");
  ASSERT_TRUE(f.runScreen([] { output::OPTION(); }));
  EXPECT_FALSE(f.saw("System Parameters"));
}

}  // namespace
}  // namespace kv::test
