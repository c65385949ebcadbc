// The pick list: a framed, scrolling list with a title, a highlight bar, first-letter selection,
// check marks and disabled items. It answers Yes/No questions, offers action choices and picks
// codes for form fields; inside a form (key bar shown) it moves the form's field number like a
// field would, and a fast-forwarding form passes over it without showing it.
#include <algorithm>

#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/pick_list.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "values/text_case.h"

namespace kv::screen {

using values::Value;

namespace {

constexpr char kCheckMark = '\xFB';
constexpr char kArrowUp = '\x1E', kArrowDown = '\x1F';
constexpr char kTitleLeft = '\x10', kTitleRight = '\x11';
constexpr int kDisabledTone = 2000;

// An empty prefix fits any text, so an entry value of blanks, trimmed first, finds item 1.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Silent when the platform offers no sound object.
void tone(int hz) {
  if (platform::Sound* s = rt().os.sound) s->tone(hz, 1);
}

// One open list: its geometry and what is needed to draw it.
class PickList {
 public:
  // Keeps a reference to the arguments, not a copy, so they must outlive the list. Items are
  // numbered from 1 throughout: current = 1 means items[0].
  PickList(const PopArgs& a, int current) : a_(a), n_(static_cast<int>(a.items.size())), p_(current) {}

  // Sizes the window from the items and title and puts up the frame, but draws no items: redrawAll
  // has to follow before the list can be read.
  void open() {
    const Settings& s = rt().settings;
    const int style = s.number(slot::PopupBorder);
    std::size_t longest = 0;
    for (const PickItem& item : a_.items) longest = std::max(longest, item.text.size());
    // One column more than the longest item for its check mark, two more than the title for the
    // marks around it.
    w_ = static_cast<int>(std::max(a_.title.size() + 2, longest + 1));
    std::string title = a_.title;
    if (!title.empty() && style != 0) title = kTitleLeft + trim(title) + kTitleRight;
    // One row per item, but no more than 20 - top and at least one. With top = 5, 30 items get 15
    // rows and 4 items get 4.
    h_ = std::clamp(20 - a_.top, 1, std::max(n_, 1));
    handle_ = ZNEWWINDOW(style, a_.top, a_.left, a_.top + h_ + 1, a_.left + w_ + 1);
    if (!title.empty()) {
      // Centres the title in the frame's top row: 10 characters in a width of 20 start at left +
      // 6.
      const int col = a_.left + static_cast<int>((w_ - static_cast<int>(title.size())) * 0.5) + 1;
      sayIn(a_.top, col, title, s.text(slot::FrameColour));
    }
    // Kept so that drawArrows can put the frame back where no arrow is due.
    border_ = style == 0 ? ' ' : ZWINBORDER(style)[7];
  }

  void close() { ZREVWINDOW(handle_); }

  int current() const { return p_; }
  // Goes to the nearest item when p is out of range. The clamp needs at least one item, which ZPOP
  // ensures by not opening an empty list.
  void moveTo(int p) { p_ = std::clamp(p, 1, n_); }
  bool visible(int p) const { return p >= f_ && p < f_ + h_; }

  // Puts the current item on the last row when it lies beyond the first page: p_ = 12 with h_ = 5
  // gives f_ = 8 and shows items 8 to 12.
  void redrawAll() {
    f_ = p_ <= h_ ? 1 : p_ - h_ + 1;
    for (int i = f_; i < f_ + h_ && i <= n_; ++i) drawItem(i, false);
    drawArrows();
  }

  // Brings p into view by one row of scrolling when it has just left the visible rows.
  void follow() {
    // Moves f_ by one and leaves the row scrolled in without its item; the caller draws that item,
    // or everything if this was not enough.
    const int top = a_.top + 1, bottom = a_.top + h_;
    const auto attr = static_cast<std::uint8_t>(rt().settings.number(slot::NormalAttr));
    if (p_ < f_) {
      buffer().scroll(top, a_.left + 1, bottom, a_.left + w_, -1, attr);
      --f_;
    } else if (p_ > f_ + h_ - 1) {
      buffer().scroll(top, a_.left + 1, bottom, a_.left + w_, 1, attr);
      ++f_;
    }
    drawArrows();
  }

  // The row is worked out from f_, so i must be in view and f_ must match what is on the screen.
  void drawItem(int i, bool highlighted) {
    const Settings& s = rt().settings;
    const PickItem& item = a_.items[static_cast<std::size_t>(i - 1)];
    int text = s.number(highlighted ? slot::HighlightAttr : slot::NormalAttr);
    int line = s.number(highlighted ? slot::HighlightFrameAttr : slot::FrameAttr);
    if (!item.enabled) text = line = ZNOCOLOR(text);
    // Filled to the full width, so a short text wipes whatever the row held before scrolling.
    std::string cells =
        padRight(std::string(1, item.marked ? kCheckMark : ' ') + item.text, static_cast<std::size_t>(w_));
    std::string image;
    ZMURGEC(s.flag(slot::ColourDisplay), cells, image, text, line);
    const int row = a_.top + 1 + (i - f_);
    buffer().restore(row, a_.left + 1, row, a_.left + w_, image);
  }

 private:
  // The frame character is written when there is nothing more above or below, or an arrow from an
  // earlier position would stay.
  void drawArrows() {
    const std::string& colour = rt().settings.text(slot::FrameColour);
    const char first = f_ > 1 ? kArrowUp : border_;
    const char last = f_ + h_ - 1 < n_ ? kArrowDown : border_;
    sayIn(a_.top + 1, a_.left, std::string_view(&first, 1), colour);
    sayIn(a_.top + h_, a_.left, std::string_view(&last, 1), colour);
  }

  const PopArgs& a_;
  int n_;
  // The current item, from 1 to n_.
  int p_;
  // The first item in view, then the width and height inside the frame.
  int f_ = 1, w_ = 1, h_ = 1;
  int handle_ = 0;
  char border_ = ' ';
};

}  // namespace

// Finds the starting item from the entry value, loops on keys until one of them ends the list, and
// turns the chosen index back into the entry's kind. The colours, cursor, key bar and exploding
// flag changed on the way are put back after the loop, so a new way out has to go through finish,
// not return.
values::Value ZPOP(PopArgs args) {
  Runtime& r = rt();
  Settings& s = r.settings;
  // Taken before the list reads keys of its own. If the list is passed by, this key counts as the
  // one that ended it, so the form keeps moving the way it was going.
  const int lastKeyBefore = console().lastKey();
  const int n = static_cast<int>(args.items.size());
  const Value& entry = args.current;
  const Value exploding = s.set(slot::Exploding, false);

  const bool servesField = entry.isText() && args.row && *args.row != ZMSGLINE();
  const int col = args.col.value_or(0);
  const auto width = static_cast<std::size_t>(std::max(args.width, 0));
  const std::string reverse = s.text(slot::ReverseColour);  // the form's, not the list's
  std::string typed;
  // Shows as much of the item as has been typed: after "NE" on an item "Nebraska" the field reads
  // "Ne", padded to its width.
  auto showField = [&](int p) {
    if (!servesField || p < 1 || p > n) return;
    const std::string& text = args.items[static_cast<std::size_t>(p - 1)].text;
    sayIn(*args.row, col, padRight(text.substr(0, std::min(typed.size(), text.size())), width), reverse);
    setColour(s.text(slot::StandardColour));
  };

  // A form being filled field by field numbers its fields; the list counts as one of them.
  const bool formActive = r.editor.keyBar;
  // A fast-forward left on from before ends at field 1, and a form that has no number yet starts
  // at 1.
  if (formActive) {
    if (r.editor.fieldNo && *r.editor.fieldNo == 1) s.set(slot::FastForward, false);
    if (!r.editor.fieldNo) r.editor.fieldNo = 1;
  }
  if (!args.escapable) s.set(slot::FastForward, false);  // a question must be answered

  Value result = entry;
  int endKey = lastKeyBefore;
  // An empty list is passed by too, which keeps the item lookups below in range.
  if (!s.flag(slot::FastForward) && console().peekKey() != key::Up && n > 0) {
    const platform::CursorShape shape = cursorShape();
    setCursorShape(platform::CursorShape::Hidden);

    // p is where the highlight starts, escIndex what the cancel key gives back. They part when the
    // entry fits no item: an unmatched text gives 1 and 0, and so does the number 0.
    int p = 1, escIndex = 0;
    if (entry.isText()) {
      const std::string wanted = values::upperAscii(trimRight(entry.text()));
      for (int i = 1; i <= n; ++i) {
        if (startsWith(values::upperAscii(args.items[static_cast<std::size_t>(i - 1)].text), wanted)) {
          p = escIndex = i;
          break;
        }
      }
    } else if (entry.isLogical()) {
      p = escIndex = entry.logical() ? 1 : 2;
    } else {
      p = escIndex = static_cast<int>(entry.number());
    }
    p = std::clamp(p, 1, n);
    // Off while the list is up, so that code run from the key wait does not see a form; the copy
    // tells the page keys below whether there is one.
    const bool keyBar = r.editor.keyBar;
    r.editor.keyBar = false;

    clearMessageLine();
    if (servesField) sayIn(*args.row, col, padRight(args.items[static_cast<std::size_t>(p - 1)].text, width), reverse);

    const bool colour = s.flag(slot::ColourDisplay);
    std::string previousCode;
    if (colour) previousCode = ZCOLORS(s.text(slot::DialogCode));

    PickList list(args, p);
    int chosen = 0;
    bool first = true;
    for (;;) {
      {
        platform::DisplayBatch batch(console());
        if (first) list.open();
        else if (!list.visible(list.current())) list.follow();
        // Still out of view after scrolling one row: Home, End or a letter jumped further, so the
        // whole page is drawn again.
        if (first || !list.visible(list.current())) list.redrawAll();
        list.drawItem(list.current(), true);
      }
      first = false;
      const int key = keyWait({args.help, 0, false});
      int q = list.current();
      // The highlight comes off before the key is acted on, while f_ still fits the screen.
      list.drawItem(q, false);

      bool finish = false;
      // Adds the key to the letters typed so far and takes the first enabled item that begins with
      // them. A disabled match sounds a tone and the search goes on. Without a match, typed and
      // the highlight stay as they were, so a wrong letter costs nothing.
      auto letterSearch = [&] {
        if (key < 1 || key > 255) return;
        const std::string wanted = typed + values::upperAscii(std::string(1, static_cast<char>(key)));
        bool matched = false;
        for (int i = 1; i <= n; ++i) {
          const PickItem& item = args.items[static_cast<std::size_t>(i - 1)];
          if (!startsWith(values::upperAscii(item.text), wanted)) continue;
          if (!item.enabled) {
            tone(kDisabledTone);
            continue;
          }
          typed = wanted;
          q = i;
          matched = true;
          list.moveTo(q);
          showField(q);
          break;
        }
        // Letters that fill the field's width choose without the select key: with width 1 the
        // first matching letter ends the list.
        if (matched && typed.size() >= width) {
          chosen = q;
          finish = true;
        }
      };

      if (key == s.number(slot::PrevKey) && q > 1) {
        list.moveTo(q - 1);
        // Moving the bar drops the letters typed, so the next one starts a new search.
        typed.clear();
      } else if (key == s.number(slot::NextKey) && q < n) {
        list.moveTo(q + 1);
        typed.clear();
      } else if (key == s.number(slot::SelectKey)) {
        // The bar may rest on a disabled item, but the select key does not take it.
        if (args.items[static_cast<std::size_t>(q - 1)].enabled) {
          chosen = q;
          finish = true;
        } else {
          tone(kDisabledTone);
        }
      } else if (key == key::Left) {
        if (!typed.empty()) {
          typed.pop_back();
          for (int i = 1; i <= n; ++i) {
            if (values::upperAscii(args.items[static_cast<std::size_t>(i - 1)].text) == typed) {
              list.moveTo(i);
              break;
            }
          }
          showField(list.current());
        }
      } else if (key == s.number(slot::CancelKey)) {
        if (args.escapable) {
          // Gives back the entry's own item, or 0 when a text entry matched none.
          chosen = escIndex;
          finish = true;
        }
      } else if (key == s.number(slot::PageUpKey) || key == s.number(slot::PageDownKey)) {
        // The page keys work in a form that lets the list be left; elsewhere they do nothing.
        if (keyBar && args.escapable) {
          if (key == s.number(slot::PageDownKey)) s.set(slot::FastForward, true);
          chosen = q;
          finish = true;
        }
      } else if (key == key::Home) {
        list.moveTo(1);
        typed.clear();
      } else if (key == key::End) {
        list.moveTo(n);
        typed.clear();
      } else if (key == key::CtrlUp) {
        chosen = q;
        finish = true;
      } else {
        letterSearch();
      }

      if (finish) {
        endKey = key;
        break;
      }
    }

    {
      platform::DisplayBatch batch(console());
      list.close();
      if (colour) ZCOLORS(previousCode);
      setColour(s.text(slot::StandardColour));
      if (servesField && chosen != 0)
        sayIn(*args.row, col, padRight(args.items[static_cast<std::size_t>(chosen - 1)].text, width), reverse);
    }
    // Has to come before the field number is moved, which depends on this flag.
    r.editor.keyBar = keyBar;
    setCursorShape(shape);

    if (entry.isText())
      result = chosen == 0 ? std::string(width, ' ')
                           : padRight(args.items[static_cast<std::size_t>(chosen - 1)].text, width);
    else if (entry.isLogical()) result = chosen == 1;
    else result = chosen;
  }

  // From field 3, page up goes to 1, Ctrl-Up to 2, and page down or another key to 4.
  if (r.editor.keyBar && !args.keepForm) {
    int& field = r.editor.fieldNo.emplace(r.editor.fieldNo.value_or(1));
    if (endKey == s.number(slot::PageUpKey)) {
      field = 1;
    } else if (endKey == s.number(slot::PageDownKey)) {
      s.set(slot::FastForward, true);
      ++field;
    } else if (endKey == key::CtrlUp && field > 1) {
      --field;
    } else {
      ++field;
    }
  }
  s.set(slot::Exploding, exploding);
  return result;
}

}  // namespace kv::screen
