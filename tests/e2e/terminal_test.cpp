// The real terminal backend, driven through a pseudo-terminal: what reaches the screen, how keys
// come back, resizing, and the state the terminal is left in. The program under test is a small
// one run in a forked copy of the test, so these need nothing of the application.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "e2e/vterm_session.h"
#include "platform/exit_guard.h"
#include "platform/keys.h"
#include "platform/ncurses_terminal.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

using platform::ScreenBuffer;

// Shows buf, then writes the code of every key read on row 2 until F12 comes; then shows "DONE"
// and ends after one more key.
int keyEcho(ScreenBuffer buf, bool ignoreHangUp = false) {
  platform::NcursesTerminal t;
  if (!t.ok()) return 3;
  platform::installExitGuard([&t] { t.shutdown(); });
  if (ignoreHangUp) std::signal(SIGHUP, SIG_IGN);
  buf.write(0, 0, "READY", 0x07);
  buf.write(0, 6, t.hasColour() ? "colour" : "mono", 0x07);
  t.present(buf);
  std::string codes;
  for (;;) {
    if (!t.waitForKey(-1)) continue;
    auto k = t.takeKey();
    if (!k) continue;
    if (*k == key::F12) break;
    if (*k == key::F11) {  // a second look: the cursor becomes an underline at (7, 3)
      buf.setCursor(7, 3);
      buf.setCursorShape(platform::CursorShape::Underline);
    } else {
      codes += std::to_string(*k) + " ";
      buf.write(2, 0, codes, 0x07);
    }
    t.present(buf);
  }
  buf.write(0, 0, "DONE ", 0x07);
  t.present(buf);
  while (!t.waitForKey(-1)) {
  }
  platform::runExitGuard();
  return 0;
}

ScreenBuffer plainScreen() {
  ScreenBuffer b;
  b.setCursorShape(platform::CursorShape::Hidden);
  return b;
}

void endSession(VtermSession& s) {
  s.sendKey(key::F12);
  ASSERT_TRUE(s.waitForText("DONE")) << s.screenText();
  s.sendKey('x');
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.terminalProblems(), "");
}

TEST(RealTerminal, KeysArriveAsKeyCodesInRawMode) {
  VtermSession s([] { return keyEcho(plainScreen()); }, {});
  ASSERT_TRUE(s.waitForText("READY")) << s.screenText();
  struct {
    std::string bytes;
    int code;
  } cases[] = {
      {"\x1bOP", key::F1},
      {"\x1b[21~", key::F10},
      {"\x1b[A", key::Up},
      {"\x1b[1;5A", key::CtrlUp},
      {"\x1b[1;5H", key::CtrlHome},
      {"\x1b[6;5~", key::CtrlPgDn},
      {"\x1bw", key::alt('w')},
      {"\x1b", key::Esc},
      {"\x03", 3},  // Ctrl-C: no signal
      {"\x13", 19},
      {"\x11", 17},        // Ctrl-S and Ctrl-Q: no flow control
      {"\x1a", 26},        // Ctrl-Z: no suspend
      {"\xc3\xa9", 0x82},  // é typed in UTF-8 is code page 437's 0x82
      {"\x7f", key::Backspace},
      {"\r", key::Enter},
  };
  std::string expected;
  for (auto& c : cases) {
    s.sendBytes(c.bytes);
    expected += std::to_string(c.code) + " ";
  }
  EXPECT_TRUE(s.waitForTextAt(2, 0, expected)) << s.rowText(2);
  endSession(s);
}

// A terminal in a Latin-1 locale (built for the test in its own folder) sends "ä" as the one
// byte 0xE4; it arrives as code page 437's 0x84, and Alt-letters still come as ESC and a letter.
TEST(RealTerminal, ALatin1TerminalTypesItsOwnLetters) {
  TempDir locales;
  if (std::system(("localedef -i de_DE -f ISO-8859-1 " + locales.file("de_DE.ISO-8859-1") + " 2>" + locales.file("log"))
                      .c_str()) != 0)
    GTEST_SKIP() << "localedef cannot build a Latin-1 locale here";
  SessionOptions options;
  options.env = {{"LANG", "de_DE.ISO-8859-1"}, {"LOCPATH", locales.path()}};
  VtermSession s([] { return keyEcho(plainScreen()); }, options);
  ASSERT_TRUE(s.waitForText("READY")) << s.screenText();
  s.sendBytes("J\xE4r\xE9");
  s.sendBytes("\x1bw");
  EXPECT_TRUE(s.waitForTextAt(2, 0, "74 132 114 130 " + std::to_string(key::alt('w')) + " ")) << s.rowText(2);
  endSession(s);
}

TEST(RealTerminal, ShowsGlyphsColoursAndCursor) {
  ScreenBuffer b;
  b.write(5, 0, "\xC9\xCD\xBB\xB1\x01\xFB\xFE\x18\x19\x1E\x1F\x10\x11\xB3", 0x07);
  b.write(6, 0, "A", 0x1E);    // yellow on blue
  b.write(6, 1, "B", 0x4F);    // bright white on red
  b.write(6, 2, "C", 0x8A);    // blinking bright green on black
  b.write(6, 3, "D", 0x70);    // black on white
  b.write(24, 79, "Z", 0x07);  // the last cell of the screen
  b.setCursor(10, 20);
  b.setCursorShape(platform::CursorShape::Block);
  VtermSession s([b] { return keyEcho(b); }, {});
  ASSERT_TRUE(s.waitForText("READY colour") && s.waitForTextAt(24, 79, "Z")) << s.screenText();
  ASSERT_TRUE(s.waitUntil([&] { return s.cursor().row == 10; }));
  EXPECT_EQ(s.textAt(5, 0, 14), "╔═╗▒☺√■↑↓▲▼►◄│");
  struct {
    int col, attr;
  } cells[] = {{0, 0x1E}, {1, 0x4F}, {2, 0x8A}, {3, 0x70}};
  for (auto c : cells) EXPECT_EQ(s.attrAt(6, c.col), c.attr) << "column " << c.col;
  EXPECT_TRUE(s.styleAt(6, 2).blink);
  EXPECT_FALSE(s.styleAt(6, 0).bold);  // bright colours are colours here, not bold
  CursorState cur = s.cursor();
  EXPECT_EQ(cur.row, 10);
  EXPECT_EQ(cur.col, 20);
  EXPECT_TRUE(cur.visible);
  EXPECT_EQ(cur.shape, 1);  // block
  s.sendKey(key::F11);
  ASSERT_TRUE(s.waitUntil([&] { return s.cursor().row == 7 && s.cursor().shape == 2; }))
      << s.cursor().row << " " << s.cursor().shape;
  EXPECT_EQ(s.cursor().col, 3);
  endSession(s);
}

TEST(RealTerminal, FewerColoursAndNoColours) {
  ScreenBuffer b = plainScreen();
  b.write(5, 0, "A", 0x1E);
  b.write(5, 1, "B", 0x70);
  b.write(5, 2, "C", 0x0F);
  b.write(5, 3, "D", 0x01);
  b.write(5, 4, "E", 0x07);
  {
    // 8 colours: a bright foreground is bold.
    SessionOptions o;
    o.term = "xterm";
    VtermSession s([b] { return keyEcho(b); }, o);
    ASSERT_TRUE(s.waitForText("READY colour") && s.waitForTextAt(5, 0, "ABCDE")) << s.screenText();
    EXPECT_EQ(s.attrAt(5, 0), 0x1E);
    EXPECT_TRUE(s.styleAt(5, 0).bold);
    EXPECT_EQ(s.attrAt(5, 1), 0x70);
    EXPECT_EQ(s.attrAt(5, 4), 0x07);
    endSession(s);
  }
  {
    SessionOptions o;
    o.term = "vt100";
    VtermSession s([b] { return keyEcho(b); }, o);
    ASSERT_TRUE(s.waitForText("READY mono") && s.waitForTextAt(5, 0, "ABCDE")) << s.screenText();
    EXPECT_FALSE(s.styleAt(5, 0).reverse);
    EXPECT_TRUE(s.styleAt(5, 1).reverse);
    EXPECT_TRUE(s.styleAt(5, 2).bold);
    EXPECT_TRUE(s.styleAt(5, 3).underline);
    CellStyle normal = s.styleAt(5, 4);
    EXPECT_FALSE(normal.reverse || normal.bold || normal.underline || normal.blink);
    endSession(s);
  }
}

TEST(RealTerminal, SmallTerminalAsksToEnlargeUntilResized) {
  SessionOptions o;
  o.rows = 20;
  o.cols = 60;
  VtermSession s([] { return keyEcho(plainScreen()); }, o);
  auto words = [&] {  // the rows as one line of words: the message is wrapped to the width
    std::string all;
    for (int r = 0; r < 20; ++r) all += s.rowText(r) + " ";
    std::string joined;
    for (char c : all)
      if (c != ' ' || (!joined.empty() && joined.back() != ' ')) joined += c;
    return joined;
  };
  ASSERT_TRUE(s.waitUntil([&] {
    return words().find(
               "Kovasto needs a terminal of at least 80 x 25; this one is 60 x 20. "
               "Please enlarge it.") != std::string::npos;
  })) << s.screenText();
  s.resize(30, 100);  // larger than needed: the screen sits in the top-left corner
  ASSERT_TRUE(s.waitForTextAt(0, 0, "READY")) << s.screenText();
  EXPECT_EQ(s.screenText().find("needs a terminal"), std::string::npos);
  s.resize(24, 80);
  ASSERT_TRUE(s.waitForText("this one is 80 x 24")) << s.screenText();
  s.resize(25, 80);
  ASSERT_TRUE(s.waitForTextAt(0, 0, "READY")) << s.screenText();
  endSession(s);
}

TEST(RealTerminal, SignalsAndFatalErrorsRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    VtermSession s([] { return keyEcho(plainScreen()); }, {});
    ASSERT_TRUE(s.waitForText("READY")) << s.screenText();
    s.signal(sig);
    EXPECT_EQ(s.waitForExit(), 128 + sig);
    EXPECT_EQ(s.terminalProblems(), "") << "signal " << sig;
  }
  for (bool ignore : {false, true}) {
    // A closed terminal window ends the program through the hang-up signal, or, where that is
    // ignored, when reading the terminal fails.
    VtermSession s([ignore] { return keyEcho(plainScreen(), ignore); }, {});
    ASSERT_TRUE(s.waitForText("READY")) << s.screenText();
    s.hangUp();
    EXPECT_EQ(s.waitForExit(), ignore ? 2 : 128 + SIGHUP);
  }
  VtermSession s(
      []() -> int {
        platform::NcursesTerminal t;
        platform::installExitGuard([&t] { t.shutdown(); });
        ScreenBuffer b;
        b.write(0, 0, "READY", 0x07);
        t.present(b);
        while (!t.waitForKey(-1)) {
        }
        platform::fatalExit("the systems table is damaged");
      },
      {});
  ASSERT_TRUE(s.waitForText("READY")) << s.screenText();
  s.sendKeys("x");
  EXPECT_EQ(s.waitForExit(), 2);
  EXPECT_EQ(s.terminalProblems(), "");
  // The message comes after the screen was given back, so it is readable on the normal screen.
  EXPECT_NE(s.screenText().find("kovasto: the systems table is damaged"), std::string::npos) << s.screenText();
}

TEST(RealTerminal, RefusesWithoutAUsableTerminal) {
  struct {
    const char* term;
    bool pipeInput;
    const char* reason;
  } cases[] = {{"xterm-256color", true, "must be a terminal"},
               {"no-such-terminal", false, "\"no-such-terminal\" is unknown"}};
  for (auto c : cases) {
    SessionOptions o;
    o.term = c.term;
    VtermSession s(
        [&c] {
          int fds[2];
          if (c.pipeInput && (pipe(fds) != 0 || dup2(fds[0], 0) < 0)) return 9;
          std::string why;
          auto t = platform::NcursesTerminal::open(&why);
          return t == nullptr && why.find(c.reason) != std::string::npos ? 0 : 1;
        },
        o);
    EXPECT_EQ(s.waitForExit(), 0) << c.term << ": " << s.screenText();
  }
}

}  // namespace
}  // namespace kv::test
