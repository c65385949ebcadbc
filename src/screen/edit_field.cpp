#include "screen/edit_field.h"

#include <algorithm>

#include "platform/keys.h"
#include "values/date_format.h"
#include "values/picture.h"

namespace kv::screen {

using values::Value;

EditField::EditField(const Value& value, std::string_view picture, const values::DateSettings& dates)
    : like_(value), picture_(picture), dates_(dates) {
  values::Picture pic = values::parsePicture(picture);
  capitals_ = pic.has('!');
  scroll_ = pic.scrollWidth;
  text_ = values::formatValue(value, pic, dates);
  templ_ = values::editTemplate(value, pic, dates);
  // The two map position to position; should a picture give them different lengths, the
  // template decides how many positions the field has.
  if (templ_.size() < text_.size()) templ_.resize(text_.size(), ' ');
  text_.resize(templ_.size(), ' ');
  // K clears a text on the first typed key. A number does the same: typing over the digits of a
  // right-aligned number would mix the old digits into the new ones.
  clearOnType_ = pic.has('K') || like_.isNumber();
  clearArmedAtFocus_ = clearOnType_;
  undo_ = text_;
  moveTo(firstSlot());
}

int EditField::width() const { return scroll_ > 0 && scroll_ < size() ? scroll_ : size(); }

std::string EditField::visible() const { return text_.substr(offset_, width()); }

Value EditField::value() const { return values::valueFromText(text_, like_, picture_, dates_); }

bool EditField::impossibleDate() const { return like_.isDate() && !values::parseDate(text_, dates_).has_value(); }

void EditField::toStart() { moveTo(firstSlot()); }

bool EditField::isSlot(int pos) const { return pos >= 0 && pos < size() && values::isEditSlot(templ_[pos]); }

int EditField::firstSlot() const { return nextSlot(-1); }

// Without any slot this gives size(), the same answer as firstSlot.
int EditField::lastSlot() const {
  int p = prevSlot(size());
  return p < 0 ? size() : p;
}

int EditField::nextSlot(int pos) const {
  for (int p = pos + 1; p < size(); ++p)
    if (isSlot(p)) return p;
  return size();
}

int EditField::prevSlot(int pos) const {
  for (int p = std::min(pos, size()) - 1; p >= 0; --p)
    if (isSlot(p)) return p;
  return -1;
}

int EditField::runEnd(int pos) const {
  while (isSlot(pos + 1)) ++pos;
  return pos;
}

// Finds where typing would append: the slot after the last non-blank one, the first slot when all
// are blank, or the last slot when the text is full.
int EditField::endOfText() const {
  int last = -1;
  for (int p = 0; p < size(); ++p)
    if (isSlot(p) && text_[p] != ' ') last = p;
  int p = last < 0 ? firstSlot() : nextSlot(last);
  return p >= size() ? lastSlot() : p;
}

// Scrolls only as far as needed: with width 10 and offset 0, moving to 12 gives offset 3, so
// positions 3-12 show. The final clamp stops the window at the text's end even when the cursor
// stands past it.
void EditField::moveTo(int pos) {
  cursor_ = std::clamp(pos, 0, size());
  int w = width();
  if (cursor_ < offset_) offset_ = cursor_;
  if (cursor_ >= offset_ + w) offset_ = cursor_ - w + 1;
  offset_ = std::clamp(offset_, 0, size() - w);
}

void EditField::clearSlots(int from) {
  for (int p = std::max(from, 0); p < size(); ++p)
    if (isSlot(p)) text_[p] = ' ';
}

// Characters move left only within the unbroken run, so deleting in one part of a date pulls
// nothing across the separator. In a run "ABCDE", two characters deleted at B leave "ADE" and two
// blanks.
void EditField::deleteAt(int pos, int count) {
  if (!isSlot(pos) || count <= 0) return;
  int end = runEnd(pos);
  for (int p = pos; p <= end; ++p) text_[p] = p + count <= end ? text_[p + count] : ' ';
}

// Works from the right so that no character is overwritten before it is moved. The run's last
// character drops out: X inserted at B in "ABCD" gives "AXBC".
void EditField::insertAt(int pos, char c) {
  for (int p = runEnd(pos); p > pos; --p) text_[p] = text_[p - 1];
  text_[pos] = c;
}

EditResult EditField::type(char c, bool insert) {
  if (cursor_ >= size()) return EditResult::PastEnd;
  char t = templ_[cursor_];
  std::optional<char> accepted;
  // A number's digit positions also take its sign and blanks.
  if (numeric() && (t == '9' || t == '#') && (c == '-' || c == ' ')) accepted = c;
  else accepted = values::acceptTyped(t, c, capitals_);
  if (!accepted) return EditResult::Ignored;
  if (clearOnType_) {
    clearSlots(0);
    clearOnType_ = false;
  }
  if (insert) insertAt(cursor_, *accepted);
  else text_[cursor_] = *accepted;
  moveTo(nextSlot(cursor_));
  return cursor_ >= size() ? EditResult::PastEnd : EditResult::Handled;
}

// "." or "," in a number: the digits typed so far move right-aligned into the whole-number
// positions, as the number will show, and the cursor goes to the first decimal.
EditResult EditField::toDecimals() {
  std::size_t point = templ_.find('.');
  if (point == std::string::npos) return EditResult::Ignored;
  const int pointPos = static_cast<int>(point);
  std::vector<int> slots;
  std::string digits;
  for (int p = 0; p < pointPos; ++p) {
    if (!isSlot(p)) continue;
    slots.push_back(p);
    if (text_[p] != ' ') digits += text_[p];
  }
  std::size_t lead = slots.size() - std::min(slots.size(), digits.size());
  for (std::size_t i = 0; i < slots.size(); ++i) text_[slots[i]] = i < lead ? ' ' : digits[i - lead];
  int target = nextSlot(pointPos);
  moveTo(target < size() ? target : lastSlot());
  return EditResult::Handled;
}

EditResult EditField::apply(int key, bool& insert) {
  if (key == key::Ins) {
    insert = !insert;
    return EditResult::Handled;
  }
  const bool typing = key >= 1 && key <= 255 && !(numeric() && (key == '.' || key == ',')) && key != key::ctrl('U') &&
                      key != key::Home && key != key::End && key != key::Right && key != key::Left &&
                      key != key::CtrlRight && key != key::CtrlLeft && key != key::Backspace && key != key::Del &&
                      key != key::ctrl('T') && key != key::ctrl('Y');
  if (typing) return type(static_cast<char>(key), insert);
  if (key < 1 || key > 255) return EditResult::Ignored;
  clearOnType_ = false;  // any other key first keeps the old text

  auto blank = [&](int p) { return !isSlot(p) || text_[p] == ' '; };
  switch (key) {
    case key::ctrl('U'):
      text_ = undo_;
      clearOnType_ = clearArmedAtFocus_;
      moveTo(firstSlot());
      return EditResult::Handled;
    case key::Home: moveTo(firstSlot()); return EditResult::Handled;
    case key::End: moveTo(endOfText()); return EditResult::Handled;
    case key::Right: {
      int p = nextSlot(cursor_);
      if (cursor_ >= size() || p >= size()) return EditResult::PastEnd;
      moveTo(p);
      return EditResult::Handled;
    }
    case key::Left: {
      int p = prevSlot(cursor_);
      if (p < 0) return EditResult::Ignored;
      moveTo(p);
      return EditResult::Handled;
    }
    case key::CtrlRight: {
      int p = cursor_;
      while (p < size() && !blank(p)) ++p;
      while (p < size() && blank(p)) ++p;
      moveTo(p >= size() ? endOfText() : p);
      return EditResult::Handled;
    }
    case key::CtrlLeft: {
      int p = cursor_ - 1;
      while (p >= 0 && blank(p)) --p;
      if (p < 0) {
        moveTo(firstSlot());
        return EditResult::Handled;
      }
      while (p > 0 && !blank(p - 1)) --p;
      moveTo(p);
      return EditResult::Handled;
    }
    case key::Backspace: {
      int p = prevSlot(cursor_);
      if (p < 0) return EditResult::Ignored;
      moveTo(p);
      deleteAt(p, 1);
      return EditResult::Handled;
    }
    case key::Del:
      if (cursor_ >= size()) return EditResult::Ignored;
      deleteAt(cursor_, 1);
      return EditResult::Handled;
    case key::ctrl('T'): {
      if (cursor_ >= size()) return EditResult::Ignored;
      int end = runEnd(cursor_), p = cursor_;
      while (p <= end && text_[p] != ' ') ++p;
      while (p <= end && text_[p] == ' ') ++p;
      deleteAt(cursor_, p - cursor_);
      return EditResult::Handled;
    }
    case key::ctrl('Y'): clearSlots(cursor_); return EditResult::Handled;
    case '.':
    case ',': return toDecimals();  // only reached in a number
    default: return EditResult::Ignored;
  }
}

}  // namespace kv::screen
