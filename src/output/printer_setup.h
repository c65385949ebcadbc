// The printer configurations (table prnlist) and the user parameters (table options): the
// "Set Printer" browse with its editor, the report generator's editor, and the "System
// Parameters" screen that F6 opens from anywhere.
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

// "System Parameters": the user's name, address and printer, the options record locked while
// it is open. 1.
int OPTION();
// Loads the edit copies and the copies as read from the current options record.
void VOPTIONS(screen::EditCopies& edit, screen::EditCopies& asRead);
// Draws the screen from the edit copies: redraw false opens the window, true redraws window,
// the one opened before (without the opening animation). The window handle.
int SOPTION(bool redraw, const screen::EditCopies& edit, int window = 0);

}  // namespace kv::output
