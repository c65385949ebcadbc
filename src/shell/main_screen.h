// The main screen behind the menus: a shaded background, the title box with the product title
// and the ownership notice, and the separator line above the message line.
#pragma once

#include <string>
#include <string_view>

namespace kv::shell {

// The ownership notice on the title box: "Copyright (c) " + year + " " + owner.
std::string ownershipNotice(std::string_view year, std::string_view owner);

// Draws the main screen. titleBoxDown moves the title box one row down, leaving row 0 free for
// the menu bar. No notice (and a box one row shorter) when owner is empty.
void ZSCREEN(std::string_view title, std::string_view year, std::string_view owner, bool titleBoxDown = false);

}  // namespace kv::shell
