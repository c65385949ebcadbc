// The character grid, from which the user picks one of the 256 characters.
#pragma once

#include <string>

namespace kv::screen {

// Sets the character of cell k (1-based) of a 256-cell image to k (cell 256 holds 0).
void ZASCIILIST(std::string& cells);
// The character grid; returns the chosen (or, with show false, the last) character code and
// puts it into the keyboard buffer, unless the grid was left with Esc.
int ZGETGRAPH(bool show = true);

}  // namespace kv::screen
