// The menu engine: every menu of the program as data (menu records with their items) and the
// routine that runs them. Menu 0 is a bar across row 0 in the pull-down style ("P"); every other
// menu is a box. An item either opens another menu (kind "M") or runs an action; when the action
// returns, the menu shows again where the user left it. The engine remembers the last item used
// in every menu for the whole run, moves between neighbouring pull-downs with Left and Right, and
// picks items by arrows, Enter or a hot letter.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kv::shell {

// A logical value or a code block that gives one when evaluated (the marked and enabled values
// of an item are evaluated whenever the engine needs them).
class MenuFlag {
 public:
  MenuFlag(bool value = false) : value_(value) {}
  template <class F,
            class = std::enable_if_t<std::is_invocable_r_v<bool, F&> && !std::is_same_v<std::decay_t<F>, bool>>>
  MenuFlag(F block) : block_(std::move(block)) {}
  bool operator()() const { return block_ ? block_() : value_; }

 private:
  bool value_ = false;
  std::function<bool()> block_;
};

using MenuAction = std::function<void()>;

struct MenuItem {
  int row = 0, col = 0;
  MenuFlag marked;
  std::string text;  // the check-mark column (blank or 251) followed by the prompt
  std::string message;
  MenuAction action;  // empty: not a code block, nothing runs
  std::string kind;   // "M" opens another menu
  std::string helpId;
  std::function<bool()> precondition;  // empty: none
  MenuFlag enabled{true};
  std::string hotLetter;
};

struct Menu {
  int id = 0;
  int row = 0, col = 0;
  std::string title;  // with 16 and 17 around it when the menu border style was not 0
  int width = 0;      // columns inside the box
  std::vector<MenuItem> items;
  std::string image;               // the cells of all item lines, one line after another
  std::vector<std::string> lines;  // the same cells, one string per item
  std::string hotLetters;          // upper-cased, one per item
};

// The run state of the menu that is running; saved and restored around every nested menu.
struct MenuRun {
  int id = -1;
  int menu = -1;   // index into the menu list
  int item = 0;    // 1-based; 0 = the user left the menu
  int window = 0;  // handle of the menu's window, 0 = none
  bool redraw = false;
  bool chosen = false;
};

struct MenuState {
  std::string style = "O";
  std::vector<Menu> menus;
  MenuRun run;
  int depth = 0;  // 1 for the top menu, 2 for a pull-down of the bar, 3 and more deeper
  std::vector<std::pair<int, int>> remembered{{0, 1}};  // {menu id, item}
  bool wrap = false;
  int hotLetterAttr = 0;
  // Shown on the message line in place of the item's message when the menu is drawn again
  // after an action (where a report's output went), until the next key.
  std::string notice;
};

// ZMENUTYPE: the menu style letter; with an argument it first sets it.
std::string ZMENUTYPE();
std::string ZMENUTYPE(std::string_view style);

// Appends a menu with no items.
void ZMENUNEW(int id, int row, int col, std::string_view title);
// Appends an item to the first menu with that id (which must exist) and widens the menu when
// the prompt needs it. The item has no precondition and is enabled.
void ZMENULOAD(int id, int row, int col, MenuFlag marked, std::string_view prompt, std::string_view message,
               std::string_view hotLetter, MenuAction action, std::string_view kind, std::string_view helpId);
// Computes the hot-letter attribute and prepares the image of every menu / of one menu.
void ZMENUINIT();
void ZMENUINIT(int id);
// Runs the menu until the user leaves it.
void ZMENGET(int id);
// The item list of the first menu with that id, which also becomes the current menu.
std::vector<MenuItem>& ZZGETMENU(int id);
// The enabled value of item (1-based) of the menu at position menuPos (1-based, in order of
// creation).
bool ZCANPICK(int menuPos, int item);
// Waits for one key and handles it for the current menu.
void ZNEWMENPOS();
// The hot-letter attribute: normal background with the highlight foreground; 9 on monochrome.
int SETCANCOLO();

// The first menu with that id, or nullptr.
Menu* findMenu(int id);
// Whether menu wrap is on (start-up switches it on).
void setMenuWrap(bool on);

}  // namespace kv::shell
