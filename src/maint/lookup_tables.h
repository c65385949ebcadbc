// The code tables that software and hardware records refer to: vendors, software type codes and
// hardware type codes. Each has a browse (the menu action) and an edit screen; the edit screens
// also add a code that an entry form found missing ("Not on file. Add it?").
#pragma once

#include <optional>
#include <string>

#include "maint/edit_mode.h"

namespace kv::maint {

void VENDOR();
void TYPES();
void HTYPE();

// Adds a record (starting with code when given) or changes the current record.
// true when the screen ran, false when the record to edit could not be locked.
bool EVENDOR(EditMode mode, const std::optional<std::string>& code = std::nullopt);
bool ETYPES(EditMode mode, const std::optional<std::string>& code = std::nullopt);
bool EHTYPE(EditMode mode, const std::optional<std::string>& code = std::nullopt);

}  // namespace kv::maint
