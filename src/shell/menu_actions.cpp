// What each menu item runs: the screens of the subsystems, and after a report, where it went.
#include "shell/menu_actions.h"

#include <string>

#include "freeform/generator.h"
#include "help/help_topics.h"
#include "maint/hardware.h"
#include "maint/software.h"
#include "maint/system.h"
#include "maint/type_codes.h"
#include "maint/vendor.h"
#include "output/manual.h"
#include "output/options_screen.h"
#include "output/setprn.h"
#include "platform/platform.h"
#include "print/output_state.h"
#include "reports/full_report.h"
#include "reports/list_reports.h"
#include "reports/vendor_directory.h"
#include "shell/shell_state.h"
#include "shell/zcolor.h"
#include "store/reorganise.h"

namespace kv::shell {

namespace {
// Where the output went, as the message line can show it: a file in the data folder by its
// name there, and a longer one by the end of its path, so that the file name is always seen.
std::string shownWhere(std::string where) {
  const std::string here = platform::currentDirectory();  // "" when unknown, else ending in "/"
  if (!here.empty() && where.rfind(here, 0) == 0) where.erase(0, here.size());
  constexpr std::size_t kRoom = 77 - std::string_view("Output went to ").size();
  if (where.size() > kRoom) where = "..." + where.substr(where.size() - (kRoom - 3));
  return where;
}

// Runs a report. The menu redraws its item's message over the message line when the report
// returns, so where the output went is handed to the menu to show in its place.
int report(int (*wrapper)()) {
  print::output().lastWhere.clear();
  const int result = wrapper();
  if (const std::string& where = print::output().lastWhere; !where.empty())
    sh().menus.notice = "Output went to " + shownWhere(where);
  return result;
}
}  // namespace

void SYSTEM() { maint::SYSTEM(); }
void SOFTWRE() { maint::SOFTWRE(); }
void HARDWRE() { maint::HARDWRE(); }
void VENDOR() { maint::VENDOR(); }
void TYPES() { maint::TYPES(); }
void HTYPE() { maint::HTYPE(); }
void SETPRN() { output::SETPRN(); }

int FULLRPT() { return report(reports::FULLRPT); }
int SWPROD() { return report(reports::SWPROD); }
int S02() { return report(reports::S02); }
int S03() { return report(reports::S03); }
int H01() { return report(reports::H01); }
int H02() { return report(reports::H02); }
int H03() { return report(reports::H03); }
int M01() { return report(reports::M01); }

void ZFREE() { freeform::ZFREE(); }
void FSORT() { store::FSORT(); }
void ZCOLOR() { colourUtility(); }
void MAN() { output::MAN(); }

void OPTION() { (void)output::OPTION(); }
bool AD_TOPFILE() { return help::AD_TOPFILE(); }
void AD_HTOP() { help::AD_HTOP(); }

}  // namespace kv::shell
