// The help topics. F2 opens the topics list on the topic of the current screen (AD_HTOP) and a
// chosen topic's page (EAD_HTOP). Like context help, every routine here puts back the screen,
// colour, cursor, key bar, selected table and help context it changed.
#pragma once

namespace kv::help {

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
