/*
 * Builds the shell's menu tree, routes its hot keys and draws the main screen's fixed text. Menus
 * are tied together by number: an item's action either runs a program routine or calls ZMENGET
 * with the number of the next menu, starting from the bar, menu 0. F2 and F6 both arrive at GOHOT,
 * which runs the screen held in ShellState and afterwards reselects the work area that was
 * current. AD_STAR only draws and reads its texts and colours from the settings.
 */
#include "shell/menu_tree.h"

#include <string>

#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/message_box.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "shell/menu_actions.h"
#include "shell/menu_engine.h"
#include "shell/shell_state.h"
#include "shell/store_calls.h"
#include "store/file_access.h"

namespace kv::shell {

using screen::rt;
namespace slot = screen::slot;

namespace {

// The bar items: each column follows the previous item's text (with its check-mark blank) and
// one separator.
struct BarLoader {
  // Running column of the next bar item. The first prompt has 25 characters, so the second item
  // starts at 25 + 2 = 27, the third at 27 + 9 + 2 = 38 and the fourth at 38 + 6 + 2 = 46. Menus
  // 2, 3 and 4 are created at these same columns in MENULOAD, so a changed prompt means changing
  // them too.
  int col = 0;
  void add(std::string_view prompt, std::string_view message, std::string_view hot, int submenu,
           std::string_view help) {
    ZMENULOAD(
        0, 0, col, false, prompt, message, hot, [submenu] { ZMENGET(submenu); }, "M", help);
    col += static_cast<int>(prompt.size()) + 1 + 1;
  }
};

void leaf(int menu, int row, int col, std::string_view prompt, std::string_view message, std::string_view hot,
          MenuAction action, std::string_view kind, std::string_view help) {
  ZMENULOAD(menu, row, col, false, prompt, message, hot, std::move(action), kind, help);
}

// An item that opens another menu. The target number is captured by value because the action runs
// long after this call has returned.
void submenu(int menu, int row, int col, std::string_view prompt, std::string_view message, std::string_view hot,
             int target, std::string_view help) {
  ZMENULOAD(
      menu, row, col, false, prompt, message, hot, [target] { ZMENGET(target); }, "M", help);
}

void bindOne(int key) {
  // The handler carries its own key and drops the three arguments it is given, so one dispatcher
  // can serve both keys.
  screen::SETKEY(key, [key](const std::string&, int, const std::string&) { GOHOT(key); });
}

// Keeps a hot key unbound while its own screen runs, so a second press does not start the
// screen again inside itself; binds it again on every way out.
class Unbound {
 public:
  explicit Unbound(int key) : key_(key) { screen::SETKEY(key_, {}); }
  // Binds to GOHOT again, not to whatever handler the key had before, so this guard suits only
  // keys that bindHotKeys has bound.
  ~Unbound() { bindOne(key_); }
  // A copy would bind the key again when it was destroyed, while the screen was still running.
  Unbound(const Unbound&) = delete;
  Unbound& operator=(const Unbound&) = delete;

 private:
  int key_;
};

}  // namespace

void MENULOAD() {
  // The second and third numbers are a menu's top row and left column. Its items start one row and
  // one column further in: menu 22 stands at 3, 36 and its first item at 4, 37. Menus 22 to 24
  // open from menu 2, each with its top on the row of the item that opens it. Moving a menu means
  // moving its items as well.
  ZMENUNEW(0, 0, 0, "Main Menu");
  ZMENUNEW(1, 1, 0, "Data Entry of Information");
  ZMENUNEW(2, 1, 27, "Reporting");
  ZMENUNEW(22, 3, 36, "Software Reports");
  ZMENUNEW(23, 4, 36, "Hardware reports");
  ZMENUNEW(24, 5, 36, "Misc Reports");
  ZMENUNEW(3, 1, 38, "Tables");
  ZMENUNEW(4, 1, 46, "Utilities");
  ZMENUNEW(5, 1, 54, "Manual");

  BarLoader bar;
  bar.add("Data Entry of Information", "Select files for updating", "D", 1, "MENU1.HLP");
  bar.add("Reporting", "Menu to select the various reports", "R", 2, "MENU2.HLP");
  bar.add("Tables", "Menu to select the various TABLES for maintenance", "T", 3, "MENU3.HLP");
  bar.add("Utilities", "Utilities", "U", 4, "MENU4.HLP");
  bar.add("Manual", "Menu to view or print the user manual", "M", 5, "MANREG.HLP");

  leaf(1, 2, 1, "System File", "Add/Change/Delete System Records", "S", SYSTEM, "B", "SYSTEM.HLP");
  leaf(1, 3, 1, "Software Records", "Add/Change/Delete Software Records", "R", SOFTWRE, "B", "SOFTWARE.HLP");
  leaf(1, 4, 1, "Hardware Records", "Add/Change/Delete Hardware Records", "H", HARDWRE, "B", "HARDWARE.HLP");

  leaf(2, 2, 28, "Full report", "Generate FULL report by System ID of all data", "F", FULLRPT, "E", "FULLRPT.HLP");
  submenu(2, 3, 28, "Software Reports", "Produce Software Reports", "S", 22, "SWRPT.HLP");
  submenu(2, 4, 28, "Hardware reports", "Generate Hardware Reports", "H", 23, "HWREP.HLP");
  submenu(2, 5, 28, "Misc Reports", "Generate  Misc reports", "M", 24, "MISCREP.HLP");

  leaf(22, 4, 37, "Sorted by System ID", "Print Software information by Product Name", "S", SWPROD, "E", "S01.HLP");
  leaf(22, 5, 37, "Sorted by Product Name", "Print Software File by Product Name", "P", S02, "E", "S02.HLP");
  leaf(22, 6, 37, "Sorted by Program Type", "Print Software items by Program Type", "T", S03, "E", "S03.HLP");

  leaf(23, 5, 37, "Sorted by System ID", "Hardware File Sorted by System ID", "S", H01, "E", "H01.HLP");
  leaf(23, 6, 37, "Sorted by Device Name", "Hardware Report sorted by Device Name", "D", H02, "E", "H02.HLP");
  leaf(23, 7, 37, "Sorted by Device Type", "Generate Hardware report sorted by Device Type", "T", H03, "E", "H03.HLP");

  leaf(24, 6, 37, "Vendor/Manufacture Report", "Generate the Vendor/Manufacture Directory", "V", M01, "E",
       "VENDIR.HLP");

  leaf(3, 2, 39, "Vendor Table", "Add/Change/Delete items in the Vendor  Table", "V", VENDOR, "B", "TBVEND.HLP");
  leaf(3, 3, 39, "Software Type", "Add/Change/Delete records from the Type table", "S", TYPES, "B", "SWTABLE.HLP");
  leaf(3, 4, 39, "Hardware Type", "Add/Change/Delete records from the Type table", "H", HTYPE, "B", "HWTABLE.HLP");

  leaf(4, 2, 47, "Free Form Report Generator", "Generate and run your own Reports", "F", ZFREE, "U", "ZFREE.HLP");
  leaf(4, 3, 47, "Reorganize/Sort", "Reorganize and Sort all the files", "R", FSORT, "U", "FSORT.HLP");
  leaf(4, 4, 47, "Set Screen Colors", "Change screen colors", "S", ZCOLOR, "U", "ZCOLOR.HLP");
  leaf(4, 5, 47, "Set Printer", "Add/Change/Delete printer configuration data", "P", SETPRN, "B", "SETPRN.HLP");

  leaf(5, 2, 55, "View/Print Manual", "View or Print KOVA User Manual", "V", MAN, "E", "MANUAL.HLP");
}

void bindHotKeys() {
  bindOne(key::F6);
  bindOne(key::F2);
}

bool GOHOT(int key) {
  ShellState& s = sh();
  // The screen that was waiting continues on its own table.
  const int area = storeCalls().selectedArea();
  // Stays false for F2 without topic files and for a key not handled here; both end in the message
  // below.
  bool ran = false;
  if (key == key::F6) {
    // Lives to the end of this block, so the key is bound again before the work area is
    // reselected.
    Unbound unbound(key::F6);
    // An empty function is skipped but still counts as handled, so no message appears.
    if (s.optionScreen) s.optionScreen();
    ran = true;
  } else if (key == key::F2 && s.helpTopicFilesPresent && s.helpTopicFilesPresent()) {
    Unbound unbound(key::F2);
    if (s.helpTopics) s.helpTopics();
    ran = true;
  }
  if (!ran) screen::ZDIALOGBOX("Not available right now");
  // The hot key's screen may have selected another table, and the interrupted screen would
  // otherwise read and write there.
  storeCalls().selectArea(area);
  return false;
}

int AD_STAR() {
  const std::string& status = rt().settings.text(slot::StatusColour);
  screen::sayIn(22, 1, "[F1] Help", status);
  screen::sayIn(22, 11, "[F2] Topics", status);
  screen::sayIn(22, 49, "[F6] Options", status);
  screen::sayIn(22, 62, "[F10] Alt Index", status);
  // The stored owner is padded with blanks to a fixed width; without the trim the name would be
  // centred as if it filled that width.
  const std::string owner = screen::trimRight(rt().settings.text(slot::Owner));
  const int row = ZMENUTYPE() == "P" ? 4 : 3;
  // 40 minus half the length, the fraction dropped
  const int col = (80 - static_cast<int>(owner.size())) / 2;
  // A name of 15 characters starts at column (80 - 15) / 2 = 32.
  screen::sayIn(row, col, owner, status);
  screen::setColour(rt().settings.text(slot::StandardColour));
  return 1;
}

}  // namespace kv::shell
