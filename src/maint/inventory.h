// The inventory's maintenance screens: systems, and the software and hardware records of the
// systems. A browse procedure (the menu action) serves add, change and delete through its edit
// screen.
#pragma once

#include <string>
#include <string_view>

namespace kv::maint {

// The system browse; its edit screen (mode 1 adds, 2 changes the current record) returns false
// when the record could not be locked.
void SYSTEM();
bool ESYSTEM(int mode);

// The software and hardware browses: all records, or with a limit (a system number in capitals)
// only that system's records, which new records then belong to.
void SOFTWRE(std::string_view limit = {});
bool ESOFTWRE(int mode, std::string_view limit);
void HARDWRE(std::string_view limit = {});
bool EHARDWRE(int mode, std::string_view limit);

}  // namespace kv::maint
