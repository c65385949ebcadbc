// The hardware records of the systems: a browse (the menu action) that serves add, change and
// delete through its edit screen.
#pragma once

#include <string_view>

#include "maint/edit_mode.h"

namespace kv::maint {

// All records, or with a limit (a system number in capitals) only that system's records, which
// new records then belong to.
void HARDWRE(std::string_view limit = {});
// false when the record could not be locked.
bool EHARDWRE(EditMode mode, std::string_view limit);

}  // namespace kv::maint
