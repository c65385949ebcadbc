#include "screen/memo_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>

#include "dialog_fixture.h"
#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/form_keys.h"
#include "screen/key_wait.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "support/fault_fs.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace kv::screen {
namespace {

using kv::test::readWhole;
using kv::test::writeWhole;

namespace fs = std::filesystem;

// Keeps the screen as it is when a tone sounds: a message box beeps while it is shown.
struct ScreenAtTone : platform::Sound {
  explicit ScreenAtTone(std::vector<platform::ScreenBuffer>& seen) : seen_(seen) {}
  void play(std::span<const platform::Tone>) override { seen_.push_back(rt().console.screen()); }
  std::vector<platform::ScreenBuffer>& seen_;
};

// A runtime as the program starts it, with a folder for the files the editor writes and reads.
struct MemoRuntime : test::DialogRuntime {
  MemoRuntime() { os.sound = &tones; }
  std::string path(const std::string& name) const { return dir.file(name); }
  // Whether any screen seen at a key wait held text on row r.
  bool sawOnRow(int r, const std::string& text) const {
    return std::any_of(seen.begin(), seen.end(),
                       [&](const platform::ScreenBuffer& s) { return s.rowText(r).find(text) != std::string::npos; });
  }
  test::TempDir dir{"kovasto-memo"};
  ScreenAtTone tones{seen};
};

// The software editor's call: rows 6 to 18, columns 6 to 74, line length 60.
std::string edit(std::string text, bool editable = true) {
  WordArgs args;
  args.text = std::move(text);
  args.top = 6;
  args.left = 6;
  args.bottom = 18;
  args.right = 74;
  args.lineLength = 60;
  args.editable = editable;
  return ZWORD(args);
}

TEST(MemoEditor, EscOnAnUnchangedTextReturnsItExactly) {
  const std::string texts[] = {"",
                               "plain",
                               "two\r\nlines\r\n",
                               "lone\nline feed",
                               std::string("nul\0inside", 10),
                               "mark\x1A in the middle",
                               "ends with a mark\x1A"};
  for (const std::string& text : texts) {
    MemoRuntime h;
    h.screen.editor.memoFlag = false;
    h.terminal.press(key::Down).press(key::End).press(key::Esc);
    EXPECT_EQ(edit(text), text);
    EXPECT_EQ(h.screen.editor.memoFlag, false);
    EXPECT_EQ(h.screen.console.lastKey(), 0);  // the caller does not see the Esc
    EXPECT_FALSE(h.sawOnRow(15, "Memo Action"));
  }
}

TEST(MemoEditor, MemoActionRetryKeepsEditingAcceptSavesCancelAbandons) {
  {
    MemoRuntime h;
    h.screen.editor.memoFlag = false;
    h.terminal.press('X').press(key::Esc).press(key::Enter).press('Y').press(key::Esc).press('A');
    EXPECT_EQ(edit("abc"), "XYc");  // no end-of-file mark
    EXPECT_EQ(h.screen.editor.memoFlag, true);
    EXPECT_TRUE(h.sawOnRow(15, "Memo Action"));
    EXPECT_EQ(h.seen[2].rowText(16).substr(5, 9), "\xB3 Accept ");  // Re-Try highlighted first
    EXPECT_NE(h.seen[2].at(16, 7).attr, h.seen[2].at(17, 7).attr);
  }
  {
    MemoRuntime h;  // Esc at the question is Re-Try: it never abandons the changes
    h.terminal.press('X').press(key::Esc).press(key::Esc).press('Y').press(key::Esc).press('A');
    EXPECT_EQ(edit("abc"), "XYc");
  }
  {
    MemoRuntime h;  // MEMOFLAG not declared by the caller: it stays undeclared
    h.terminal.press('X').press(key::Esc).press('A');
    EXPECT_EQ(edit("abc"), "Xbc");
    EXPECT_FALSE(h.screen.editor.memoFlag.has_value());
  }
  {
    MemoRuntime h;
    h.screen.editor.memoFlag = false;
    h.terminal.press('X').press(key::Enter).press(key::Esc).press('C');
    EXPECT_EQ(edit("abc"), "abc");
    EXPECT_EQ(h.screen.editor.memoFlag, false);
  }
}

TEST(MemoEditor, SavingBlanksCode0AndCutsAtTheFirstMark) {
  MemoRuntime h;
  h.terminal.press(key::CtrlPgDn).press('Z').press(key::Esc).press('A');
  EXPECT_EQ(edit(std::string("keep\0this\x1A"
                             "cut",
                             13)),
            "keep this");
}

TEST(MemoEditor, CtrlWDoesNothing) {
  MemoRuntime h;
  h.terminal.press(key::End).press(key::ctrl('w')).press('b').press(key::Esc).press('A');
  EXPECT_EQ(edit("a"), "ab");
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
}

TEST(MemoEditor, WritingToAFileThenGoingOnKeepsTheChanges) {
  struct Case {
    char action;
    std::string expected;
  };
  // After the write the editor starts again at the top of the text; 'Z' overwrites its first
  // character. Cancel gives back the text as it was written.
  const Case cases[] = {{'A', "Zemo more\x82"}, {'C', "memo more\x82"}};
  for (const Case& c : cases) {
    MemoRuntime h;
    const std::string name = h.path("out.txt");
    h.terminal.press(key::End).type(" more\x82").press(key::ctrl('k')).press('W').type(name);
    h.terminal.press(key::Enter).press('Z').press(key::Esc).press(c.action);
    EXPECT_EQ(edit("memo"), c.expected);
    EXPECT_EQ(readWhole(name), "memo more\xC3\xA9\x1A");  // UTF-8 on disk, the mark included
    EXPECT_TRUE(h.sawOnRow(23, "  Enter file path & name to write memo to"));
    EXPECT_TRUE(h.sawOnRow(15, "Options"));
  }
}

TEST(MemoEditor, AnExistingFileIsOverwrittenAppendedAfterItsMarksOrLeft) {
  struct Case {
    int key;
    std::string expected;
  };
  const Case cases[] = {
      {key::Enter, "old line\x1A\x1A"},  // Cancel is preselected
      {'O', "new\x1A"},
      {'A', "old line\r\nnew\x1A"},
      {key::Esc, "old line\x1A\x1A"},  // Esc is Cancel: it never overwrites
  };
  for (const Case& c : cases) {
    MemoRuntime h;
    const std::string name = h.path("exists.txt");
    writeWhole(name, "old line\x1A\x1A");
    h.terminal.press(key::ctrl('k')).press('W').type(name).press(key::Enter).press(c.key);
    h.terminal.press(key::Esc);
    EXPECT_EQ(edit("new"), "new");
    EXPECT_EQ(readWhole(name), c.expected) << c.key;
    EXPECT_TRUE(h.sawOnRow(16, "File Exists"));
  }
}

TEST(MemoEditor, TheNameGivenLastIsOfferedAgain) {
  MemoRuntime h;
  const std::string name = h.path("memo.txt");
  h.terminal.press(key::ctrl('k')).press('W').type(name).press(key::Enter).press(key::Esc);
  EXPECT_EQ(edit("first"), "first");
  h.terminal.press(key::ctrl('k')).press(key::Enter).press(key::Enter).press('O').press(key::Esc);
  EXPECT_EQ(edit("second"), "second");  // the last choice "Write to a file" is preselected too
  EXPECT_EQ(readWhole(name), "second\x1A");
}

// The file goes through the platform's file system: a refusal there is reported like a folder
// that does not exist.
TEST(MemoEditor, AFileThatCannotBeWrittenIsReportedAndEditingGoesOn) {
  for (bool refusedByFileSystem : {false, true}) {
    SCOPED_TRACE(refusedByFileSystem);
    MemoRuntime h;
    test::FaultFileSystem faults(*h.os.files);
    if (refusedByFileSystem) {
      faults.failAt(1, true);
      h.os.files = &faults;
    }
    const std::string name = h.path(refusedByFileSystem ? "f.txt" : "missing/f.txt");
    h.terminal.press(key::ctrl('k')).press('W').type(name).press(key::Enter);
    h.terminal.after(5000).press('Z').press(key::Esc).press('A');
    EXPECT_EQ(edit("text"), "Zext");
    EXPECT_TRUE(h.sawOnRow(11, "Error writing to file " + name));
    EXPECT_EQ(readWhole(name), "");
  }
}

TEST(MemoEditor, MessageLineShowsWordWrapAndTheRowFromZero) {
  MemoRuntime h;
  h.terminal.press(key::Down).press(key::End).press(key::alt('w')).press(key::Esc);
  EXPECT_EQ(edit("ab\r\ncd"), "ab\r\ncd");
  ASSERT_GE(h.seen.size(), 4u);
  const std::string first = h.seen[0].rowText(23);
  EXPECT_EQ(first.substr(0, 55), std::string(15, ' ') + "Word Wrap On  (ALT W)" + std::string(19, ' '));
  EXPECT_EQ(first.substr(55), "Row: 0    Column: 0  " + std::string(4, ' '));
  EXPECT_EQ(h.seen[1].rowText(23).substr(55, 21), "Row: 1    Column: 0  ");
  EXPECT_EQ(h.seen[2].rowText(23).substr(55, 21), "Row: 1    Column: 2  ");
  EXPECT_EQ(h.seen[3].rowText(23).substr(15, 21), "Word Wrap Off (ALT W)");
  const std::uint8_t message = attrOf(ZWINSTATIC(slot::MessageColour).text());
  EXPECT_EQ(h.seen[0].at(23, 55).attr, message);
  EXPECT_EQ(h.seen[0].at(23, 15).attr, message);
}

TEST(MemoEditor, WrapsWordsAtTheLineLengthWithoutStoringTheBreaks) {
  MemoRuntime h;
  std::string words;
  for (int i = 0; i < 13; ++i) words += "abcdefghi ";
  h.terminal.type(words).press(key::Esc).press('A');
  EXPECT_EQ(edit(""), words);
  const platform::ScreenBuffer& s = h.seen.back();  // the Memo Action list covers rows 15 on
  std::string row;
  for (int i = 0; i < 6; ++i) row += "abcdefghi ";
  EXPECT_EQ(s.rowText(6).substr(6, 69), row + std::string(9, ' '));
  EXPECT_EQ(s.rowText(7).substr(6, 69), row + std::string(9, ' '));
  EXPECT_EQ(s.rowText(8).substr(6, 10), "abcdefghi ");
}

TEST(MemoEditor, AReadOnlyTextCannotChange) {
  MemoRuntime h;
  h.terminal.press('x').press(key::Enter).press(key::Del).press(key::Ins).press(key::Esc);
  EXPECT_EQ(edit("fixed", false), "fixed");
  EXPECT_EQ(h.terminal.keysLeft(), 0u);  // Esc ended at once: nothing had changed
  EXPECT_FALSE(h.screen.memo.insert);
}

TEST(MemoEditor, CursorShowsTheInsertModeAcrossEdits) {
  MemoRuntime h;
  h.terminal.press(key::Ins).press(key::alt('i')).press(key::Ins).press(key::Esc);
  edit("a");
  ASSERT_GE(h.seen.size(), 4u);
  EXPECT_EQ(h.seen[0].cursorShape(), platform::CursorShape::Underline);
  EXPECT_EQ(h.seen[1].cursorShape(), platform::CursorShape::Block);
  EXPECT_EQ(h.seen[2].cursorShape(), platform::CursorShape::Underline);
  EXPECT_EQ(h.seen[3].cursorShape(), platform::CursorShape::Block);
  h.seen.clear();
  h.terminal.press('b').press(key::Esc).press('A');
  EXPECT_EQ(edit("a"), "ba");  // insert mode carries over to the next edit
  EXPECT_EQ(h.seen[0].cursorShape(), platform::CursorShape::Block);
}

TEST(MemoEditor, ReadingAFileTypesItInPieceByPiece) {
  MemoRuntime h;
  const std::string name = h.path("in.txt");
  // 49 bytes, then a two-byte character across the first piece's end, LF and CR LF line ends,
  // and a mark after which nothing is read.
  const std::string x48(48, 'x');
  writeWhole(name, x48 +
                       "\n\xC3\xA9\xE2\x94\x82 two\r\nthree\n\x1A"
                       "after");
  h.terminal.press(key::ctrl('k')).press('R').type(name).press(key::Enter);
  h.terminal.after(1000).press(key::Esc).press('A');
  EXPECT_EQ(edit(""), x48 + "\r\n\x82\xB3 two\r\nthree\r\n");
  EXPECT_FALSE(h.screen.memo.read.file);
  EXPECT_TRUE(h.sawOnRow(23, "  Enter file path & name to read"));
}

TEST(MemoEditor, AFileToReadThatIsMissingOrNoPlainFileIsReported) {
  for (const std::string name : {"none.txt", ""}) {  // "": the folder itself
    MemoRuntime h;
    h.terminal.press(key::ctrl('k')).press('R').type(h.path(name)).press(key::Enter);
    h.terminal.after(5000).press(key::Esc);
    EXPECT_EQ(edit("same"), "same");
    EXPECT_TRUE(h.sawOnRow(11, "File does not exist")) << name;
  }
}

TEST(MemoEditor, GraphicsCharactersAreTypedAsCharactersAndF7RepeatsThePick) {
  MemoRuntime h;
  h.screen.dialog.graphChar = 12;
  // Right moves the grid to 13, which as a key would be Enter; F7 types it again without the grid.
  h.terminal.press(key::ctrl('k')).press('G').press(key::Right).press(key::Enter);
  h.terminal.press(key::F7).press(key::Esc).press('A');
  EXPECT_EQ(edit(""), "\r\r");
  EXPECT_TRUE(hasHotKey(key::F7));
  EXPECT_EQ(h.screen.memo.lastOption, 'G');
  EXPECT_EQ(h.terminal.keysLeft(), 0u);  // no grid waited for a key after F7
  // The binding stays for later edits.
  h.terminal.press(key::F7).press(key::Esc).press('A');
  EXPECT_EQ(edit("xy"), "\ry");  // overwrite mode: the pick replaces the x
}

TEST(MemoEditor, TheCursorIsKeptAboveTheLineLimit) {
  MemoRuntime h;
  h.screen.memo.lineLimit = 2;
  h.terminal.press(key::Enter).press(key::Enter).press(key::Enter).press('X');
  h.terminal.press(key::Esc).press('A');
  EXPECT_EQ(edit(""), "\r\nX\r\n\r\n");
}

TEST(MemoEditor, OwnWindowAndKeyBarArePutBack) {
  MemoRuntime h;
  ZBKEY(true);
  const std::string before = h.row(4);
  WordArgs args;
  args.text = "boxed";
  args.top = 5;
  args.left = 10;
  args.bottom = 8;
  args.right = 40;
  args.ownWindow = true;
  h.terminal.press(key::Esc);
  EXPECT_EQ(ZWORD(args), "boxed");
  ASSERT_FALSE(h.seen.empty());
  EXPECT_EQ(h.seen[0].at(4, 9).ch, 0xDA);  // a window one cell larger than the area
  EXPECT_EQ(h.seen[0].at(9, 41).ch, 0xD9);
  EXPECT_EQ(h.seen[0].rowText(5).substr(10, 5), "boxed");
  EXPECT_EQ(h.seen[0].rowText(24), std::string(80, ' '));  // no key bar while editing
  EXPECT_EQ(h.row(4), before);
  EXPECT_TRUE(ZBKEY());
}

TEST(MemoEditor, SizeWindowIsShownDisabled) {
  MemoRuntime h;
  h.terminal.press(key::ctrl('k')).press('S').press(key::Esc).press(key::Esc);
  EXPECT_EQ(edit("x"), "x");
  EXPECT_EQ(h.terminal.keysLeft(), 0u);  // 'S' chose nothing: the list stayed until Esc
  EXPECT_TRUE(h.sawOnRow(19, "Size Window"));
}

}  // namespace
}  // namespace kv::screen
