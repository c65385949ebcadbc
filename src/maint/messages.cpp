/*
 * Builds a message from a number and its parts and shows it in a dialog box. The wording is made
 * apart from the showing, so it can be had without a screen. An empty text stands for an unknown
 * number and keeps the box from opening.
 */
#include "maint/messages.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "screen/message_box.h"

namespace kv::maint {

namespace {

// Numbers appear in their plain decimal form, without leading blanks, a needless fraction or an
// exponent: the shortest fixed-point text that reads back as the same number.
std::string plain(std::optional<double> n) {
  // A missing, infinite or NaN limit adds nothing to the sentence, so a caller of a limit message
  // has to pass a finite number.
  if (!n || !std::isfinite(*n)) return "";
  char buf[400];  // the widest double in fixed form has 309 digits before the point
  // 5.0 becomes "5" and 0.25 stays "0.25". Very small numbers need the most room: 5e-324 takes 326
  // characters in fixed form, which the buffer still holds.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *n, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace

// What text stands for depends on the message: the rejected entry, a table or a field. first is
// read by the limit messages and MustEqual, second by Between alone: "Cost" with 1 and 99.5 gives
// "Cost must be at least 1 and cannot exceed 99.5".
std::string errorMessageText(int n, std::string_view text, std::optional<double> first, std::optional<double> second) {
  const std::string t(text);
  switch (n) {
    case message::AlreadyOnFileNotice: return "Please be aware that " + t + " is already on file";
    case message::ChangesNotAccepted: return "Cannot access this option until your changes have been accepted";
    case message::AlreadyOnFile: return t + " is already on file. Please Re-enter";
    case message::DuplicateRecord: return "This combination results in a duplicate record";
    case message::NotOnFileCannotAdd: return "Your entry is not in the " + t + " and you can't add it from here";
    case message::DeleteRecordsFirst: return "You have records in the " + t + " that need to be deleted first";
    case message::RecordsOrphaned: return "Be advised that records in " + t + " will be orphaned";
    case message::MustEnter: return "Must enter something for " + t;
    case message::NoSpaces: return t + " cannot have any spaces (must fill)";
    case message::AtLeast: return t + " must be at least " + plain(first);
    case message::AtMost: return t + " cannot exceed " + plain(first);
    case message::Between: return t + " must be at least " + plain(first) + " and cannot exceed " + plain(second);
    case message::MustBeTrue: return t + " must be true";
    case message::MustEqual: return t + " must equal " + plain(first);
    case message::NoInnerSpaces: return t + " cannot have spaces between characters";
    default: return "";
  }
}

// The result is false whether or not a box was shown, so a field's validation can return this call
// directly to turn the entry down.
bool ZERRMESS(int n, std::string_view text, std::optional<double> first, std::optional<double> second) {
  const std::string message = errorMessageText(n, text, first, second);
  if (message.empty()) return false;
  (void)screen::ZDIALOGBOX(message);
  return false;
}

}  // namespace kv::maint
