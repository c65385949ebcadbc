// Context help and the help topics. F1 in any key wait shows the text the help table holds for
// the waiting place's help id (ZHELP); F2 opens the topics list on the topic of the current
// screen (AD_HTOP) and a chosen topic's page (EAD_HTOP). Every routine here puts back what it
// changed - screen, colour, cursor, key bar, selected table, help context - so the screen that
// was waiting goes on as it was.
#pragma once

#include <string>
#include <string_view>

namespace kv::help {

// ZHELP: the help text of helpId ("NO HELP HERE" when empty) on a full screen until Esc; with
// QUORVINHELP=EDIT the text can be changed and is stored when it changed. Always false.
bool ZHELP(std::string_view context, std::string_view helpId);
// Installs ZHELP as the key wait's help handler.
void installHelp();

// AD_TOPFILE: true when the two help tables' four files lie in the program's folder (see
// help_files.h); the first missing one is named in a message box. Once true it stays true.
bool AD_TOPFILE();
// AD_HTOP: the help topics list.
void AD_HTOP();
// EAD_HTOP: the page of the current topic; 1, or 0 when its record could not be locked.
int EAD_HTOP(int unused = 2);
// AD_HTMEM: the topic page's handler of keys the viewer leaves: Alt-E edits the topic's text.
int AD_HTMEM(int mode, int line, int column);

}  // namespace kv::help
