// The procedures that the leaves of the menu tree and the hot keys run. Each screen, report and
// utility is built by its own subsystem; until it is wired in here, its procedure tells the user
// that it is not available yet.
#pragma once

namespace kv::shell {

// Maintenance screens.
void SYSTEM();
void SOFTWRE();
void HARDWRE();
void VENDOR();
void TYPES();
void HTYPE();
void SETPRN();

// Report wrappers: each runs one report and returns 1.
int FULLRPT();
int SWPROD();  // software report by system id ("I")
int S02();     // software report by product name ("P")
int S03();     // software report by program type ("S")
int H01();     // hardware report by system id ("I")
int H02();     // hardware report by device name ("P")
int H03();     // hardware report by device type ("D")
int M01();     // vendor directory

// Utilities and the manual.
void ZFREE();
void FSORT();
void ZCOLOR();
void MAN();

// Hot-key screens: the options screen (F6) and the help topics (F2) with their file check.
void OPTION();
bool AD_TOPFILE();
void AD_HTOP();

}  // namespace kv::shell
