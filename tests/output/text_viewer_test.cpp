// The text viewer: what the window shows as it moves through files smaller and larger than its
// buffer, sideways moves and cut lines, odd files, and the full-screen viewer around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "output/text_viewer.h"
#include "platform/keys.h"
#include "screen/draw.h"
#include "support/shell_fixture.h"

namespace kv::output {
namespace {

using test::ShellFixture;

// Viewer key codes used here.
constexpr int kUp = 5, kDown = 24, kPgUp = 18, kPgDn = 3, kLeft = 19, kRight = 4, kCtrlRight = 6, kHome = 210,
              kEnd = 211, kTop = 132, kBottom = 172;

struct ViewerFixture : ShellFixture {
  std::string file(const std::string& name, const std::string& bytes) {
    writeFile(name, bytes);
    return (folder.path() / name).string();
  }
  // An engine on the file in rows 1-22, columns 0-79, browse mode, as the full-screen viewer.
  void start(const std::string& path, int maxLine = 80, bool browse = true) {
    ViewerSetup s;
    s.file = path;
    s.top = 1;
    s.bottom = 22;
    s.browse = browse;
    s.columnStep = 0;
    s.maxLineLength = maxLine;
    ASSERT_EQ(engine.init(s), viewer::Ready);
  }
  void press(int k) {
    engine.apply(k);
    engine.draw();
  }
  std::string shown(int r) { return screen::trimRight(row(r)); }
  DisplayEngine engine;
};

std::string numbered(int n, int width = 0) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    std::string line = "Line " + std::to_string(i);
    if (width > 0) line += std::string(static_cast<std::size_t>((i * 37) % width), 'x');
    text += line + "\r\n";
  }
  return text;
}

TEST(TextViewer, AFileShorterThanTheWindowShowsBlankRowsAndDoesNotMove) {
  ViewerFixture f;
  f.start(f.file("short.txt", "one\r\ntwo\r\nthree"));
  f.engine.draw();
  EXPECT_EQ(f.shown(1), "one");
  EXPECT_EQ(f.shown(3), "three");
  for (int r = 4; r <= 22; ++r) EXPECT_EQ(f.shown(r), "") << r;
  for (int k : {kDown, kPgDn, kBottom, kUp, kPgUp}) {
    f.press(k);
    EXPECT_EQ(f.engine.topOffset(), 0u);
    EXPECT_EQ(f.shown(1), "one");
  }
}

// Text files written here end their lines with a line feed alone; a page break is a form feed,
// in the manual on the line before a chapter's heading. Each is a line end, never a character
// shown: the form feed stands as an empty row above the heading.
TEST(TextViewer, LineFeedsAndFormFeedsEndLines) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;
  } const cases[] = {
      {"line feeds", "one\ntwo\n\nfour\n", {"one", "two", "", "four", ""}},
      {"mixed ends", "a\r\nb\nc\rd", {"a", "b", "c", "d", ""}},
      {"page break", "end of 1\r\n\f  2. HEADING\r\ntext\r\n", {"end of 1", "", "  2. HEADING", "text", ""}},
      {"page break alone", "x\n\f\ny\n", {"x", "", "", "y", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewerFixture f;
    f.start(f.file("text.txt", c.bytes));
    f.engine.draw();
    for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(f.shown(1 + static_cast<int>(r)), c.rows[r]) << r;
  }
  // Going back over line feeds finds the same lines as going forward.
  ViewerFixture f;
  std::string text;
  for (int i = 1; i <= 1000; ++i) text += "Line " + std::to_string(i) + (i % 50 == 0 ? "\n\f" : "\n");
  f.start(f.file("lf.txt", text));
  f.press(kBottom);
  EXPECT_EQ(f.shown(22), "");  // the empty line after the last page break
  EXPECT_EQ(f.shown(21), "Line 1000");
  for (int i = 0; i < 3; ++i) f.press(kPgUp);
  f.press(kTop);
  EXPECT_EQ(f.shown(1), "Line 1");
  EXPECT_EQ(f.shown(22), "Line 22");
  for (int i = 0; i < 3; ++i) f.press(kDown);
  EXPECT_EQ(f.shown(1), "Line 4");
}

TEST(TextViewer, CtrlPgDnOnAFileLargerThanTheBufferPutsTheLastLineOnTheBottomRow) {
  ViewerFixture f;
  f.start(f.file("big.txt", numbered(1000)));  // about 11 KB
  f.press(kBottom);
  EXPECT_EQ(f.shown(22), "Line 1000");
  EXPECT_EQ(f.shown(1), "Line 979");
  f.press(kTop);
  EXPECT_EQ(f.shown(1), "Line 1");
}

// Every move shows consecutive lines of the file from the top line, whatever the buffer holds,
// and the engine never holds more than its buffer.
TEST(TextViewer, RandomMovesAlwaysShowTheRightLinesWithOneBuffer) {
  ViewerFixture f;
  const std::string text = numbered(3000, 120);
  std::vector<std::string> lines;
  std::vector<std::uint64_t> starts;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t cr = text.find('\r', at);
    starts.push_back(at);
    lines.push_back(text.substr(at, cr - at));
    at = cr + 2;
  }
  const int n = static_cast<int>(lines.size()), last = n - 22;
  f.start(f.file("mixed.txt", text), 255);
  std::mt19937 random(7);
  const int keys[] = {kUp, kDown, kPgUp, kPgDn, kTop, kBottom, kPgDn, kPgDn, kDown};
  int t = 0;
  for (int step = 0; step < 3000; ++step) {
    const int k = keys[random() % std::size(keys)];
    f.press(k);
    const int now = static_cast<int>(std::find(starts.begin(), starts.end(), f.engine.topOffset()) - starts.begin());
    ASSERT_LT(now, n) << "top line off a line start after key " << k;
    switch (k) {
      case kPgDn: EXPECT_EQ(now, std::min(t + 22, last)); break;
      case kPgUp: EXPECT_EQ(now, std::max(t - 22, 0)); break;
      case kTop: EXPECT_EQ(now, 0); break;
      case kBottom: EXPECT_EQ(now, last); break;
      case kDown: EXPECT_TRUE(now == t || now == std::min(t + 1, last)); break;
      case kUp: EXPECT_TRUE(now == t || now == std::max(t - 1, 0)); break;
    }
    t = now;
    for (int r = 0; r < 22; ++r)
      ASSERT_EQ(f.shown(1 + r), screen::trimRight(lines[static_cast<std::size_t>(t + r)].substr(0, 80)))
          << "row " << r + 1 << " after key " << k << " at step " << step;
    ASSERT_EQ(f.engine.bufferBytes(), 4096u);
  }
}

// Ctrl-PgDn finds the last lines going back from the end of the file; it must show the window
// that Down, counting lines forward, stops at (and outside browse mode the same current row):
// with empty lines, lone line ends, a line as long as half the buffer and overlong lines cut into
// pieces. Buffer 64 bytes, pieces of 32, 3 rows.
TEST(TextViewer, CtrlPgDnStopsWhereDownStops) {
  const std::string half(32, 'h');
  const std::string cases[] = {
      "a\r\nbb\r\nccc\r\ndddd\r\n",
      "a\r\nb\r\nc\r\nlast",
      "\r\n\r\n\r\nx\r\n\r\n",
      "a\rb\r\nc\n\rd\r",
      half + "\r\ny\r\nz\r",
      "y\r\n" + half + "\r\n",
      "a\r\n" + std::string(50, 'q'),
      "a\r\n" + std::string(40, 'q') + "\r\nb\r\nc\r\n",
      std::string(64, 'q'),
      "one\r\ntwo",
      "\r",
      "",
      "a\nb\nc\nd\ne\n",
      "a\n\fb\r\n\fc\n\n",
      "\f\f\f\f",
      "a\n" + std::string(40, 'q') + "\nb\n",
  };
  ViewerFixture f;
  for (const bool browse : {true, false}) {
    for (const std::string& text : cases) {
      SCOPED_TRACE(::testing::PrintToString(text) + (browse ? " browse" : ""));
      ViewerSetup s;
      s.file = f.file("end.txt", text);
      s.top = 1;
      s.bottom = 3;
      s.browse = browse;
      s.bufferSize = 64;
      DisplayEngine down, bottom;
      ASSERT_EQ(down.init(s), viewer::Ready);
      ASSERT_EQ(bottom.init(s), viewer::Ready);
      for (int i = 0; i < 70; ++i) down.apply(kDown);
      bottom.apply(kBottom);
      EXPECT_EQ(bottom.topOffset(), down.topOffset());
      if (!browse) {
        EXPECT_EQ(bottom.currentRow(), down.currentRow());
      }
    }
  }
}

// The rows the window should show, worked out from the file and where the engine's buffer and
// top line are: the lines from the top line on as the buffer holds them (a line ends at a CR and
// a line feed after it, at a line feed alone or at a form feed; an overlong line is cut into pieces of half the buffer;
// a line not complete in a buffer short of the end of the file shows blank from there), cut to the window, a NUL shown
// as a blank.
std::vector<std::string> expectedRows(const std::string& text, const DisplayEngine& e, int rows, int maxLine) {
  const std::string buf = text.substr(e.bufferOffset(), e.bufferBytes());
  const int len = static_cast<int>(buf.size()), piece = static_cast<int>(e.bufferBytes()) / 2;
  const bool holdsEnd = e.bufferOffset() + buf.size() >= text.size();
  std::vector<std::string> shown;
  int s = static_cast<int>(e.topOffset() - e.bufferOffset());
  for (int r = 0; r < rows; ++r) {
    std::string row;
    if (s >= 0 && s < len) {
      int end = s;
      const auto endsLine = [&](int i) {
        return std::string_view("\r\n\f").find(buf[static_cast<std::size_t>(i)]) != std::string_view::npos;
      };
      while (end < std::min(len, s + piece) && !endsLine(end)) ++end;
      int next = -1;
      if (end < len && endsLine(end) && buf[static_cast<std::size_t>(end)] != '\r') next = end + 1;
      else if (end < len && buf[static_cast<std::size_t>(end)] == '\r')
        next = end + 1 < len ? end + 1 + (buf[static_cast<std::size_t>(end) + 1] == '\n') : holdsEnd ? end + 1 : -1;
      else next = end - s >= piece ? end : holdsEnd ? len : -1;
      if (next >= 0 || holdsEnd) {
        const int from = s + e.horizontalOffset(), to = std::min(end, s + maxLine + 1);
        if (from < to)
          row = buf.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(std::min(80, to - from)));
        std::replace(row.begin(), row.end(), '\0', ' ');
      }
      s = next;
    }
    shown.push_back(screen::trimRight(row));
  }
  return shown;
}

// Moving through a file of odd lines with a small buffer, so that reloads are frequent: every
// window shows what the buffer holds from the top line on, whichever way the engine found it.
TEST(TextViewer, OddLinesAcrossReloadsDrawAsTheBufferHoldsThem) {
  std::mt19937 random(11);
  std::string text;
  const std::string ends[] = {"\r\n", "\r", "\n", "\r\n\r\n", "\r\r\n", "\f", "\r\n\f", "\n\r"};
  while (text.size() < 6000) {
    const int kind = static_cast<int>(random() % 10);
    const std::size_t length = kind == 0 ? 90 + random() % 200 : kind == 1 ? 0 : random() % 100;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(random() % 50 == 0 ? '\0' : 'a' + random() % 26);
    text += ends[random() % std::size(ends)];
  }
  ViewerFixture f;
  for (const bool browse : {true, false}) {
    SCOPED_TRACE(browse ? "browse" : "current line");
    ViewerSetup s;
    s.file = f.file("odd.txt", text);
    s.top = 1;
    s.bottom = 22;
    s.browse = browse;
    s.maxLineLength = 120;
    s.bufferSize = 256;
    ASSERT_EQ(f.engine.init(s), viewer::Ready);
    const int keys[] = {kUp, kDown, kPgUp, kPgDn, kTop, kBottom, kPgUp, kPgUp, kUp, kUp, kRight, kHome};
    for (int step = 0; step < 2000; ++step) {
      const int k = keys[random() % std::size(keys)];
      f.press(k);
      const std::vector<std::string> want = expectedRows(text, f.engine, 22, 120);
      for (int r = 0; r < 22; ++r)
        ASSERT_EQ(f.shown(1 + r), want[static_cast<std::size_t>(r)])
            << "row " << r + 1 << " after key " << k << " at step " << step;
    }
  }
}

// Going back from a buffer whose first line start lies half a buffer in (a line of 127 bytes and
// its CR LF there, with a buffer of 256): after the reload the top line starts one byte past the
// new buffer, the line feed before it outside, and the line before it is one byte short of half a
// buffer, so that its search back begins on the line feed before it. Up from the end still goes
// to every line start in turn.
TEST(TextViewer, UpFromTheEndVisitsEveryLineStartWhenTheTopLineLiesJustPastTheBuffer) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  const std::size_t last = text.size(), end = last + 256;  // the last buffer, from the long line on
  text += std::string(127, 'x') + "\r\n";
  while (text.size() + 6 <= end) text += "tail\r\n";
  text += std::string(end - text.size(), 'z');
  std::vector<std::uint64_t> starts = {0};
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\r') starts.push_back(i + 1 + (text[i + 1] == '\n'));
  ViewerFixture f;
  ViewerSetup s;
  s.file = f.file("edge.txt", text);
  s.top = 1;
  s.bottom = 22;
  s.browse = true;
  s.maxLineLength = 120;
  s.bufferSize = 256;
  ASSERT_EQ(f.engine.init(s), viewer::Ready);
  f.press(kBottom);
  ASSERT_EQ(f.engine.bufferOffset(), last);
  ASSERT_EQ(f.engine.topOffset(), last + 129);  // 22 lines after the long one fill the window
  std::vector<std::uint64_t> seen = {f.engine.topOffset()};
  for (int i = 0; i < 200 && f.engine.topOffset() > 0; ++i) {
    f.press(kUp);
    if (f.engine.topOffset() != seen.back()) seen.push_back(f.engine.topOffset());
  }
  std::vector<std::uint64_t> want(starts.rbegin(), starts.rend());
  want.erase(want.begin(), std::find(want.begin(), want.end(), seen.front()));
  EXPECT_EQ(seen, want);
}

TEST(TextViewer, SidewaysMovesWithLineWidth80AndALongLineCut) {
  ViewerFixture f;
  std::string longLine;
  for (int i = 0; i < 300; ++i) longLine += static_cast<char>('a' + i % 26);
  f.start(f.file("wide.txt", longLine + "\r\nshort\r\n"));
  f.engine.draw();
  EXPECT_EQ(f.row(1), longLine.substr(0, 80));
  for (int k : {kRight, kLeft}) {  // the column step is 0 at width 80
    f.press(k);
    EXPECT_EQ(f.engine.horizontalOffset(), 0);
  }
  f.press(kEnd);  // the longest line, 80, less the window's width, 79
  EXPECT_EQ(f.engine.horizontalOffset(), 1);
  EXPECT_EQ(f.row(1), longLine.substr(1, 80));  // the line buffer ends there: the rest never shows
  f.press(kHome);
  f.press(kCtrlRight);
  EXPECT_EQ(f.engine.horizontalOffset(), 1);
}

TEST(TextViewer, OddFilesShowWithoutHangingOrReadingPastTheBuffer) {
  ViewerFixture f;
  {
    f.start(f.file("empty.txt", ""));
    for (int k : {kDown, kPgDn, kBottom, kUp, kPgUp, kTop}) f.press(k);
    EXPECT_EQ(f.shown(1), "");
  }
  {
    // 50 000 bytes without a line end: pieces of half a buffer, each cut at the line width.
    f.start(f.file("nocr.txt", std::string(50'000, 'z')));
    f.press(kBottom);
    EXPECT_GT(f.engine.topOffset(), 40'000u);
    for (int i = 0; i < 30 && f.engine.topOffset() > 0; ++i) f.press(kPgUp);
    EXPECT_EQ(f.engine.topOffset(), 0u);
    EXPECT_EQ(f.row(1), std::string(80, 'z'));
  }
  {
    std::string binary;
    for (int i = 0; i < 20'000; ++i) binary += static_cast<char>((i * 7919) % 256);
    f.start(f.file("binary.bin", binary), 255);
    for (int k : {kPgDn, kBottom, kPgUp, kUp, kDown, kTop}) f.press(k);
    EXPECT_EQ(f.engine.topOffset(), 0u);
  }
}

TEST(TextViewer, SetUpReportsAMissingFileAndAFolder) {
  ViewerFixture f;
  DisplayEngine e;
  ViewerSetup s;
  s.file = (f.folder.path() / "none.txt").string();
  EXPECT_EQ(e.init(s), viewer::NoFile);
  s.file = f.folder.path().string();
  EXPECT_EQ(e.init(s), viewer::AccessDenied);
  EXPECT_FALSE(e.open());
}

TEST(TextViewer, OutsideBrowseModeTheCurrentLineMovesAndIsHighlighted) {
  ViewerFixture f;
  f.start(f.file("lines.txt", numbered(40)), 80, false);
  for (int i = 0; i < 25; ++i) f.engine.apply(kDown);
  f.engine.draw();
  EXPECT_EQ(f.engine.currentRow(), 22);
  EXPECT_EQ(f.shown(22), "Line 26");
}

// Every extended key reaches the viewer as its own code, so any of them can be an exit key;
// without exit keys they are ignored.
TEST(TextViewer, ExtendedKeysEndTheDisplayWhenTheyAreExitKeys) {
  struct Case {
    int key, code;
  } const cases[] = {
      {key::F1, 141},        {key::F2, 142},        {key::F9, 149},         {key::F10, 140},      {key::ctrlFn(1), 160},
      {key::ctrlFn(2), 161}, {key::ctrlFn(9), 168}, {key::ctrlFn(10), 169}, {key::altFn(1), 151}, {key::altFn(2), 152},
      {key::altFn(9), 159},  {key::altFn(10), 150}, {key::alt('q'), 200},   {key::alt('m'), 196}, {key::alt('1'), 176},
      {key::alt('8'), 183},  {key::alt('9'), 128},  {key::alt('0'), 129},   {key::alt('-'), 130}, {key::alt('='), 131},
      {key::CtrlHome, 171},  {key::CtrlEnd, 170},   {key::Ins, 22},         {key::Del, 7},
  };
  ViewerFixture f;
  const std::string path = f.file("keys.txt", numbered(5));
  DisplayEngine engine;
  EngineScope installed(engine);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(viewerKey(c.key), c.code);
    ViewerSetup s;
    s.file = path;
    s.exitKeys = std::string(1, static_cast<char>(c.code));
    ASSERT_EQ(FT_DFSETUP(s), viewer::Ready);
    f.keys.press(c.key);
    EXPECT_EQ(FT_DISPFIL(), s.exitKeys);
    s.exitKeys.clear();
    ASSERT_EQ(FT_DFSETUP(s), viewer::Ready);
    f.keys.press(c.key).press(key::Esc);
    EXPECT_EQ(FT_DISPFIL(), "\x1b");
  }
  FT_DFCLOSE();
  EXPECT_EQ(viewerKey(key::F11), 0);
}

TEST(FullScreenViewer, FramesTheFileIgnoresF1AndOffersToDeleteItWithoutEscape) {
  ViewerFixture f;
  const std::string path = f.file("report.txt", numbered(100));
  int helped = 0;
  f.screen.keyWait.help = [&](const std::string&, const std::string&) { ++helped; };
  f.keys.press(key::F1).press(key::CtrlPgDn).press(key::Esc);
  f.keys.press(key::Esc).press(key::Enter);  // Esc does not answer; Enter takes "No"
  EXPECT_EQ(AD_BROWSEF(path, true), 1);
  EXPECT_EQ(helped, 0);
  EXPECT_TRUE(f.terminal.saw("Line 100"));
  EXPECT_TRUE(f.terminal.saw("PgUp/PgDn/UpAr/DnAr for more,Ctrl-PgUp=Top,CtrlPgDn=Bottom,Ent/Esc=Exit"));
  EXPECT_TRUE(f.terminal.saw("Delete " + path + " from system?"));
  EXPECT_TRUE(std::filesystem::exists(path));

  f.keys.press(key::Esc).press(key::Home).press(key::Enter);  // "Yes"
  AD_BROWSEF(path, true);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(FullScreenViewer, AFolderIsReportedAndNotShown) {
  ViewerFixture f;
  std::filesystem::create_directory(f.folder.path() / "dir");
  f.keys.press(' ');
  EXPECT_EQ(AD_BROWSEF((f.folder.path() / "dir").string()), 1);
  EXPECT_TRUE(f.terminal.saw("is a folder, not a file"));
}

}  // namespace
}  // namespace kv::output
