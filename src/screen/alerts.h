// The error and alert tones with their short messages, and the switches that silence them.
#pragma once

#include <string_view>

namespace kv::screen {

// Error tones (when on), an optional two-second message on the message line; clears the
// fast-forward flag. Always false.
bool ZERRORBEEP(std::string_view message = {});
// Alert tones (when on) and an optional two-second message. Always true.
bool ZALERT(std::string_view message = {});
// The sound switches; with an argument they set it. Return the previous setting.
bool ZEBEEP();
bool ZEBEEP(bool on);
bool ZABEEP();
bool ZABEEP(bool on);
bool ZGETBEEP();
bool ZGETBEEP(bool on);

}  // namespace kv::screen
