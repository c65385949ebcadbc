// State the memo editor (memo_editor.h) keeps for the whole run: the last Ctrl-K choice, the
// line limit, the shown insert and word-wrap flags, the leave request and a file being read into
// the text. ZWORD, its key handler APIMFUNC, the options menu ZCONTROLK and SETSIZE share it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file.h"

namespace kv::screen {

// A text file being typed into the memo, a piece at every idle moment of the editing area.
struct MemoRead {
  std::unique_ptr<platform::File> file;  // null: no read in progress
  std::uint64_t offset = 0;
  std::string carry;     // the start of a UTF-8 character cut off at the end of the last piece
  bool afterCr = false;  // the last piece ended with a CR: a LF starting the next one is its pair
};

struct MemoState {
  std::string text;                          // the text being edited
  std::array<int, 4> area = {0, 0, 21, 79};  // top, left, bottom, right
  bool editable = true;
  bool wordWrap = true;       // shown state of word wrap
  bool insert = false;        // insert mode as the cursor shows it
  int result = 0;             // what the key handler last told the editing area
  int leaveRequest = 1;       // SETSIZE: 0 none, 1 re-enter, 2 write the text to a file
  int lineLimit = 10000;      // the cursor may not go below this line
  char lastOption = 'W';      // letter of the last choice in the Ctrl-K menu
  std::string lastWriteName;  // the file name given last to "Write to a file"
  MemoRead read;
  // The pieces of a file being read, which the editing area types in at the cursor before it
  // reads the next key. Kept apart from the keyboard buffer so that a whole piece fits whatever
  // the type-ahead size and its bytes are typed as text (a CR LF is a line break, a code 27 is a
  // character, not Esc).
  std::string typed;
  // The character the grid just put into the keyboard buffer: when the area reads it next, it is
  // typed as a character even when its code is that of a key (13 Enter, 8 Backspace ...).
  std::optional<int> pendingPick;
  bool active = false;         // ZWORD is running
  bool graphKeyBound = false;  // F7 runs the character grid (after "Graphics Characters")
};

}  // namespace kv::screen
