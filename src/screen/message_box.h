// The message box every validation and error message goes through, and the area it stands in.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "screen/dialog_state.h"
#include "values/value.h"

namespace kv::screen {

// Shows a message in a box sized to the text. Without an action: error beep, a wait of
// max(2 x lines, 1) seconds that a key ends (taken with the box when pressed while it shows,
// left for the caller when typed before), and false. With one:
// runs it while the box is shown and returns its result. close = false leaves the box open.
// An area (top, left, last row, right) replaces the dialog area for this and later calls.
values::Value ZDIALOGBOX(std::string_view text, std::function<values::Value()> action = {}, bool close = true,
                         std::optional<DialogArea> area = std::nullopt);
// A copy of the dialog area; with an area, that area replaces it and the old one is returned.
DialogArea ZDIALOGSET();
DialogArea ZDIALOGSET(const DialogArea& area);

}  // namespace kv::screen
