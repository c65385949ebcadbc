/*
 * Shows a text in a rectangle and either scrolls it or lets it be edited. viewText picks the path:
 * browseText wraps the text and redraws after each key until Esc, while editText hands the keys to
 * a TextArea and steers it through hooks. Both lay out what shownText makes of the text, yet a
 * text that was not changed and saved goes back exactly as the caller passed it.
 */
#include "help/help_viewer.h"

#include <algorithm>
#include <vector>

#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/dialog.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/runtime.h"
#include "screen/text_area.h"
#include "screen/word_wrap.h"
#include "help/help_files.h"

namespace kv::help {

namespace {

int readKey() { return screen::keyWait({"", 0, false}); }

void drawLines(const ViewArgs& a, const std::vector<std::string>& lines, int first) {
  platform::DisplayBatch batch(screen::console());
  const std::uint8_t attr = screen::standardAttr();
  const int width = a.right - a.left + 1;
  for (int r = a.top; r <= a.bottom; ++r) {
    const int i = first + (r - a.top);
    // Rows past the last line are written as blanks, so a short text leaves nothing of the earlier
    // contents in the rectangle.
    const std::string text = i < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(i)] : std::string();
    screen::buffer().write(r, a.left, screen::padRight(text, static_cast<std::size_t>(width)), attr);
  }
}

void browseText(const ViewArgs& a) {
  const std::vector<std::string> lines = screen::wordWrap(shownText(a.text), std::max(1, a.lineLength));
  const int height = a.bottom - a.top + 1;
  // The highest first line that still fills the rectangle: 30 lines in rows 1 to 20 give 10, so
  // PgDn from 0 stops at 10, not 20. A text that fits gives 0 and does not scroll.
  const int last = std::max(0, static_cast<int>(lines.size()) - height);
  int first = 0;
  for (;;) {
    drawLines(a, lines, first);
    const int k = readKey();
    switch (k) {
      case key::Esc: return;
      case key::Up: first = std::max(0, first - 1); break;
      case key::Down: first = std::min(last, first + 1); break;
      case key::PgUp: first = std::max(0, first - height); break;
      case key::PgDn: first = std::min(last, first + height); break;
      case key::Home:
      case key::CtrlPgUp:
      case key::CtrlHome: first = 0; break;
      case key::End:
      case key::CtrlPgDn:
      case key::CtrlEnd: first = last; break;
      default:
        // The loop redraws after the handler returns, but from the lines wrapped before the first
        // key.
        if (a.onKey) a.onKey(k);
    }
  }
}

// Esc with changes: keep them, go on editing, or drop them. The question cannot be escaped, so
// a second Esc never throws work away.
int leaveEditing() {
  screen::PopArgs pop;
  pop.items = {"Accept", "Re-Try", "Cancel"};
  pop.top = 15;
  pop.left = 5;
  pop.title = "Memo Action";
  pop.current = values::Value("R");
  pop.escapable = false;
  const std::string choice = screen::ZPOP(std::move(pop)).text();
  if (choice == "A") return screen::area::Save;
  if (choice == "C") return screen::area::Abandon;
  return screen::area::Ignore;
}

std::string editText(const ViewArgs& a) {
  screen::TextArea editing(shownText(a.text), {a.top, a.left, a.bottom, a.right, a.lineLength}, true);
  int last = 0;
  screen::TextAreaHooks hooks;
  // The handler is told a mode but not the key, so the key is kept here for it.
  hooks.readKey = [&last] { return last = readKey(); };
  hooks.takeTyped = [] { return std::string(); };
  hooks.handler = [&](int mode, int, int) {
    if (mode != screen::area::KeyChanged && mode != screen::area::KeyUnchanged) return screen::area::Default;
    if (last == key::ctrl('w')) return screen::area::Save;
    if (last == key::Ins) {
      editing.setInsert(!editing.insert());
      screen::setCursorShape(editing.insert() ? platform::CursorShape::Block : platform::CursorShape::Underline);
      return screen::area::Default;
    }
    if (last != key::Esc) return screen::area::Default;
    // Esc on an unchanged text leaves without the question.
    if (!editing.changed()) return screen::area::Abandon;
    return leaveEditing();
  };
  const int code = editing.run(hooks, screen::standardAttr());
  // Without a saved change the caller's own text is returned, not the shownText form that was
  // edited.
  return code == screen::area::Save && editing.changed() ? editing.text() : a.text;
}

}  // namespace

std::string viewText(const ViewArgs& args) {
  if (args.editable) return editText(args);
  browseText(args);
  return args.text;
}

}  // namespace kv::help
