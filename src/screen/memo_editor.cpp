// Placeholder until the memo editor is built: the text comes back unchanged.
#include "screen/memo_editor.h"

namespace kv::screen {

std::string ZWORD(const WordArgs& args) { return args.text; }
int APIMFUNC(int, int, int) { return 0; }
void ZCONTROLK() {}
int SETSIZE() { return 0; }
int SETSIZE(int) { return 0; }

}  // namespace kv::screen
