// The user parameters (table options): the "System Parameters" screen that F6 opens from
// anywhere.
#pragma once

#include "screen/edit_copies.h"

namespace kv::output {

// "System Parameters": the user's name, address and printer, the options record locked while
// it is open. 1.
int OPTION();
// Loads the edit copies and the copies as read from the current options record.
void VOPTIONS(screen::EditCopies& edit, screen::EditCopies& asRead);
// Draws the screen from the edit copies: redraw false opens the window, true redraws window,
// the one opened before (without the opening animation). The window handle.
int SOPTION(bool redraw, const screen::EditCopies& edit, int window = 0);

}  // namespace kv::output
