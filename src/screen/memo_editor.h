// The memo editor: edits a free text in a rectangle of the screen with word wrap at a line
// length, the cursor's row and column on the message line, a question before changes are thrown
// away, and a Ctrl-K options menu (write the text to a file, read a file into it, graphics
// characters). Inside, text is code page 437; text files written and read are UTF-8.
//
// The editing area (keys, word wrap, scrolling) is text_area.h; the state kept for the whole run
// (last Ctrl-K choice, line limit, insert mode, a file being read) is MemoState in memo_state.h.
// Ins or Alt-I switches insert mode (block cursor), Alt-W word wrap; Esc or Alt-X leaves, asking
// "Memo Action" when the text changed; Ctrl-W does nothing; once "Graphics Characters" has been
// chosen, F7 types the character last picked in the grid again without showing the grid.
#pragma once

#include <string>

namespace kv::screen {

struct WordArgs {
  std::string text;
  int top = 0, left = 0, bottom = 21, right = 79;  // the editing area, inclusive
  bool editable = true;
  int lineLength = 0;      // 0: the area's width
  bool ownWindow = false;  // save the screen and open a window one cell larger than the area
};

// ZWORD: edits the text and returns it: after "Accept" the edited text (code 0 made blank, cut at
// its first code 26) with MEMOFLAG set when a screen declared it; after an abandon the text as it
// was passed in (or as last written to a file).
std::string ZWORD(const WordArgs& args);

// APIMFUNC: the editing area's key handler. mode 0 idle, 1 key not handled and text unchanged,
// 2 key not handled and text changed, 3 start; line from 1, column from 0. Returns 0 default,
// 22 toggle insert, 23 save and end, 27 abandon and end, 32 ignore the key, 34 toggle word wrap.
int APIMFUNC(int mode, int line, int column);
// ZCONTROLK: the Ctrl-K options menu, and the feeding of a file being read into the text.
void ZCONTROLK();
// SETSIZE: the leave request (0 none, 1 re-enter, 2 write the text to a file); with an argument
// sets it. Returns the request before the call.
int SETSIZE();
int SETSIZE(int request);

}  // namespace kv::screen
