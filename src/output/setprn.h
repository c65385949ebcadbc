// The printer configurations (table prnlist): the "Set Printer" browse with its editor, and the
// report generator's editor of the same table.
#pragma once

#include <optional>
#include <string>

#include "maint/edit_mode.h"
#include "screen/edit_copies.h"

namespace kv::output {

// "Set Printer": browse the configurations; add, change and delete them.
void SETPRN();
// The configuration editor: adds a configuration (starting with code when given) or changes the
// current one. true when the screen ran, false when the record to change cannot be locked.
bool ESETPRN(maint::EditMode mode, const std::optional<std::string>& code = std::nullopt);
// The report generator's editor, which refuses an identifier another configuration has. true
// when a configuration was written; the second argument is not used.
bool FUNPRNLIST(bool add, const values::Value& unused = {});
// Draws the labels and values of the generator's editor from the edit copies. 1.
int SPRNSC(const screen::EditCopies& edit);

}  // namespace kv::output
