/*
 * Runs the program's start-up against a ShellFixture with scripted keys, then checks the screen,
 * settings, files and tones it leaves. Configuration, environment, hooks and keys must be set
 * before run(), which gives false when the keys run out while the program still waits and true
 * when it ended by itself. The createFiles hook is called after the start-up clean-up, so tests
 * use it to see or make files at that moment. Station names are also checked directly, without a
 * run.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/settings.h"
#include "shell/program_entry.h"
#include "shell/start_up.h"
#include "shell/zcolor.h"
#include "store/data_path.h"
#include "store/store_runtime.h"
#include "store/work_files.h"
#include "support/shell_fixture.h"

namespace kv::shell {
namespace {

using test::ShellFixture;
namespace slot = screen::slot;

// The owner as the configuration file stores it: 12 characters filled up with blanks to 30. The
// colour code follows at offset 30, so the padding must stay exact.
const std::string kOwner30 = "ACME Widgets                  ";

TEST(FirstStart, ShowsTheInstallationDialog) {
  ShellFixture f;
  EXPECT_FALSE(f.run());         // waits in the name field
  EXPECT_EQ(f.ch(10, 8), 0xD6);  // style 4: single top, double sides
  EXPECT_EQ(f.ch(14, 70), 0xBD);
  EXPECT_EQ(f.text(11, 30, 20), "Initial Installation");
  EXPECT_EQ(f.text(13, 10, 16), "Registered User:");
  const std::uint8_t message = screen::attrOf(screen::ZWINSTATIC(slot::MessageColour).text());
  EXPECT_EQ(f.attr(11, 30), message);
  EXPECT_EQ(f.attr(13, 10), message);
  EXPECT_NE(f.row(23).find("Enter Name to be PERMANENTLY imbedded in all report titles"), std::string::npos);
  EXPECT_EQ(f.screen.console.screen().cursorRow(), 13);
  EXPECT_EQ(f.screen.console.screen().cursorCol(), 27);
}

TEST(FirstStart, RequiresANameAndWritesTheConfiguration) {
  ShellFixture f;
  f.keys.press(key::Enter);                       // blank name: refused
  f.keys.type("ACME Widgets").press(key::Enter);  // accepted
  // Keys typed once the menu shows (Esc presses already waiting when it starts are dropped).
  f.keys.after(100).press(key::Esc).press(key::Esc).press(key::Enter);  // leave, Exit? Yes
  EXPECT_TRUE(f.run());
  EXPECT_TRUE(f.terminal.saw("Must Enter A Company Name"));
  const std::vector<platform::Tone> errorTones{{1000, 1}, {1500, 1}, {1000, 1}};
  // The refusal comes before the menu, so its tones are first and later ones are not compared. On
  // a shorter list begin() + 3 would be out of range.
  ASSERT_GE(f.sound.played.size(), 3u);
  EXPECT_EQ(std::vector<platform::Tone>(f.sound.played.begin(), f.sound.played.begin() + 3), errorTones);
  EXPECT_EQ(f.readFile("KOVA.CNF"), kOwner30 + "3;0>1<Y\x1A");
  // 30 for the owner, 7 for the colour code and 1 for the closing 0x1A.
  EXPECT_EQ(f.readFile("KOVA.CNF").size(), 38u);
  EXPECT_EQ(screen::ZWINSTATIC(slot::Owner).text(), kOwner30);
}

// Esc counts as a blank name: the message appears and the field takes the name typed next.
TEST(FirstStart, EscDoesNotLeaveTheNameEmpty) {
  ShellFixture f;
  f.keys.press(key::Esc).type("Zed").press(key::Enter);
  EXPECT_FALSE(f.run());
  EXPECT_TRUE(f.terminal.saw("Must Enter A Company Name"));
  EXPECT_EQ(f.readFile("KOVA.CNF").substr(0, 4), "Zed ");
}

// Each row is a whole configuration file. With a usable code the file stays byte for byte as it
// was, even without a closing 0x1A; an unusable one is replaced by 3;0>1<Y at offsets 30 to 36,
// and a message says so.
TEST(Configuration, IsReadWholeAndAppliesItsColourCode) {
  struct Case {
    std::string file;
    std::string owner;
    int normalAttr;
    bool exploding;
    std::string after;  // the file after start-up: "" when left as it was
  };
  // Fixed bytes that look random, the same on each run. The byte at i = 195 is 0x1A (195 * 7919 +
  // 13 = 1544218, which leaves 26), so the row also shows that this mark does not end the file:
  // bytes 196 to 199 must survive the rewrite.
  const std::string random200 = [] {
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes += static_cast<char>((i * 7919 + 13) % 256);
    return bytes;
  }();
  // For "Short" the slot keeps the five letters, while the rewritten file fills them up to 30 so
  // that the code lands at its offset. One absent or wrong character is enough to replace all
  // seven.
  const Case cases[] = {
      {kOwner30 + "3;0>1<Y\x1A", kOwner30, 11, true, ""},
      {kOwner30 + "3;0>1<N", kOwner30, 11, false, ""},
      {kOwner30 + "4;0>1<N", kOwner30, 11, false, ""},
      // No colour code, or one that is not colour digits: the standard colours, put into the
      // file in place of the stored code, the owner and what follows the code kept.
      {kOwner30, kOwner30, 11, true, kOwner30 + "3;0>1<Y\x1A"},
      {"Short", "Short", 11, true, "Short                         3;0>1<Y\x1A"},
      {kOwner30 + "3;0>1<", kOwner30, 11, true, kOwner30 + "3;0>1<Y\x1A"},
      {kOwner30 + "3;0>1@Y", kOwner30, 11, true, kOwner30 + "3;0>1<Y\x1A"},
      {random200, random200.substr(0, 30), 11, true,
       random200.substr(0, 30) + "3;0>1<Y" + random200.substr(37) + "\x1A"},
  };
  for (const Case& c : cases) {
    ShellFixture f;
    f.writeConfig(c.file);
    EXPECT_FALSE(f.run());
    const std::string name = ::testing::PrintToString(c.file.substr(0, 40));
    EXPECT_EQ(screen::ZWINSTATIC(slot::Owner).text(), c.owner) << name;
    EXPECT_EQ(screen::ZWINSTATIC(slot::NormalAttr).number(), c.normalAttr) << name;
    EXPECT_EQ(screen::ZWINSTATIC(slot::Exploding).logical(), c.exploding) << name;
    EXPECT_EQ(f.readFile("KOVA.CNF"), c.after.empty() ? c.file : c.after) << name;
    EXPECT_EQ(f.terminal.saw("The stored screen colours could not be used"), !c.after.empty()) << name;
  }
}

// A monochrome screen has fixed colours, but the exploding-windows choice stored in the file is
// the user's: it holds from the start, the colour utility shows it and Enter keeps it.
TEST(Configuration, MonochromeKeepsTheStoredExplodingChoice) {
  for (const char flag : {'N', 'Y'}) {
    ShellFixture f;
    const std::string cnf = kOwner30 + "3;0>1<" + flag + "\x1A";
    f.writeConfig(cnf);
    f.writeFile("system.dbf");  // no file creation at start
    EXPECT_FALSE(f.run("M"));
    EXPECT_EQ(screen::ZWINSTATIC(slot::Exploding).logical(), flag == 'Y') << flag;
    f.keys.press(key::Enter);
    EXPECT_EQ(colourUtility(), std::string("007707") + flag);
    EXPECT_TRUE(f.terminal.saw(std::string("Exploding & Imploding Windows?: ") + flag)) << flag;
    EXPECT_EQ(screen::ZWINSTATIC(slot::Exploding).logical(), flag == 'Y') << flag;
    EXPECT_EQ(f.readFile("KOVA.CNF"), cnf) << flag;
  }
}

// A station number other than 0 wins over both variables, and userName wins over user. Names are
// filled with A to seven characters, cut there and trimmed; dots, slashes, blanks and non-ASCII
// bytes then become underscores, one for each byte.
TEST(Station, NameFromNumberOrUserVariables) {
  struct Case {
    int station;
    std::string userName, user;
    std::string name;
    bool network;
  };
  // The filling comes before the trim: "  bob " becomes "  bob A", then "bob A", then "bob_A".
  // Seven blanks leave no room for an A, so nothing is left and the name falls back to STAT0, with
  // the network still on.
  const Case cases[] = {
      {0, "", "x", "xAAAAAA", true},
      {0, "", "", "STAT0", false},
      {0, "bob", "alice", "bobAAAA", true},
      {0, "  bob ", "", "bob_A", true},        // cut to seven, then trimmed
      {0, "", "Mixed.Case", "Mixed_C", true},  // not upper-cased
      {0, "../../etc", "", "______e", true},
      {0, "a/b c", "", "a_b_cAA", true},
      {0, "o'neil;rm", "", "o_neil_", true},
      {0, "j\xC3\xBCrgen", "", "j__rgen", true},
      {0, "dash-and_under", "", "dash-an", true},
      {0, "   ", "x", "AAAA", true},  // set but blank: the variable still means a network
      {0, "       ", "", "STAT0", true},
      {5, "bob", "", "STAT5AA", true},
      {12, "", "", "STAT12A", true},
      {123, "", "", "STAT123", true},
  };
  for (const Case& c : cases) {
    StationChoice got = chooseStation(c.station, c.userName, c.user);
    EXPECT_EQ(got.name, c.name) << c.userName << "/" << c.user;
    EXPECT_EQ(got.network, c.network) << c.userName << "/" << c.user;
  }
}

// The chosen name reaches the store: workFile(0) is the name in lower case, and workFile(1) to
// workFile(4) add a to d. Shared opening follows the network choice.
TEST(Station, SetsWorkFileNamesAndNetworkMode) {
  {
    ShellFixture f;
    f.env["USER"] = "x";
    f.writeConfigFor("ACME");
    EXPECT_FALSE(f.run());
    EXPECT_EQ(store::stationName(), "xAAAAAA");
    const std::array<std::string, 5> names{"xaaaaaa", "xaaaaaaa", "xaaaaaab", "xaaaaaac", "xaaaaaad"};
    for (int n = 0; n < 5; ++n) EXPECT_EQ(store::workFile(n), names[n]) << n;
    EXPECT_TRUE(screen::ZWINSTATIC(slot::Network).logical());
    EXPECT_TRUE(store::sharedOpening());
  }
  {
    ShellFixture f;
    f.writeConfigFor("ACME");
    EXPECT_FALSE(f.run());
    EXPECT_EQ(store::stationName(), "STAT0");
    const std::array<std::string, 5> names{"stat0", "stat0a", "stat0b", "stat0c", "stat0d"};
    for (int n = 0; n < 5; ++n) EXPECT_EQ(store::workFile(n), names[n]) << n;
    EXPECT_FALSE(screen::ZWINSTATIC(slot::Network).logical());
    EXPECT_FALSE(store::sharedOpening());
  }
}

// Table creation runs when either word is exactly u, in either case, or when system.dbf is absent;
// "update" does not count as the upgrade word.
TEST(CommandLine, UpgradeWordAndMissingSystemTable) {
  struct Case {
    std::string word1, word2;
    bool systemTable;
    bool creationRuns;
  };
  const Case cases[] = {
      {"u", "", true, true},     {"U", "", true, true}, {"update", "", true, false}, {"", "u", true, true},
      {"Mono", "U", true, true}, {"", "", true, false}, {"", "", false, true},       {"m", "", false, true},
  };
  for (const Case& c : cases) {
    ShellFixture f;
    f.writeConfigFor("ACME");
    if (c.systemTable) f.writeFile("system.dbf");
    int runs = 0;
    f.storeCalls.createFiles = [&runs] { ++runs; };
    EXPECT_FALSE(f.run(c.word1, c.word2));
    EXPECT_EQ(runs, c.creationRuns ? 1 : 0) << c.word1 << "," << c.word2;
  }
}

// Here the first letter decides, unlike the upgrade word: Mono and monochrome count, xm does not.
// A terminal without colour needs no word.
TEST(CommandLine, MonochromeWordInEitherPosition) {
  struct Case {
    std::string word1, word2;
    bool colourTerminal;
    bool colour;
  };
  const Case cases[] = {
      {"m", "", true, false}, {"", "Mono", true, false}, {"monochrome", "u", true, false}, {"u", "M", true, false},
      {"", "", true, true},   {"xm", "", true, true},    {"", "", false, false},
  };
  for (const Case& c : cases) {
    ShellFixture f(c.colourTerminal);
    f.writeConfigFor("ACME");
    EXPECT_FALSE(f.run(c.word1, c.word2));
    EXPECT_EQ(screen::ZWINSTATIC(slot::ColourDisplay).logical(), c.colour) << c.word1 << c.word2;
    EXPECT_EQ(screen::ZWINSTATIC(slot::Shadows).logical(), c.colour) << c.word1 << c.word2;
  }
}

// Slot values after start-up with the default colour code.
TEST(Settings, AfterStartUp) {
  struct Expect {
    int slot;
    values::Value colour, mono;
  };
  // The attribute slots hold a foreground plus 16 times a background: GR+/B is 14 + 16 * 1 = 30,
  // and N/W is 0 + 16 * 7 = 112.
  const Expect table[] = {
      {slot::Shadows, true, false},
      {slot::Exploding, true, true},
      {slot::FrameColour, "BG/N", "W/N"},
      {slot::StandardColour, "BG+/N,GR+/B", "W+/N,N/W"},
      {slot::ColourDisplay, true, false},
      {slot::InactiveAttr, 19, 7},
      {slot::MessageColour, "R+/N", "W/N"},
      {slot::NormalAttr, 11, 15},
      {slot::HighlightAttr, 30, 112},
      {slot::FrameAttr, 3, 7},
      {slot::HighlightFrameAttr, 19, 7},
      {slot::HeadingAttr, 12, 7},
      {slot::MenuBorder, 2, 2},
      {slot::PopupBorder, 1, 1},
      {slot::DimBrowse, true, true},
      {slot::HelpContext, "KOVA", "KOVA"},
      {slot::AppId, "KOVA", "KOVA"},
      {slot::Owner, kOwner30, kOwner30},
      {slot::AltIndexKey, -9, -9},
      {slot::ReverseColour, "GR+/B,BG+/N", "N/W,W/N"},
      {slot::StatusColour, "BG/B", "N/W"},
  };
  for (bool colour : {true, false}) {
    ShellFixture f;
    f.writeConfigFor("ACME Widgets");
    EXPECT_FALSE(f.run(colour ? "" : "M"));
    for (const Expect& e : table)
      EXPECT_EQ(screen::ZWINSTATIC(e.slot), colour ? e.colour : e.mono)
          << "slot " << e.slot << (colour ? " colour" : " mono");
    // Blinking is the high bit: 0x8B is 0x80 + 11, the normal attribute in colour. On monochrome
    // it is 0x80 + 7, although the normal attribute there is 15.
    const std::uint8_t flashing = screen::parseColour(screen::ZWINSTATIC(slot::FlashColour).text()).standard;
    EXPECT_EQ(flashing, colour ? 0x8B : 0x87);  // blinking data colour
    EXPECT_EQ(f.screen.messageRow, 23);
    EXPECT_EQ(f.screen.console.typeAhead(), 15);
    EXPECT_EQ(f.screen.dates.format(), "mm/dd/yy");
    EXPECT_FALSE(f.screen.editor.confirm);
    EXPECT_TRUE(f.screen.keyWait.blankerOn);
    EXPECT_EQ(f.screen.keyWait.blankerDelay, 120);
    EXPECT_EQ(ZMENUTYPE(), "P");
  }
}

TEST(Settings, DateFormatIsMonthFirstAndKeepsFourDigitYears) {
  for (const auto& [before, after] : {std::pair{"dd.mm.yy", "mm/dd/yy"}, std::pair{"dd.mm.yyyy", "mm/dd/yyyy"}}) {
    ShellFixture f;
    f.writeConfigFor("ACME");
    f.screen.dates.setFormat(before);
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.screen.dates.format(), after) << before;
  }
}

TEST(Version, MismatchEndsTheProgram) {
  ShellFixture f;
  f.writeConfigFor("ACME");
  EXPECT_THROW(ZUSER("KOVA", values::Value(""), "1.10a"), ProgramEnd);
  EXPECT_TRUE(f.terminal.saw("The Quorvin library you used does not match the generated code"));
}

TEST(Exit, NoRunsTheMenuAgainYesShutsDown) {
  ShellFixture f;
  f.writeConfigFor("ACME");
  f.env["USER"] = "x";
  // The run makes the station's work files (after the start-up clean-up); earlier versions
  // spelt them in capitals.
  const std::vector<std::string> made{"xaaaaaa.dbf", "xaaaaaa.dbt", "xaaaaaab.dbf", "xAAAAAAD.DBT"};
  // With no system.dbf in the folder, start-up calls this hook. Work files made any earlier would
  // be gone before the exit is tested.
  f.storeCalls.createFiles = [&] {
    for (const std::string& name : made) f.writeFile(name);
    f.writeFile("other.DBF");
  };
  int closes = 0;
  f.storeCalls.closeAllTables = [&closes] { ++closes; };
  // The bar opens the first pull-down; Esc closes it, Esc leaves the bar.
  f.keys.after(100).press(key::Esc).press(key::Esc).type("N");
  // The first two presses close the pull-down that opened again and leave the bar; the third meets
  // the Exit? box.
  f.keys.after(100).press(key::Esc).press(key::Esc).press(key::Esc).type("Y");  // Esc ignored
  // Sets, because the same box may be presented many times: one element each at the end means that
  // both rounds drew it at the same place.
  std::set<std::pair<int, int>> exitAt, yesAt;
  f.terminal.onPresent = [&](const platform::ScreenBuffer& buf) {
    for (int r = 0; r < 25; ++r) {
      // The literal is split because E is a hex digit and would be read as part of \x10.
      auto title = buf.rowText(r).find(
          "\x10"
          "Exit?\x11");
      if (title != std::string::npos) exitAt.insert({r, static_cast<int>(title)});
      auto yes = buf.rowText(r).find("Yes");
      if (yes != std::string::npos) yesAt.insert({r, static_cast<int>(yes)});
    }
  };
  EXPECT_TRUE(f.run());
  EXPECT_EQ(exitAt, (std::set<std::pair<int, int>>{{15, 6}}));
  EXPECT_EQ(yesAt, (std::set<std::pair<int, int>>{{16, 7}}));
  // Shutdown: white on black, cleared, normal cursor, work files erased.
  for (int r = 0; r < 25; ++r) EXPECT_EQ(f.row(r), std::string(80, ' ')) << r;
  EXPECT_EQ(f.attr(10, 10), 0x07);
  EXPECT_EQ(f.screen.console.screen().cursorShape(), platform::CursorShape::Underline);
  EXPECT_GE(closes, 1);
  for (const std::string& name : made) EXPECT_FALSE(f.exists(name)) << name;
  EXPECT_TRUE(f.exists("other.DBF"));
  EXPECT_TRUE(f.exists("KOVA.CNF"));
}

// Without stat0.dbf, the station's own table, the exit leaves stat0a.dbf where it is; in the test
// above that table was there and its companions went too.
TEST(Exit, WorkFilesStayWithoutTheStationTable) {
  ShellFixture f;
  f.writeConfigFor("ACME");
  f.storeCalls.createFiles = [&f] { f.writeFile("stat0a.dbf"); };
  f.keys.after(100).press(key::Esc).press(key::Esc).type("Y");
  EXPECT_TRUE(f.run());
  EXPECT_TRUE(f.exists("stat0a.dbf"));
}

// What a killed run left goes at the next start of the station, before anything else uses the
// folder, unless another running program of the station holds the work files: then they stay,
// also through this program's end.
TEST(Start, ErasesTheWorkFilesAKilledRunLeftUnlessAnotherProgramHoldsThem) {
  const std::vector<std::string> left{"bobaaaa.dbf",  "bobaaaa.dbt", "bobaaaaa.dbf", "bobaaaac.dbt",
                                      "bobaaaad.dbf", "BobAAAA.DBF", "BobAAAAB.DBT"};
  // Near misses: another station, the letter after d, a table of the program, and an extension
  // that is neither dbf nor dbt.
  const std::vector<std::string> others{"aliceaa.dbf", "bobaaaae.dbf", "system.dbf", "bobaaaa.txt"};
  for (bool held : {false, true}) {
    SCOPED_TRACE(held);
    ShellFixture f;
    f.writeConfigFor("ACME");
    f.env["USER"] = "Bob";
    for (const std::string& name : left) f.writeFile(name);
    for (const std::string& name : others) f.writeFile(name);
    // The second program of the station, in this process: its lock conflicts all the same.
    store::StoreRuntime second(platform::posixFileSystem(), &f.clock);
    // Kept outside the inner block so that the hold lasts through the whole run, and declared
    // after second so that it is released before that runtime goes.
    std::optional<store::WorkFileUse> use;
    {
      // The scope makes second the current runtime, so the hold is taken there and not in the
      // fixture's own.
      store::StoreScope scope(second);
      store::setWorkFileNames("BobAAAA");
      if (held) use.emplace();
    }
    std::vector<std::string> presentAtStart;
    f.storeCalls.createFiles = [&] {
      for (const std::string& name : left)
        if (f.exists(name)) presentAtStart.push_back(name);
    };
    f.keys.after(100).press(key::Esc).press(key::Esc).type("Y");
    // system.dbf is among the others, so without the word U createFiles would not run and
    // presentAtStart would stay empty even if the files were still there.
    EXPECT_TRUE(f.run("U"));
    EXPECT_EQ(presentAtStart, held ? left : std::vector<std::string>{});
    for (const std::string& name : left) EXPECT_EQ(f.exists(name), held) << name;
    for (const std::string& name : others) EXPECT_TRUE(f.exists(name)) << name;
  }
}

}  // namespace
}  // namespace kv::shell
