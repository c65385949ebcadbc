// Every body here that only says "Not available right now" is the plug for a screen that its
// own subsystem builds; replace the body with the call when that screen exists.
#include "shell/menu_actions.h"

#include "screen/dialog.h"
#include "store/reorganise.h"

namespace kv::shell {

namespace {
void notAvailable() { screen::ZDIALOGBOX("Not available right now"); }
}  // namespace

void SYSTEM() { notAvailable(); }
void SOFTWRE() { notAvailable(); }
void HARDWRE() { notAvailable(); }
void VENDOR() { notAvailable(); }
void TYPES() { notAvailable(); }
void HTYPE() { notAvailable(); }
void SETPRN() { notAvailable(); }

int FULLRPT() {
  notAvailable();
  return 1;
}
int SWPROD() {
  notAvailable();
  return 1;
}
int S02() {
  notAvailable();
  return 1;
}
int S03() {
  notAvailable();
  return 1;
}
int H01() {
  notAvailable();
  return 1;
}
int H02() {
  notAvailable();
  return 1;
}
int H03() {
  notAvailable();
  return 1;
}
int M01() {
  notAvailable();
  return 1;
}

void ZFREE() { notAvailable(); }
void FSORT() { store::FSORT(); }
void ZCOLOR() { notAvailable(); }
void MAN() { notAvailable(); }

void OPTION() { notAvailable(); }
// The help tables are not delivered yet, so the topics are never offered.
bool AD_TOPFILE() { return false; }
void AD_HTOP() { notAvailable(); }

}  // namespace kv::shell
