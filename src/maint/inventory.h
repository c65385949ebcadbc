// The inventory's maintenance screens: systems, and the software and hardware records of the
// systems. A browse procedure (the menu action) serves add, change and delete through its edit
// screen.
#pragma once

#include <string>
#include <string_view>

#include "maint/edit_mode.h"

namespace kv::maint {

// The system browse; its edit screen (adds a system, or changes the current record) returns
// false when the record could not be locked.
void SYSTEM();
bool ESYSTEM(EditMode mode);

// The software and hardware browses: all records, or with a limit (a system number in capitals)
// only that system's records, which new records then belong to.
void SOFTWRE(std::string_view limit = {});
bool ESOFTWRE(EditMode mode, std::string_view limit);
void HARDWRE(std::string_view limit = {});
bool EHARDWRE(EditMode mode, std::string_view limit);

}  // namespace kv::maint
