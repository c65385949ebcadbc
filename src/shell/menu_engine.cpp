// Running a menu (ZMENGET) is a loop of draw, note the item, read and handle one key, and run
// the chosen item's action. Actions may run further menus, so ZMENGET nests: every level saves
// the run state of the level below and puts it back when it returns.
//
// The bar and its pull-downs cooperate through the keyboard buffer: Left or Right in a
// first-level pull-down closes it and puts the arrow back; the bar then reads that arrow, moves
// to its neighbour, and because the last key was not Esc it opens the neighbour's pull-down by
// itself (auto-open).
#include "shell/menu_engine.h"

#include <cctype>
#include <stdexcept>

#include "platform/keys.h"
#include "print/output_state.h"
#include "screen/colour_string.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "shell/shell_state.h"
#include "values/text_case.h"

namespace kv::shell {

using screen::rt;
namespace slot = screen::slot;

namespace {

MenuState& state() { return sh().menus; }
int setting(int n) { return rt().settings.number(n); }
bool flag(int n) { return rt().settings.flag(n); }

// Gives the 0-based index of the first menu with this id, or -1. When two menus share an id, the
// later one is not found by it.
int menuIndex(int id) {
  auto& menus = state().menus;
  for (std::size_t i = 0; i < menus.size(); ++i)
    if (menus[i].id == id) return static_cast<int>(i);
  return -1;
}

// The reference points into the menu list, so it must not be kept across ZMENUNEW, whose push_back
// can move the list.
Menu& menuOrFail(int id) {
  int i = menuIndex(id);
  if (i < 0) throw std::logic_error("menu " + std::to_string(id) + " does not exist");
  return state().menus[static_cast<std::size_t>(i)];
}

bool pullDownStyle() { return state().style == "P"; }
// Menu 0 in the pull-down style is the bar; every other menu is a box.
bool isBar(const Menu& m) { return m.id == 0 && pullDownStyle(); }

// A menu that has not been used yet starts on item 1. The number is not checked against the menu
// here; drawMenu brings it into range.
int rememberedItem(int id) {
  for (auto& [menu, item] : state().remembered)
    if (menu == id) return item;
  return 1;
}

void remember(int id, int item) {
  for (auto& entry : state().remembered)
    if (entry.first == id) {
      entry.second = item;
      return;
    }
  state().remembered.emplace_back(id, item);
}

// Needs run.menu to be a valid index, which ZMENGET or ZZGETMENU sets; the initial -1 is not.
Menu& currentMenu() { return state().menus[static_cast<std::size_t>(state().run.menu)]; }

// Writes the title centred in the menu width into the top border, padded with the border's top
// character.
void writeTitle(const Menu& m) {
  std::string border = screen::ZWINBORDER(setting(slot::MenuBorder));
  char pad = border.size() > 1 ? border[1] : ' ';
  std::string line(static_cast<std::size_t>(m.width), pad);
  // Cutting the title to the width keeps the unsigned subtraction below from wrapping. A title of
  // 8 in a width of 11 starts at offset (11 - 8) / 2 = 1.
  std::string title = m.title.substr(0, line.size());
  line.replace((line.size() - title.size()) / 2, title.size(), title);
  screen::sayIn(m.row, m.col + 1, line, rt().settings.text(slot::FrameColour));
}

// The cells of one item line with the given attributes (no hot-letter colour).
std::string lineCells(const Menu& m, std::size_t index, int textAttr) {
  const MenuItem& it = m.items[index];
  std::string text = it.text;
  if (isBar(m)) {
    // On the bar a vertical stroke follows each item but the last, so it belongs to the image but
    // not to the highlighted text.
    if (index + 1 < m.items.size()) text += '\xB3';
  } else {
    text = screen::padRight(text, static_cast<std::size_t>(m.width));
  }
  std::string cells;
  screen::ZMURGEC(flag(slot::ColourDisplay), text, cells, textAttr, setting(slot::FrameAttr));
  return cells;
}

// Paints the image that prepareImage stored. A box's lines go inside its border, hence the offset
// of one row and column, and the image must hold exactly one line of m.width cells per item.
void paintImage(const Menu& m) {
  auto& buf = screen::buffer();
  const int n = static_cast<int>(m.items.size());
  if (isBar(m)) {
    int cells = static_cast<int>(m.image.size() / 2);
    buf.restore(m.row, m.col, m.row, m.col + cells - 1, m.image);
  } else {
    buf.restore(m.row + 1, m.col + 1, m.row + n, m.col + m.width, m.image);
  }
}

// Places the highlight by the item's own row and column, while paintImage works from the menu's.
// The two must agree: in a box at row 2, column 10, the third item belongs at row 5, column 11. A
// disabled item is shown without colour and its message is not written.
void drawHighlight(const Menu& m, int item) {
  if (item < 1 || item > static_cast<int>(m.items.size())) return;
  const MenuItem& it = m.items[static_cast<std::size_t>(item) - 1];
  if (it.enabled()) {
    std::string text = isBar(m) ? it.text : screen::padRight(it.text, static_cast<std::size_t>(m.width));
    screen::sayIn(it.row, it.col, text, rt().settings.text(slot::ReverseColour));
    screen::messageCentred(it.message, rt().settings.text(slot::StandardColour));
  } else {
    std::string cells =
        lineCells(m, static_cast<std::size_t>(item) - 1, screen::ZNOCOLOR(setting(slot::HighlightAttr)));
    int width = static_cast<int>(cells.size() / 2);
    screen::buffer().restore(it.row, it.col, it.row, it.col + width - 1, cells);
  }
}

// Closes the window with the exploding effect switched off and then puts that setting back. The
// zeroed handle makes a second call do nothing.
void closeMenuWindow() {
  MenuRun& run = state().run;
  if (run.window == 0) return;
  values::Value exploding = screen::ZWINSTATIC(slot::Exploding, false);
  screen::ZREVWINDOW(run.window);
  screen::ZWINSTATIC(slot::Exploding, exploding);
  run.window = 0;
}

// Draws the current menu; opens a new window first when asked to.
void drawMenu(bool newWindow) {
  MenuState& s = state();
  MenuRun& run = s.run;
  Menu& m = currentMenu();
  const int n = static_cast<int>(m.items.size());
  platform::DisplayBatch batch(screen::console());
  values::Value exploding = screen::ZWINSTATIC(slot::Exploding, false);
  if (newWindow) {
    // The old window goes before the new one opens, so that the new one saves the screen beneath
    // the menu and not the menu itself.
    if (run.window != 0) screen::ZREVWINDOW(run.window);
    run.window = 0;
    if (!isBar(m)) {
      run.window = screen::ZNEWWINDOW(setting(slot::MenuBorder), m.row, m.col, m.row + n + 1, m.col + m.width + 1);
      // In the pull-down style a box opened straight from the bar (depth 2) gets no title.
      if (!pullDownStyle() || s.depth > 2) writeTitle(m);
    } else {
      values::Value shadows = screen::ZWINSTATIC(slot::Shadows, false);
      run.window = screen::ZNEWWINDOW(0, m.row, 0, m.row, 79);
      screen::ZWINSTATIC(slot::Shadows, shadows);
    }
  }
  // A remembered item can lie beyond the end of the list. A menu must have at least one item
  // before it runs, since the number ends at 1 or more and is used as an index.
  if (run.item > n) run.item = n;
  if (run.item < 1) run.item = 1;
  paintImage(m);
  drawHighlight(m, run.item);
  screen::ZWINSTATIC(slot::Exploding, exploding);
}

void invalidKey() {
  rt().os.sound->tone(2000, 1);
  // Without a redraw the next pass of ZMENGET leaves the menu on the screen as it is.
  state().run.redraw = false;
}

// Takes a snapshot of the marks, enabled values and width, so it must run after the last ZMENULOAD
// and again when a mark or enabled value changes. The check mark is written into the item's text
// itself, which is how drawHighlight comes to show it too.
void prepareImage(Menu& m) {
  m.image.clear();
  m.hotLetters.clear();
  m.lines.clear();
  const int normal = setting(slot::NormalAttr);
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    MenuItem& it = m.items[i];
    char hot = it.hotLetter.empty() ? ' ' : it.hotLetter[0];
    m.hotLetters += values::upperAscii(hot);
    const char mark = it.marked() ? '\xFB' : ' ';
    if (it.text.empty()) it.text = " ";
    if (it.text[0] != mark) it.text[0] = mark;
    const bool enabled = it.enabled();
    std::string cells = lineCells(m, i, enabled ? normal : screen::ZNOCOLOR(normal));
    if (enabled) {
      // The search is case-sensitive and takes the first match; a letter not found colours the
      // prompt's first character. In " Reports" the letter "p" is at position 3, so its attribute
      // is byte 2 * 3 + 1 = 7.
      std::size_t pos = it.text.find(hot);
      if (pos == std::string::npos) pos = 1;
      if (2 * pos + 1 < cells.size()) cells[2 * pos + 1] = static_cast<char>(state().hotLetterAttr);
    }
    m.image += cells;
    m.lines.push_back(std::move(cells));
  }
}

}  // namespace

std::string ZMENUTYPE() { return state().style; }
std::string ZMENUTYPE(std::string_view style) {
  state().style = std::string(style);
  return state().style;
}

void setMenuWrap(bool on) { state().wrap = on; }

Menu* findMenu(int id) {
  int i = menuIndex(id);
  return i < 0 ? nullptr : &state().menus[static_cast<std::size_t>(i)];
}

void ZMENUNEW(int id, int row, int col, std::string_view title) {
  Menu m;
  m.id = id;
  m.row = row;
  m.col = col;
  m.title = std::string(title);
  if (setting(slot::MenuBorder) != 0) m.title = '\x10' + m.title + '\x11';
  // A title of 7 characters with its two markers gives a width of 7 + 2 + 2 = 11, which longer
  // prompts may widen.
  m.width = static_cast<int>(m.title.size()) + 2;
  state().menus.push_back(std::move(m));
}

void ZMENULOAD(int id, int row, int col, MenuFlag marked, std::string_view prompt, std::string_view message,
               std::string_view hotLetter, MenuAction action, std::string_view kind, std::string_view helpId) {
  Menu& m = menuOrFail(id);
  MenuItem it;
  it.row = row;
  it.col = col;
  it.marked = std::move(marked);
  it.text = " " + std::string(prompt);
  it.message = std::string(message);
  it.action = std::move(action);
  it.kind = std::string(kind);
  it.helpId = std::string(helpId);
  it.hotLetter = std::string(hotLetter);
  // The extra column holds the check mark: a prompt of 14 needs a width of 15.
  int needed = static_cast<int>(prompt.size()) + 1;
  if (needed > m.width) m.width = needed;
  m.items.push_back(std::move(it));
}

int SETCANCOLO() {
  if (!flag(slot::ColourDisplay)) return 9;
  // The upper four bits come from the normal attribute and the lower four from the highlight: 31
  // and 78 give 16 * 1 + 14 = 30.
  return 16 * (setting(slot::NormalAttr) / 16) + setting(slot::HighlightAttr) % 16;
}

void ZMENUINIT() {
  // Must come first, because prepareImage colours the hot letters with this value.
  state().hotLetterAttr = SETCANCOLO();
  for (Menu& m : state().menus) prepareImage(m);
}

// Keeps the hot-letter attribute of the last full preparation.
void ZMENUINIT(int id) { prepareImage(menuOrFail(id)); }

std::vector<MenuItem>& ZZGETMENU(int id) {
  int i = menuIndex(id);
  if (i < 0) throw std::logic_error("menu " + std::to_string(id) + " does not exist");
  state().run.menu = i;
  state().run.id = id;
  return state().menus[static_cast<std::size_t>(i)].items;
}

bool ZCANPICK(int menuPos, int item) {
  auto& menus = state().menus;
  if (menuPos < 1 || menuPos > static_cast<int>(menus.size())) return false;
  auto& items = menus[static_cast<std::size_t>(menuPos) - 1].items;
  if (item < 1 || item > static_cast<int>(items.size())) return false;
  return items[static_cast<std::size_t>(item) - 1].enabled();
}

// Turns one key into changes of the run state, which ZMENGET then acts on: item 0 means leave,
// chosen means run the item. Needs run.item to be within the menu's list on entry.
void ZNEWMENPOS() {
  MenuState& s = state();
  MenuRun& run = s.run;
  Menu& m = currentMenu();
  const int n = static_cast<int>(m.items.size());
  const MenuItem& cur = m.items[static_cast<std::size_t>(run.item) - 1];
  const int key = screen::ZWAIT(cur.helpId);
  run.redraw = true;
  run.chosen = false;

  const bool pStyle = pullDownStyle();
  const bool bar = isBar(m);
  auto next = [&] {
    if (run.item < n) ++run.item;
    else if (s.wrap) run.item = 1;
  };
  auto previous = [&] {
    if (run.item > 1) --run.item;
    else if (s.wrap) run.item = n;
  };
  // Right/Left in a pull-down: leave it and hand the arrow to the bar.
  auto arrow = [&](int arrowKey, bool forward) {
    if (bar || !pStyle) {
      forward ? next() : previous();
    } else if (s.depth == 2) {
      run.item = 0;
      screen::console().putKey(arrowKey);
    }
    // deeper boxes ignore Left and Right
  };
  auto vertical = [&](bool forward) {
    if (bar) {
      // On the bar both vertical keys open the current item's pull-down; items of another kind
      // ignore them.
      if (cur.kind == "M") run.chosen = true;
    } else {
      forward ? next() : previous();
    }
  };

  if (key == key::Right) {
    arrow(key::Right, true);
  } else if (key == setting(slot::NextKey)) {
    vertical(true);
  } else if (key == key::Left) {
    arrow(key::Left, false);
  } else if (key == setting(slot::PrevKey)) {
    vertical(false);
  } else if (key == setting(slot::FirstKey)) {
    run.item = 1;
  } else if (key == setting(slot::LastKey)) {
    run.item = n;
  } else if (key == setting(slot::CancelKey)) {
    run.item = 0;
  } else if (key == setting(slot::SelectKey)) {
    if (cur.enabled()) run.chosen = true;
    else invalidKey();
  } else {
    std::size_t pos = std::string::npos;
    if (key >= 32 && key <= 255) {
      // hotLetters has one character per item, so the position found is the item's index. Items
      // without a letter hold a blank there, which is why a typed blank is not looked up. If two
      // items share a letter, only the first is considered.
      char c = static_cast<char>(values::upperAscii(key));
      if (c != ' ') pos = m.hotLetters.find(c);
    }
    if (pos != std::string::npos && m.items[pos].enabled()) {
      run.item = static_cast<int>(pos) + 1;
      // Moves the highlight to the picked item before its action starts.
      drawMenu(false);
      run.chosen = true;
    } else {
      invalidKey();
    }
  }
  if (run.item == 0) closeMenuWindow();
}

void ZMENGET(int id) {
  MenuState& s = state();
  const int msgRow = screen::ZMSGLINE();
  const std::string message = screen::buffer().save(msgRow, 0, msgRow, 79);
  const MenuRun outer = s.run;
  const int outerDepth = s.depth;
  ++s.depth;

  // Called for its exception only: an unknown id must not reach the lookup below as index -1.
  menuOrFail(id);
  s.run = MenuRun{};
  s.run.id = id;
  s.run.menu = menuIndex(id);
  s.run.item = rememberedItem(id);
  s.run.redraw = true;

  platform::Console& con = screen::console();
  if (id == 0)  // stale Esc presses would leave the program's menu at once
    while (con.peekKey() == setting(slot::CancelKey)) con.readKey(0);

  ZZGETMENU(id);
  int noted = s.run.item;
  for (;;) {
    Menu& m = currentMenu();
    // After an action chosen is still set, so the menu gets a fresh window; after a plain move it
    // is only repainted in the one it has.
    if (s.run.redraw) drawMenu(s.run.window == 0 || s.run.chosen);
    if (s.notice.empty()) s.notice = screen::keptMessage();  // where a job went, why it stopped
    if (!s.notice.empty()) {
      screen::keepMessage(s.notice);
      s.notice.clear();
    }
    // Leaving sets the item to 0, so the number is noted before the key is read. Pressing the
    // cancel key on item 3 thus stores 3 for the next visit.
    noted = s.run.item;
    const MenuItem& cur = m.items[static_cast<std::size_t>(s.run.item) - 1];
    // A waiting key, such as an arrow put back by a pull-down, must be handled before anything
    // opens. After the cancel key the bar waits, or the pull-down just left would open again.
    if (isBar(m) && con.lastKey() != setting(slot::CancelKey) && cur.kind == "M" && con.peekKey() == 0) {
      s.run.chosen = true;  // the bar opens the pull-down of its current item by itself
    } else {
      ZNEWMENPOS();
    }
    if (s.run.item == 0) break;
    if (s.run.chosen && s.run.window != 0) {
      MenuItem& it = m.items[static_cast<std::size_t>(s.run.item) - 1];
      // An empty precondition counts as met. When the precondition fails or there is no action,
      // the menu is simply drawn again.
      if ((!it.precondition || it.precondition()) && it.action) {
        const bool framedBox = !isBar(m) && setting(slot::MenuBorder) != 0;
        if (framedBox) screen::ZFWINDOW(s.run.window);
        MenuAction action = it.action;  // keep our own copy while it runs
        action();
        if (framedBox) {
          screen::ZREFWINDOW(s.run.window);
          // The menu is looked up again because the action may have added menus and moved the
          // list.
          if (!pullDownStyle() || s.depth > 2) writeTitle(currentMenu());
        }
      }
      s.run.redraw = true;
    }
  }
  remember(id, noted);
  // Brings back the outer menu's window handle and item, so its loop goes on where it called this
  // menu.
  s.run = outer;
  s.depth = outerDepth;
  screen::buffer().restore(msgRow, 0, msgRow, 79, message);
}

}  // namespace kv::shell
