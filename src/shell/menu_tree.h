// The content of the shell: the program's menu tree, the hot keys F2 and F6, and the status line
// of the main screen.
#pragma once

namespace kv::shell {

// Creates all menus and their items.
void MENULOAD();
// The hot-key dispatcher bound to F2 (help topics) and F6 (options). Always false.
bool GOHOT(int key);
// Binds F2 and F6 to GOHOT.
void bindHotKeys();
// Draws the status line and the owner's name on the title box. Returns 1.
int AD_STAR();

}  // namespace kv::shell
