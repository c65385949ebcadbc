// The manual (View/Print Manual): found in the current folder before the program's own, shown in
// the viewer, printed byte for byte to the local printer, and a plain message when it is nowhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "output/manual.h"
#include "platform/keys.h"
#include "screen/draw.h"
#include "screen/field_editor.h"
#include "support/shell_fixture.h"

namespace kv::output {
namespace {

using test::ShellFixture;

constexpr const char* kMissing = "The manual MANUAL.TXT is not there";

// Page breaks, printer codes, an end-of-file mark and box characters: all must reach the printer
// as they are stored.
const std::string kHere =
    "HERE MANUAL\r\n\x1b"
    "E\xC9\xCD\xBB\r\n\fpage two\x1a\r\n";
const std::string kBeside = "BESIDE MANUAL\r\nsecond line\r\n";

TEST(Manual, ShownAndPrintedUnchangedFromWhereItIsFoundElseAMessage) {
  enum class Where { Here, Beside, Both, Nowhere };
  struct Case {
    const char* name;
    Where where;
    bool view, print;
  } const cases[] = {
      {"in the current folder, viewed and printed", Where::Here, true, true},
      {"beside the program, printed only", Where::Beside, false, true},
      {"in both places, the current folder's viewed only", Where::Both, true, false},
      {"nowhere, both asked for", Where::Nowhere, true, true},
      {"nowhere, neither asked for", Where::Nowhere, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f;
    std::filesystem::create_directory(f.folder.path() / "prog");
    f.os.programPath = (f.folder.path() / "prog" / "kovasto").string();
    if (c.where == Where::Here || c.where == Where::Both) f.writeFile("MANUAL.TXT", kHere);
    if (c.where == Where::Beside || c.where == Where::Both) f.writeFile("prog/MANUAL.TXT", kBeside);
    const bool found = c.where != Where::Nowhere;
    const std::string& manual = c.where == Where::Beside ? kBeside : kHere;

    // Yes is offered first for both questions; End moves to No.
    auto answer = [&](bool yes) {
      if (!yes) f.keys.press(key::End);
      f.keys.press(key::Enter);
    };
    // The message of a missing manual goes by itself after its wait.
    answer(c.view);
    if (c.view && found) f.keys.press(key::Esc);  // leaves the viewer
    answer(c.print);
    EXPECT_EQ(MAN(), 1);

    EXPECT_TRUE(f.terminal.saw(">>>> Please make sure your printer is on and ready <<<<"));
    EXPECT_EQ(f.terminal.saw(manual.substr(0, manual.find('\r'))), c.view && found);
    EXPECT_EQ(f.terminal.saw("PgUp/PgDn/UpAr/DnAr for more"), c.view && found);
    EXPECT_EQ(f.terminal.saw(kMissing), !found && (c.view || c.print));
    if (c.print && found) {
      ASSERT_EQ(f.printer.jobs.size(), 1u);
      EXPECT_TRUE(f.printer.jobs[0].bytes == manual) << "the printed job differs from the manual";
      EXPECT_TRUE(f.printer.jobs[0].finished);
      EXPECT_TRUE(f.terminal.saw("Output went to "));
    } else {
      EXPECT_TRUE(f.printer.jobs.empty());
    }
    EXPECT_EQ(f.keys.keysLeft(), 0u) << "a key was left unread";
  }
}

// Where the printed manual went stays on the message line: the next prompt there shows it until
// the user presses a key, and the prompt and its field then take that key.
TEST(Manual, WhereThePrintWentStandsOverTheNextPromptUntilAKey) {
  ShellFixture f;
  f.writeFile("MANUAL.TXT", kHere);
  f.keys.press(key::End).press(key::Enter);  // not viewed
  f.keys.press(key::Enter);                  // printed
  EXPECT_EQ(MAN(), 1);
  EXPECT_EQ(f.row(23).substr(2, 33), "Output went to queue local, job 1");

  std::vector<std::string> shown;
  f.terminal.onPresent = [&](const platform::ScreenBuffer& b) { shown.push_back(b.rowText(23)); };
  f.keys.press('A').press(key::Enter);
  screen::GetArgs code;
  code.row = screen::ZMSGLINE();
  code.col = 2;
  code.value = values::Value(std::string(3, ' '));
  code.message = "Enter a code";
  EXPECT_EQ(screen::ZGET(code).text(), "A  ");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().substr(2, 33), "Output went to queue local, job 1");
  EXPECT_EQ(shown.back().substr(2, 12), "Enter a code");
  EXPECT_TRUE(screen::keptMessage().empty());
}

// Esc at the first question gives its offered Yes (the manual is shown); Esc at "Print User
// Manual", whose Yes would print some 70 pages, answers No.
TEST(Manual, EscAtThePrintQuestionPrintsNothing) {
  ShellFixture f;
  f.writeFile("MANUAL.TXT", kHere);
  f.keys.press(key::Esc);  // View Manual On Screen? -> Yes
  f.keys.press(key::Esc);  // leaves the viewer
  f.keys.press(key::Esc);  // Print User Manual -> No
  EXPECT_EQ(MAN(), 1);
  EXPECT_TRUE(f.terminal.saw("PgUp/PgDn/UpAr/DnAr for more"));
  EXPECT_TRUE(f.printer.jobs.empty());
  EXPECT_EQ(f.keys.keysLeft(), 0u);
}

}  // namespace
}  // namespace kv::output
