// The software and hardware type codes that the records refer to. Each table has a browse (the
// menu action) and an edit screen; the edit screens also add a code that an entry form found
// missing ("Not on file. Add it?").
#pragma once

#include <optional>
#include <string>

#include "maint/edit_mode.h"

namespace kv::maint {

void TYPES();  // software type codes
void HTYPE();  // hardware type codes

// Adds a record (starting with code when given) or changes the current record.
// true when the screen ran, false when the record to edit could not be locked.
bool ETYPES(EditMode mode, const std::optional<std::string>& code = std::nullopt);
bool EHTYPE(EditMode mode, const std::optional<std::string>& code = std::nullopt);

}  // namespace kv::maint
