// The editing area. Each hard line keeps the start offsets of its rows, laid out again only when
// that line changes or the wrap settings do, so typing into a long text costs the one line.
#include "screen/text_area.h"

#include <algorithm>

#include "platform/keys.h"
#include "screen/draw.h"

namespace kv::screen {

namespace {
constexpr int kTabSize = 4;
}

// Cuts the text into hard lines at CR LF or a lone LF. Code 8D before a LF is a soft line end and
// joins the two parts; a CR or 8D without a LF stays as a character.
TextArea::TextArea(std::string_view text, TextAreaGeometry geometry, bool editable)
    : geo_(geometry), editable_(editable) {
  // At a width of 0 the wrapping loop in rowsOf would never advance.
  geo_.lineLength = std::max(1, geo_.lineLength);
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool lfNext = i + 1 < text.size() && text[i + 1] == '\n';
    if (c == '\r' && lfNext) {
      lines_.push_back(std::move(line));
      // A moved-from string has no guaranteed content, so it is cleared before the next line is
      // gathered.
      line.clear();
      ++i;
    } else if (c == '\n') {
      lines_.push_back(std::move(line));
      line.clear();
    } else if (static_cast<unsigned char>(c) == 0x8D && lfNext) {
      // The joined words need a blank between them: "one" and "two" become "one two", while "one "
      // gets no second blank.
      if (!line.empty() && line.back() != ' ') line += ' ';
      ++i;
    } else {
      line += c;
    }
  }
  // Added even when empty, so there is at least one line and a line end at the close of the text
  // survives.
  lines_.push_back(std::move(line));
  original_ = lines_;
  // An empty row list means the line has not been laid out yet.
  rows_.assign(lines_.size(), {});
}

// Joins with CR LF whatever the line ends were, and soft line ends are gone, so the result can
// differ from the text passed in without an edit.
std::string TextArea::text() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) out += "\r\n";
    out += lines_[i];
  }
  return out;
}

// Compares contents: an edit that is typed back again counts as no change.
bool TextArea::changed() const { return lines_ != original_; }

void TextArea::setWordWrap(bool on) {
  wrap_ = on;
  invalidateAll();
  leftCol_ = 0;
}

// ---- layout ----

const std::vector<int>& TextArea::rowsOf(int para) const {
  // Laid out on demand and kept until invalidated. The reference points into rows_, so do not hold
  // it across an insertion or removal of lines.
  std::vector<int>& rows = rows_[static_cast<std::size_t>(para)];
  if (!rows.empty()) return rows;
  // Even an empty line has one row, which lets the callers count and index rows without a check.
  rows.push_back(0);
  if (!wrap_) return rows;
  const std::string& s = lines_[static_cast<std::size_t>(para)];
  const int n = static_cast<int>(s.size()), width = geo_.lineLength;
  int start = 0;
  // With a width of 10, "hello brave world" breaks after the blanks at 5 and 11, giving rows that
  // start at 0, 6 and 12. More than width characters are left here, so index start + width exists.
  while (n - start > width) {
    // Break after the last blank that fits (a blank just past the width still ends the row);
    // a word longer than the width is cut.
    int next = start + width;
    for (int i = start + width; i > start; --i) {
      if (s[static_cast<std::size_t>(i)] == ' ') {
        next = i + 1;
        break;
      }
    }
    rows.push_back(next);
    start = next;
  }
  return rows;
}

// Must follow a change to a line's characters, or its rows would keep offsets into the old text.
void TextArea::invalidate(int para) { rows_[static_cast<std::size_t>(para)].clear(); }

void TextArea::invalidateAll() {
  for (auto& r : rows_) r.clear();
}

// The last row starting at or before the cursor: with starts 0, 6 and 12, position 5 is in row 0
// and position 6 in row 1.
int TextArea::rowOfCursor() const {
  const std::vector<int>& rows = rowsOf(para_);
  return static_cast<int>(std::upper_bound(rows.begin(), rows.end(), pos_) - rows.begin()) - 1;
}

// The last cursor position in the row. The next row's start already belongs to that row, so a
// wrapped row ends one before it; a line's last row also allows the place behind its last
// character.
int TextArea::rowEnd(int para, int row) const {
  const std::vector<int>& rows = rowsOf(para);
  if (row + 1 < static_cast<int>(rows.size())) return rows[static_cast<std::size_t>(row) + 1] - 1;
  return static_cast<int>(lines_[static_cast<std::size_t>(para)].size());
}

// Counts the rows of the lines above, laying out those that are not yet.
int TextArea::absoluteRow() const {
  int n = 0;
  for (int p = 0; p < para_; ++p) n += static_cast<int>(rowsOf(p).size());
  return n + rowOfCursor();
}

int TextArea::totalRows() const {
  int n = 0;
  for (int p = 0; p < static_cast<int>(lines_.size()); ++p) n += static_cast<int>(rowsOf(p).size());
  return n;
}

// Walks the lines, taking off their row counts, and stops at the last one; a number past the end
// gives the last row of the text.
TextArea::RowRef TextArea::rowAt(int absolute) const {
  int p = 0;
  for (; p + 1 < static_cast<int>(lines_.size()); ++p) {
    const int count = static_cast<int>(rowsOf(p).size());
    if (absolute < count) break;
    absolute -= count;
  }
  const int last = static_cast<int>(rowsOf(p).size()) - 1;
  return {p, std::clamp(absolute, 0, last)};
}

// Counted from 1, unlike column, which counts from 0.
int TextArea::line() const { return absoluteRow() + 1; }

int TextArea::column() const { return pos_ - rowsOf(para_)[static_cast<std::size_t>(rowOfCursor())]; }

// Goes to the nearest existing row and, if that row is shorter than column, to its end. wantCol_
// is left alone, so the cursor returns to its old column once a longer row is reached.
void TextArea::moveToRow(int absolute, int column) {
  const RowRef ref = rowAt(std::clamp(absolute, 0, totalRows() - 1));
  para_ = ref.para;
  const int start = rowsOf(ref.para)[static_cast<std::size_t>(ref.row)];
  pos_ = std::min(start + column, rowEnd(ref.para, ref.row));
}

void TextArea::keepColumn() { wantCol_ = column(); }

// Moves the view no further than needed to show the cursor: with 5 rows showing from row 0, a
// cursor on row 12 makes row 8 the top one.
void TextArea::scrollToCursor() {
  const int height = geo_.bottom - geo_.top + 1, width = geo_.right - geo_.left + 1;
  const int row = absoluteRow(), col = column();
  if (row < topRow_) topRow_ = row;
  if (row >= topRow_ + height) topRow_ = row - height + 1;
  // Pulls the view back after rows were deleted, so that it does not stand past the end: 10 rows
  // in a height of 5 allow a top of 5 at most.
  topRow_ = std::clamp(topRow_, 0, std::max(0, std::min(row, totalRows() - height)));
  if (col < leftCol_) leftCol_ = col;
  if (col >= leftCol_ + width) leftCol_ = col - width + 1;
}

// Scrolls first, since the rows and the cursor's place are worked out from topRow_ and leftCol_.
// Screen rows below the text are written as blanks to wipe what was there.
void TextArea::draw(std::uint8_t attr) {
  scrollToCursor();
  const int height = geo_.bottom - geo_.top + 1, width = geo_.right - geo_.left + 1;
  const int total = totalRows();
  RowRef ref = rowAt(topRow_);
  for (int r = 0; r < height; ++r) {
    std::string shown;
    if (topRow_ + r < total) {
      const std::string& s = lines_[static_cast<std::size_t>(ref.para)];
      const std::vector<int>& rows = rowsOf(ref.para);
      const std::size_t start = static_cast<std::size_t>(rows[static_cast<std::size_t>(ref.row)]);
      const std::size_t end = ref.row + 1 < static_cast<int>(rows.size())
                                  ? static_cast<std::size_t>(rows[static_cast<std::size_t>(ref.row) + 1])
                                  : s.size();
      const std::size_t from = start + static_cast<std::size_t>(leftCol_);
      if (from < end) shown = s.substr(from, end - from);
      if (ref.row + 1 < static_cast<int>(rows.size())) {
        ++ref.row;
      } else {
        ++ref.para;
        ref.row = 0;
      }
    }
    buffer().write(geo_.top + r, geo_.left, padRight(shown, static_cast<std::size_t>(width)), attr);
  }
  setCursor(geo_.top + absoluteRow() - topRow_, geo_.left + column() - leftCol_);
}

// ---- editing ----

void TextArea::typeChar(char c) {
  std::string& s = lines_[static_cast<std::size_t>(para_)];
  // Overwriting needs a character under the cursor; at the line's end the character is added, so a
  // line break is never typed over.
  if (insert_ || pos_ >= static_cast<int>(s.size())) s.insert(static_cast<std::size_t>(pos_), 1, c);
  else s[static_cast<std::size_t>(pos_)] = c;
  ++pos_;
  invalidate(para_);
}

void TextArea::breakLine() {
  std::string& s = lines_[static_cast<std::size_t>(para_)];
  // Copied out before the line is cut; s must not be used after the insertion below, which can
  // move the strings.
  std::string tail = s.substr(static_cast<std::size_t>(pos_));
  s.resize(static_cast<std::size_t>(pos_));
  invalidate(para_);
  lines_.insert(lines_.begin() + para_ + 1, std::move(tail));
  // rows_ runs index for index with lines_, so both get their new entry at the same place.
  rows_.insert(rows_.begin() + para_ + 1, std::vector<int>{});
  ++para_;
  pos_ = 0;
}

// At the start of a line the cursor first goes to the end of the line above, where deleteAt joins
// the two.
void TextArea::backspace() {
  if (pos_ > 0) {
    lines_[static_cast<std::size_t>(para_)].erase(static_cast<std::size_t>(pos_) - 1, 1);
    --pos_;
    invalidate(para_);
  } else if (para_ > 0) {
    --para_;
    pos_ = static_cast<int>(lines_[static_cast<std::size_t>(para_)].size());
    deleteAt();
  }
}

// At a line's end the next line is pulled up; at the end of the text nothing is removed.
void TextArea::deleteAt() {
  std::string& s = lines_[static_cast<std::size_t>(para_)];
  if (pos_ < static_cast<int>(s.size())) {
    s.erase(static_cast<std::size_t>(pos_), 1);
  } else if (para_ + 1 < static_cast<int>(lines_.size())) {
    s += lines_[static_cast<std::size_t>(para_) + 1];
    lines_.erase(lines_.begin() + para_ + 1);
    rows_.erase(rows_.begin() + para_ + 1);
  }
  invalidate(para_);
}

// Takes the rest of the word and the blanks behind it: at the start of "one two" it leaves "two".
// At a line's end it joins the next line instead.
void TextArea::deleteWordRight() {
  std::string& s = lines_[static_cast<std::size_t>(para_)];
  const std::size_t n = s.size();
  std::size_t end = static_cast<std::size_t>(pos_);
  if (end >= n) return deleteAt();
  while (end < n && s[end] != ' ') ++end;
  while (end < n && s[end] == ' ') ++end;
  s.erase(static_cast<std::size_t>(pos_), end - static_cast<std::size_t>(pos_));
  invalidate(para_);
}

// Deletes the row as shown, not the hard line: with the rows of "hello brave world" starting at 0,
// 6 and 12, deleting the middle one leaves "hello world". A line of a single row goes completely,
// and the text's last remaining line is just emptied, because lines_ must never be empty.
void TextArea::deleteRow() {
  const std::vector<int> rows = rowsOf(para_);
  const int row = rowOfCursor();
  std::string& s = lines_[static_cast<std::size_t>(para_)];
  if (rows.size() == 1) {
    if (lines_.size() > 1) {
      lines_.erase(lines_.begin() + para_);
      rows_.erase(rows_.begin() + para_);
      para_ = std::min(para_, static_cast<int>(lines_.size()) - 1);
    } else {
      s.clear();
    }
    pos_ = 0;
    return;
  }
  const int start = rows[static_cast<std::size_t>(row)];
  const int end =
      row + 1 < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row) + 1] : static_cast<int>(s.size());
  s.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  pos_ = std::min(start, static_cast<int>(s.size()));
  invalidate(para_);
}

// Stops at the start of the next word; from a line's end it enters the next line and skips its
// leading blanks.
void TextArea::wordRight() {
  const std::string* s = &lines_[static_cast<std::size_t>(para_)];
  auto n = [&] { return static_cast<int>(s->size()); };
  if (pos_ >= n()) {
    if (para_ + 1 >= static_cast<int>(lines_.size())) return;
    ++para_;
    pos_ = 0;
    s = &lines_[static_cast<std::size_t>(para_)];
  } else {
    while (pos_ < n() && (*s)[static_cast<std::size_t>(pos_)] != ' ') ++pos_;
  }
  while (pos_ < n() && (*s)[static_cast<std::size_t>(pos_)] == ' ') ++pos_;
}

// Steps back over blanks, then over the word before them. From a line's start it begins at the end
// of the line above.
void TextArea::wordLeft() {
  if (pos_ == 0) {
    if (para_ == 0) return;
    --para_;
    pos_ = static_cast<int>(lines_[static_cast<std::size_t>(para_)].size());
  }
  const std::string& s = lines_[static_cast<std::size_t>(para_)];
  while (pos_ > 0 && s[static_cast<std::size_t>(pos_) - 1] == ' ') --pos_;
  while (pos_ > 0 && s[static_cast<std::size_t>(pos_) - 1] != ' ') --pos_;
}

// Types a whole text without treating its codes as keys: CR LF breaks the line, a Tab becomes
// blanks (3 from column 5, to reach 8), and other codes go in as characters.
void TextArea::type(std::string_view text) {
  if (!editable_) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      breakLine();
      ++i;
    } else if (text[i] == '\t') {
      // Blanks to the next stop in either mode: in overwrite mode the Tab key only moves the
      // cursor, which at a line's end would drop the tab from text that is read in.
      for (int n = kTabSize - column() % kTabSize; n > 0; --n) typeChar(' ');
    } else {
      typeChar(text[i]);
    }
  }
  keepColumn();
}

// Returns true for a key the area deals with itself, even if nothing changes, and false for one
// that run should pass on.
bool TextArea::apply(int key) {
  const int height = geo_.bottom - geo_.top + 1;
  const int lastPara = static_cast<int>(lines_.size()) - 1;
  auto lineSize = [&] { return static_cast<int>(lines_[static_cast<std::size_t>(para_)].size()); };
  switch (key) {
    // Vertical moves return at once, past the keepColumn at the end, so a run of them aims at the
    // same column.
    case key::Up: moveToRow(absoluteRow() - 1, wantCol_); return true;
    case key::Down: moveToRow(absoluteRow() + 1, wantCol_); return true;
    case key::PgUp:
      // The view moves with the cursor, which so keeps its screen row where the text allows.
      topRow_ = std::max(0, topRow_ - height);
      moveToRow(absoluteRow() - height, wantCol_);
      return true;
    case key::PgDn:
      topRow_ += height;
      moveToRow(absoluteRow() + height, wantCol_);
      return true;
    case key::Left:
      if (pos_ > 0) {
        --pos_;
      } else if (para_ > 0) {
        --para_;
        pos_ = lineSize();
      }
      break;
    case key::Right:
      if (pos_ < lineSize()) {
        ++pos_;
      } else if (para_ < lastPara) {
        ++para_;
        pos_ = 0;
      }
      break;
    case key::Home: pos_ = rowsOf(para_)[static_cast<std::size_t>(rowOfCursor())]; break;
    case key::End: pos_ = rowEnd(para_, rowOfCursor()); break;
    case key::CtrlHome:
    case key::CtrlPgUp: para_ = pos_ = 0; break;
    case key::CtrlPgDn:
      para_ = lastPara;
      pos_ = lineSize();
      break;
    case key::CtrlLeft: wordLeft(); break;
    case key::CtrlRight: wordRight(); break;
    case key::Enter:
    case key::Backspace:
    case key::Del:
    case key::Tab:
    case key::ctrl('t'):
    case key::ctrl('y'):
      // Still reported as dealt with, so in a read-only area these keys do not reach the handler.
      if (!editable_) return true;
      // Tab types blanks in insert mode but otherwise moves to the next stop, no further than the
      // line's end.
      if (key == key::Enter) breakLine();
      else if (key == key::Backspace) backspace();
      else if (key == key::Del) deleteAt();
      else if (key == key::ctrl('t')) deleteWordRight();
      else if (key == key::ctrl('y')) deleteRow();
      else if (insert_) type("\t");
      else pos_ = std::min(pos_ + kTabSize - column() % kTabSize, lineSize());
      break;
    default:
      // A code raised by Literal is typed as a character even if it equals a key: Literal + 13
      // puts in character 13 and breaks no line.
      if (key >= area::Literal && key < area::Literal + 256) {
        if (editable_) typeChar(static_cast<char>(key - area::Literal));
        break;
      }
      if (key < 32 || key > 255) return false;
      if (editable_) typeChar(static_cast<char>(key));
      break;
  }
  keepColumn();
  return true;
}

// Repeats an idle call, typed-in text, drawing and one key until Save or Abandon. The text at
// entry becomes the one that changed compares with and Abandon brings back.
int TextArea::run(const TextAreaHooks& hooks, std::uint8_t attr) {
  original_ = lines_;
  auto call = [&](int mode) { return hooks.handler ? hooks.handler(mode, line(), column()) : 0; };
  call(area::Start);
  for (;;) {
    scrollToCursor();
    call(area::Idle);
    // While text keeps coming, the loop starts over without drawing or reading a key, so the idle
    // call can supply the next piece first.
    if (hooks.takeTyped) {
      const std::string typed = hooks.takeTyped();
      if (!typed.empty()) {
        type(typed);
        continue;
      }
    }
    draw(attr);
    const int key = hooks.readKey();
    if (apply(key)) continue;
    int code = area::Default;
    // With a handler the codes it returns decide, and Esc and Ctrl-W have no fixed meaning; they
    // leave the area by themselves when there is none.
    if (hooks.handler) code = call(changed() ? area::KeyChanged : area::KeyUnchanged);
    else if (key == key::Esc) code = area::Abandon;
    else if (key == key::ctrl('w')) code = area::Save;
    switch (code) {
      case area::ToggleInsert: insert_ = !insert_; break;
      case area::ToggleWrap: setWordWrap(!wrap_); break;
      case area::Save: return area::Save;
      case area::Abandon:
        lines_ = original_;
        // The old layouts belong to the discarded text, and the number of lines may differ.
        rows_.assign(lines_.size(), {});
        para_ = pos_ = 0;
        return area::Abandon;
      default:  // the key does nothing
        break;
    }
  }
}

}  // namespace kv::screen
