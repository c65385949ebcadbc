// How a form moves between its fields apart from ZGET itself: the key bar of sequential entry,
// stepping the field number over a position without a field, and picking one field to change.
#pragma once

#include <string_view>
#include <vector>

namespace kv::screen {

// Field selection: returns the chosen field (1-based) or 0 after Esc.
int ZEDITNO(const std::vector<int>& rows, const std::vector<int>& cols);
// The key bar: reports the flag; with arguments shows (default or given text) or removes it.
bool ZBKEY();
bool ZBKEY(bool show, std::string_view text = {});
// Steps the field number over a position without a field, by the last key read (key bar only).
void ZSETGET();

}  // namespace kv::screen
