// The vendors that software and hardware records refer to: a browse (the menu action) and an edit
// screen, which also adds a vendor an entry form found missing ("Not on file. Add it?").
#pragma once

#include <optional>
#include <string>

#include "maint/edit_mode.h"

namespace kv::maint {

void VENDOR();
// Adds a record (starting with code when given) or changes the current record.
// true when the screen ran, false when the record to edit could not be locked.
bool EVENDOR(EditMode mode, const std::optional<std::string>& code = std::nullopt);

}  // namespace kv::maint
