// The memo viewer of the help screens: shows a text in a rectangle, word-wrapped at a line
// length, and scrolls it with Up, Down, PgUp, PgDn, Home and End (Ctrl-PgUp and Ctrl-PgDn too)
// until Esc. With editing on the text is edited instead, in the memo editor's editing area;
// Esc then asks "Memo Action" when the text changed (Cancel drops the changes, so Esc alone
// never does).
#pragma once

#include <functional>
#include <string>

namespace kv::help {

struct ViewArgs {
  std::string text;
  int top = 1, left = 1, bottom = 20, right = 79;  // inclusive
  int lineLength = 79;
  bool editable = false;
  // Called with every key the viewer does not handle itself (read-only viewing only).
  std::function<void(int key)> onKey;
};

// Returns the text as it stands at the end: edited when editable, else as passed in.
std::string viewText(const ViewArgs& args);

}  // namespace kv::help
