// Inside the browse engine: drawing helpers shared by the window, the moves and the main loop.
#pragma once

#include <string>
#include <string_view>

namespace kv::browse {

// The text of a column (1-based) for the current record, cut or padded to width.
std::string columnText(int column, int width);
// Works out the visible columns from the first one, the inner width and the blank row.
void layColumns();
// The blank row on a screen row, in the frame colour.
void drawBlankRow(int row);
// The current record on the highlighted page row, highlighted or not.
void drawCurrent(bool highlighted);
// Closes the window and opens it again at the width of the current first column.
void rebuildWindow();
// Right, Left, Ctrl-Left, Ctrl-Right.
void scrollSideways(int key);
// The key bar of a browse with these options.
std::string keyBarText(std::string_view options);
// How many Down (Up) keys a PgDn (PgUp) puts before its own move, by the highlighted row, so that
// the highlight reaches the last (first) row or, when it stands there, moves one page on (back).
int pageDownKeys();
int pageUpKeys();

}  // namespace kv::browse
