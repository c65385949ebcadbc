// The systems browse (the menu action) and its edit screen, which adds a system or changes the
// current one.
#pragma once

#include "maint/edit_mode.h"

namespace kv::maint {

void SYSTEM();
// false when the record could not be locked.
bool ESYSTEM(EditMode mode);

}  // namespace kv::maint
