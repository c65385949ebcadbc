// The numbered messages with which the maintenance screens refuse an entry or an action.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv::maint {

// The message numbers by name.
namespace message {
constexpr int AlreadyOnFileNotice = 1,  // "Please be aware that <text> is already on file"
    ChangesNotAccepted = 2,             // "Cannot access this option until ... accepted"
    AlreadyOnFile = 3,                  // "<text> is already on file. Please Re-enter"
    DuplicateRecord = 4,                // "This combination results in a duplicate record"
    NotOnFileCannotAdd = 5,             // "Your entry is not in the <text> and you can't add it ..."
    DeleteRecordsFirst = 6,             // "You have records in the <text> that need to be deleted first"
    RecordsOrphaned = 7,                // "Be advised that records in <text> will be orphaned"
    MustEnter = 8,                      // "Must enter something for <text>"
    NoSpaces = 9,                       // "<text> cannot have any spaces (must fill)"
    AtLeast = 10,                       // "<text> must be at least <first>"
    AtMost = 11,                        // "<text> cannot exceed <first>"
    Between = 12,                       // "... at least <first> and cannot exceed <second>"
    MustBeTrue = 13,                    // "<text> must be true"
    MustEqual = 14,                     // "<text> must equal <first>"
    NoInnerSpaces = 15;                 // "<text> cannot have spaces between characters"
}  // namespace message

// The text of message n (one of the message names) filled in with the name and the numbers; "" for another number.
std::string errorMessageText(int n, std::string_view text = {}, std::optional<double> first = {},
                             std::optional<double> second = {});

// ZERRMESS: shows message n in a message box (error beep; a key pressed there stays for the
// screen) and returns false, so that it can be a validation's failing result. Another number
// shows nothing.
bool ZERRMESS(int n, std::string_view text = {}, std::optional<double> first = {}, std::optional<double> second = {});

}  // namespace kv::maint
