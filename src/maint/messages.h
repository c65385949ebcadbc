// The numbered messages with which the maintenance screens refuse an entry or an action.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv::maint {

// The text of message n (1-15) filled in with the name and the numbers; "" for another number.
std::string errorMessageText(int n, std::string_view text = {}, std::optional<double> first = {},
                             std::optional<double> second = {});

// ZERRMESS: shows message n in a message box (error beep; a key pressed there stays for the
// screen) and returns false, so that it can be a validation's failing result. Another number
// shows nothing.
bool ZERRMESS(int n, std::string_view text = {}, std::optional<double> first = {},
              std::optional<double> second = {});

}  // namespace kv::maint
