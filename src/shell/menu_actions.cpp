// Every body here that only says "Not available right now" is the plug for a screen that its
// own subsystem builds; replace the body with the call when that screen exists.
#include "shell/menu_actions.h"

#include "freeform/freeform.h"
#include "help/help.h"
#include "maint/inventory.h"
#include "maint/lookup_tables.h"
#include "output/manual.h"
#include "output/printer_setup.h"
#include "screen/dialog.h"
#include "shell/zcolor.h"
#include "store/reorganise.h"

namespace kv::shell {

namespace {
void notAvailable() { screen::ZDIALOGBOX("Not available right now"); }
// A report wrapper returns 1 whether or not its report ran.
int reportNotAvailable() {
  notAvailable();
  return 1;
}
}  // namespace

void SYSTEM() { maint::SYSTEM(); }
void SOFTWRE() { maint::SOFTWRE(); }
void HARDWRE() { maint::HARDWRE(); }
void VENDOR() { maint::VENDOR(); }
void TYPES() { maint::TYPES(); }
void HTYPE() { maint::HTYPE(); }
void SETPRN() { output::SETPRN(); }

int FULLRPT() { return reportNotAvailable(); }
int SWPROD() { return reportNotAvailable(); }
int S02() { return reportNotAvailable(); }
int S03() { return reportNotAvailable(); }
int H01() { return reportNotAvailable(); }
int H02() { return reportNotAvailable(); }
int H03() { return reportNotAvailable(); }
int M01() { return reportNotAvailable(); }

void ZFREE() { freeform::ZFREE(); }
void FSORT() { store::FSORT(); }
void ZCOLOR() { colourUtility(); }
void MAN() { output::MAN(); }

void OPTION() { (void)output::OPTION(); }
bool AD_TOPFILE() { return help::AD_TOPFILE(); }
void AD_HTOP() { help::AD_HTOP(); }

}  // namespace kv::shell
