// The prompt names of keys, as key bars and browse options spell them.
#pragma once

#include <string>
#include <string_view>

namespace kv::screen {

// The prompt name of a key code ("Ent", "UpAr", "F5" ...), or "" for a key without one.
std::string ZIKEYTOC(int code);
// The key code of a prompt name (any letter case), or 0 for an unknown name.
int ZCKEYTOI(std::string_view name);

}  // namespace kv::screen
