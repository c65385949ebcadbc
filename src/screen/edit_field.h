// The edit buffer of one input field: the text a value shows through its picture, the cursor, and
// what each editing key does to them. It knows nothing of the screen, so every editing rule can
// be tried without one; the field editor (field_editor.h) reads keys, draws the buffer and decides
// which keys end the field.
//
// The text has one character per template position. Positions that take typed input are slots;
// every other position is a literal that the cursor skips. The cursor stands on a slot, or one
// past the end of the text once typing has run out of room (the field editor ends the field
// then, or beeps and stays in confirm mode).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "values/date_format.h"
#include "values/value.h"

namespace kv::screen {

enum class [[nodiscard]] EditResult{
    Handled,  // the key changed the text, the cursor or the mode
    Ignored,  // the key means nothing here (a refused character, a code above 255 ...)
    PastEnd,  // typing ran past the last position, or Right pushed the cursor out
};

class EditField {
 public:
  // Gives the field the focus: value shown through picture, cursor on the first slot.
  EditField(const values::Value& value, std::string_view picture, const values::DateSettings& dates);

  const std::string& text() const { return text_; }
  int cursor() const { return cursor_; }
  int size() const { return static_cast<int>(text_.size()); }
  // Columns the field takes on the screen (the S number when it scrolls, else the text's size),
  // the first text position shown there and the shown part itself.
  int width() const;
  int offset() const { return offset_; }
  std::string visible() const;

  // The text taken back as a value of the original value's type (nil for an impossible date).
  values::Value value() const;
  bool numeric() const { return like_.isNumber(); }
  // A date field whose text is no possible date (blanks are the blank date and are fine).
  bool impossibleDate() const;

  // Applies one editing key: Ins, Ctrl-U, Home, End, Left, Right, Ctrl-Left, Ctrl-Right,
  // Backspace, Del, Ctrl-T, Ctrl-Y, "." / "," in a number, or a typed code 1-255. insert is the
  // insert mode; Ins switches it. The keys that end a field are the caller's business.
  EditResult apply(int key, bool& insert);

  // Cursor to the first slot (an impossible date is sent back there).
  void toStart();

 private:
  bool isSlot(int pos) const;
  int firstSlot() const;
  int lastSlot() const;
  int nextSlot(int pos) const;  // size() when there is none
  int prevSlot(int pos) const;  // -1 when there is none
  int runEnd(int pos) const;    // last slot of the unbroken run of slots that holds pos
  int endOfText() const;
  void moveTo(int pos);
  void clearSlots(int from);
  void deleteAt(int pos, int count);
  void insertAt(int pos, char c);
  EditResult type(char c, bool insert);
  EditResult toDecimals();

  values::Value like_;
  std::string picture_;
  values::DateSettings dates_;
  std::string templ_;
  bool capitals_ = false;
  bool clearOnType_ = false;  // armed until the first key: K, or the first key of a number
  bool clearArmedAtFocus_ = false;
  std::string text_;
  std::string undo_;
  int cursor_ = 0;
  int offset_ = 0;
  int scroll_ = 0;
};

}  // namespace kv::screen
