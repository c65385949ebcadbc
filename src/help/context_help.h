// Context help: F1 in any key wait shows the text the help table holds for the waiting place's
// help id (ZHELP). It puts back what it changed - screen, colour, cursor, key bar, selected
// table, help context - so the screen that was waiting goes on as it was.
#pragma once

#include <string_view>

namespace kv::help {

// ZHELP: the help text of helpId ("NO HELP HERE" when empty) on a full screen until Esc; with
// QUORVINHELP=EDIT the text can be changed and is stored when it changed. Always false.
bool ZHELP(std::string_view context, std::string_view helpId);
// Installs ZHELP as the key wait's help handler.
void installHelp();

}  // namespace kv::help
