// A multi-line editing area: a text of code page 437 bytes edited in a rectangle of the screen,
// with word wrap at a line length, insert and overwrite typing, scrolling inside the rectangle
// and a key handler that decides what the keys the area does not handle itself do.
//
// The text is a list of hard lines, written out with CR LF between them as memo texts are
// stored. Word wrap is only a way of showing a hard line: it is laid out in rows of at most the
// line length (a row breaks after the last blank that fits, a word longer than the line length
// is cut), and a typed character reflows its line at once. No soft break is stored, so the text
// that comes back holds exactly the line breaks the user typed. With word wrap off each hard line
// is one row and the area scrolls sideways.
//
// Line numbers (from 1) and columns (from 0) given to the key handler count rows as shown.
//
// Keys the area handles: the arrows, Home/End (row start and end), PgUp/PgDn (a screenful),
// Ctrl-Home and Ctrl-PgUp (top of the text), Ctrl-PgDn (end of the text), Ctrl-Left/Ctrl-Right
// (word left and right), and when the text is editable: typing codes 32-255, Enter (splits the
// line, also in overwrite mode), Backspace, Del (both join lines at a line's edge), Tab (blanks
// to the next multiple of four columns), Ctrl-T (deletes the word right of the cursor), Ctrl-Y
// (deletes the row). In a read-only area the editing keys do nothing. Every other key (Esc,
// Ctrl-W, Ctrl-K, Ins, Alt and function keys ...) goes to the key handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::screen {

// The key handler's modes and result codes.
namespace area {
constexpr int Idle = 0, KeyUnchanged = 1, KeyChanged = 2, Start = 3;
constexpr int Default = 0, ToggleInsert = 22, Save = 23, Abandon = 27, Ignore = 32, ToggleWrap = 34;
// A key reader may give Literal + a byte: the byte is typed as a character whatever its code (a
// character picked from the grid may be code 13 or 8, which as keys would be Enter or Backspace).
constexpr int Literal = 0x10000;
}  // namespace area

struct TextAreaHooks {
  // Called with Start once, Idle before every key wait, and KeyUnchanged/KeyChanged for a key
  // the area does not handle; returns a result code. Without a handler, Esc abandons, Ctrl-W
  // saves and other keys do nothing.
  std::function<int(int mode, int line, int column)> handler;
  // Waits for the next key.
  std::function<int()> readKey;
  // Text to type in at the cursor before the next key is read ("" when none): a CR LF in it is a
  // line break, a tab blanks to the next stop, every other byte a character.
  std::function<std::string()> takeTyped;
};

struct TextAreaGeometry {
  int top = 0, left = 0, bottom = 21, right = 79;  // inclusive
  int lineLength = 79;                             // wrap column; below 1 counts as 1
};

class TextArea {
 public:
  // Takes a text with CR LF (or LF) line ends; a soft break (code 141 before LF) left by another
  // editor becomes a blank.
  TextArea(std::string_view text, TextAreaGeometry geometry, bool editable);

  // The text with CR LF between lines.
  std::string text() const;
  // Whether the text differs from what the area started with (or last run started with).
  bool changed() const;

  bool insert() const { return insert_; }
  void setInsert(bool on) { insert_ = on; }
  bool wordWrap() const { return wrap_; }
  void setWordWrap(bool on);

  // The cursor: row as shown (from 1), column in it (from 0); hard line and offset in it.
  int line() const;
  int column() const;
  int hardLine() const { return para_; }
  int offset() const { return pos_; }

  // Applies a key the area handles; false (nothing done) for a key it leaves to the handler.
  bool apply(int key);
  // Types text at the cursor as typed keys would (a CR LF is Enter, a tab blanks to the next
  // stop, also in overwrite mode); nothing when read-only.
  void type(std::string_view text);

  // Draws the visible rows in attr and puts the cursor at its place.
  void draw(std::uint8_t attr);

  // Edits until the handler says save (returns area::Save) or abandon (returns area::Abandon;
  // the text is then the one the run started with).
  int run(const TextAreaHooks& hooks, std::uint8_t attr);

 private:
  struct RowRef {
    int para = 0, row = 0;
  };
  const std::vector<int>& rowsOf(int para) const;  // row start offsets of a hard line
  void invalidate(int para);
  void invalidateAll();
  int rowOfCursor() const;              // row within the cursor's hard line
  int rowEnd(int para, int row) const;  // last offset the cursor may take in the row
  int absoluteRow() const;              // row from 0 in the whole text
  int totalRows() const;
  RowRef rowAt(int absolute) const;
  void moveToRow(int absolute, int column);
  void keepColumn();
  void scrollToCursor();

  void typeChar(char c);
  void breakLine();
  void backspace();
  void deleteAt();
  void deleteWordRight();
  void deleteRow();
  void wordRight();
  void wordLeft();

  TextAreaGeometry geo_;
  bool editable_;
  bool insert_ = false;
  bool wrap_ = true;
  std::vector<std::string> lines_;
  std::vector<std::string> original_;
  mutable std::vector<std::vector<int>> rows_;  // empty: not laid out yet
  int para_ = 0, pos_ = 0;                      // cursor
  int wantCol_ = 0;                             // column Up and Down aim for
  int topRow_ = 0, leftCol_ = 0;
};

}  // namespace kv::screen
